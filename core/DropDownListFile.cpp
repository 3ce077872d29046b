/*
 * Wraps one list file. Each method opens it through a fresh TIniFile bounded by MaxListFileBytes,
 * so no state but the file name is kept between calls. Single edits write straight to the file,
 * while WriteLists gathers all its changes in an IniFileBatch and commits them once. EnsureExists
 * creates the file through SharedFileUpdate.
 */
#include "DropDownListFile.h"

#include "AppFolder.h"
#include "Gb18030.h"
#include "IniFileBatch.h"
#include "SharedFileUpdate.h"
#include "TIniFile.h"

#include <QFileInfo>

namespace {

// The list file, read and written within a list file's bound.
TIniFile listIni(const QString &fileName) { return TIniFile(fileName, TIniFile::MaxListFileBytes); }

// Leaves an empty section: the INI access has no call for a bare header, so
// a key is written and deleted again.
void writeEmptySection(TIniFile &ini, const QString &section) {
    // Only called on a section that is absent or has just been erased, so the temporary key cannot
    // overwrite and then delete a real item.
    ini.WriteString(section, QStringLiteral("test"), QStringLiteral("test"));
    ini.DeleteKey(section, QStringLiteral("test"));
}

} // namespace

DropDownListFile::DropDownListFile() : fileName_(DefaultFileName()) {}

DropDownListFile::DropDownListFile(const QString &fileName) : fileName_(fileName) {}

QString DropDownListFile::DefaultFileName() {
    return AppFolder::path() + QStringLiteral("CustomDropDownList.ini");
}

bool DropDownListFile::EnsureExists() const {
    if (QFileInfo::exists(fileName_))
        return true;
    // The two default lists as GB18030 bytes with CR LF line ends.
    const QByteArray initial = Gb18030::encode(QStringLiteral("[常用人名]\r\n[常用单位名称]\r\n"));
    // A file that already exists by the time of the update is left as it is; only a missing file
    // gets the initial bytes.
    SharedFileUpdate::apply(fileName_, [&](const QByteArray &, bool exists) -> std::optional<QByteArray> {
        if (exists)
            return std::nullopt;
        return initial;
    });
    // Checked again rather than assumed, so a write that did not happen gives false.
    return QFileInfo::exists(fileName_);
}

QStringList DropDownListFile::ListNames() const {
    QStringList names;
    listIni(fileName_).ReadSections(names);
    return names;
}

QStringList DropDownListFile::Items(const QString &list) const {
    QStringList items;
    listIni(fileName_).ReadSection(list, items);
    return items;
}

void DropDownListFile::ReadAll(QStringList &lists, QList<QStringList> &items) const {
    listIni(fileName_).ReadSectionsAndKeys(lists, items);
}

bool DropDownListFile::HasList(const QString &list) const { return listIni(fileName_).SectionExists(list); }

void DropDownListFile::CreateEmptyList(const QString &list) {
    TIniFile ini = listIni(fileName_);
    if (!ini.SectionExists(list))
        writeEmptySection(ini, list);
}

void DropDownListFile::AddItem(const QString &list, const QString &item) {
    TIniFile ini = listIni(fileName_);
    // Writing only when the item is absent keeps an existing item in its place and leaves the file
    // unwritten.
    if (!ini.ValueExists(list, item))
        ini.WriteString(list, item, QString());
}

void DropDownListFile::EraseList(const QString &list) { listIni(fileName_).EraseSection(list); }

void DropDownListFile::WriteLists(const QStringList &lists, const QList<QStringList> &items) {
    IniFileBatch batch(fileName_, TIniFile::MaxListFileBytes);
    TIniFile &ini = batch.Ini();
    for (qsizetype i = 0; i < lists.size(); ++i) {
        // Erasing first drops items no longer listed; an items list shorter than lists gives an
        // empty list for the rest through value().
        ini.EraseSection(lists.at(i));
        const QStringList listItems = items.value(i);
        if (listItems.isEmpty())
            writeEmptySection(ini, lists.at(i));
        for (const QString &item : listItems)
            ini.WriteString(lists.at(i), item, QString());
    }
    batch.Commit();
}

bool DropDownListFile::ContainsItem(const QStringList &items, const QString &item) {
    return items.contains(item, Qt::CaseInsensitive);
}
