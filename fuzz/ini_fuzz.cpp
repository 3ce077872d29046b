// Fuzz target: the settings-file reader, on the file's text in memory as
// every read and write of the file parses it. Every value of the text is
// read (the sections and keys read in one pass as read one by one); then one
// key is written, which must read back from the written text
// and leave every other section, key and value as it was. The edited text
// itself reads as its bytes read when parsed again (a writer keeps it as
// the text of the file it wrote).

#include "FuzzSupport.h"

#include "IniText.h"

#include <vector>

namespace {

struct Entry {
    QString section, key, value;
    bool operator==(const Entry &) const = default;
};

const QString missing = QStringLiteral("\x01missing");

std::vector<Entry> ReadAll(const IniText &ini, QStringList &sections) {
    std::vector<Entry> entries;
    sections = ini.ReadSections();
    QStringList names;
    QList<QStringList> keys;
    ini.ReadSectionsAndKeys(names, keys);
    if (names != sections || keys.size() != sections.size())
        FuzzFail("the sections read in one pass differ");
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString &section = sections[i];
        const QStringList sectionKeys = ini.ReadSection(section);
        if (keys[i] != sectionKeys)
            FuzzFail("the keys read in one pass differ");
        for (const QString &key : sectionKeys)
            entries.push_back({section, key, ini.ReadString(section, key, missing)});
    }
    return entries;
}

bool Same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const IniText text(bytes);
    QStringList sections;
    const std::vector<Entry> before = ReadAll(text, sections);

    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    const QString key = QStringLiteral("FuzzKey"), value = QStringLiteral("值 = 'value'");
    if (!IniText::Writable(section, key, value))
        return 0; // a section name the file allows but a write refuses
    // What the file holds after the write: the file is replaced only when
    // the write changed something.
    IniText edited = text;
    const IniText ini(edited.WriteString(section, key, value) ? edited.bytes() : bytes);
    if (ini.ReadString(section, key, missing) != value)
        FuzzFail("the written key does not read back");
    QStringList editedSections, sectionsAfter;
    const std::vector<Entry> inEdited = ReadAll(edited, editedSections), after = ReadAll(ini, sectionsAfter);
    if (editedSections != sectionsAfter || inEdited != after)
        FuzzFail("the edited text and its bytes parsed again differ");

    for (const Entry &e : before) {
        if (Same(e.section, section) && Same(e.key, key))
            continue;
        if (ini.ReadString(e.section, e.key, missing) != e.value) {
            fprintf(stderr, "[%s] %s changed\n", qPrintable(e.section), qPrintable(e.key));
            FuzzFail("writing one key changed another value");
        }
    }
    QStringList expected = sections;
    if (sections.isEmpty())
        expected.append(section);
    if (sectionsAfter != expected)
        FuzzFail("writing one key changed the sections");
    for (const Entry &e : after) {
        if (Same(e.section, section) && Same(e.key, key))
            continue;
        bool known = false;
        for (const Entry &b : before)
            known = known || (b.section == e.section && b.key == e.key);
        if (!known)
            FuzzFail("writing one key added another");
    }
    return 0;
}
