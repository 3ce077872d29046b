// Fuzz target: the settings-file reader. Every value of the file is read;
// then one key is written, which must read back and leave every other
// section, key and value as it was.

#include "FuzzSupport.h"

#include "TIniFile.h"

#include <QFile>

#include <vector>

namespace {

struct Entry {
    QString section, key, value;
};

const QString missing = QStringLiteral("\x01missing");

std::vector<Entry> ReadAll(const TIniFile &ini, QStringList &sections) {
    std::vector<Entry> entries;
    ini.ReadSections(sections);
    for (const QString &section : sections) {
        QStringList keys;
        ini.ReadSection(section, keys);
        for (const QString &key : keys)
            entries.push_back({section, key, ini.ReadString(section, key, missing)});
    }
    return entries;
}

bool Same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = FuzzFolder() + QStringLiteral("/fuzz.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            FuzzFail("cannot write the input file");
    }
    TIniFile ini(path);
    QStringList sections;
    const std::vector<Entry> before = ReadAll(ini, sections);

    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    const QString key = QStringLiteral("FuzzKey"), value = QStringLiteral("值 = 'value'");
    try {
        ini.WriteString(section, key, value);
    } catch (const EIniFileException &) {
        return 0; // a section name the file allows but a write refuses
    }
    if (ini.ReadString(section, key, missing) != value)
        FuzzFail("the written key does not read back");

    QStringList sectionsAfter;
    const std::vector<Entry> after = ReadAll(ini, sectionsAfter);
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
