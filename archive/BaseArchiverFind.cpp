// Finding entries and matching names: the search record, entry selection by
// mask or by the component's mask lists, and the disk-side mask helpers of
// the add walk.

#include "BaseArchiver.h"

#include "KARMatch.h"
#include "KARNames.h"
#include "TMask.h"

#include <QDir>
#include <QFileInfo>

using namespace KAR;

namespace {

// Mask without its drive ("C:") or server ("\\srv\share") part.
QString withoutDrive(const QString &mask) {
    // A drive mask such as "C:\dir\*.txt" becomes "\dir\*.txt"; only the character at index 1 is
    // checked for ':'.
    if (mask.size() >= 2 && mask.at(1) == QLatin1Char(':'))
        return mask.mid(2);
    // For "\\srv\share\a\*.x" the scan starts after the two leading separators, so the separators
    // after "srv" and "share" are counted and "\a\*.x" is returned.
    if (mask.startsWith(QLatin1String("\\\\")) || mask.startsWith(QLatin1String("//"))) {
        int seps = 0;
        for (int i = 2; i < mask.size(); ++i) {
            if (mask.at(i) == QLatin1Char('\\') || mask.at(i) == QLatin1Char('/')) {
                if (++seps == 2)
                    return mask.mid(i);
            }
        }
        // A server prefix with fewer than two further separators, such as "\\srv\share", leaves
        // nothing of the mask.
        return QString();
    }
    return mask;
}

// An empty folder means the current directory. A folder containing ':' is returned unchanged. An
// existing directory becomes absolute with its trailing slashes trimmed, keeping a lone "/", so
// callers can add their own separator.
QString resolveFolder(const QString &folder) {
    if (folder.isEmpty())
        return QDir::currentPath();
    if (folder.contains(QLatin1Char(':')))
        return folder;
    QFileInfo fi(folder);
    if (fi.isDir()) {
        QString abs = fi.absoluteFilePath();
        while (abs.size() > 1 && abs.endsWith(QLatin1Char('/')))
            abs.chop(1);
        return abs;
    }
    return folder;
}

} // namespace

// An entry is refused only when it carries a hidden, system, volume or directory bit that
// searchAttr does not allow. For example, a hidden entry fails with searchAttr 0 and passes with
// faHidden; an entry with none of those bits always passes.
bool TBaseArchiver::CheckAttributesMatch(quint32 entryAttr, int searchAttr) {
    const quint32 special = faHidden | faSysFile | faVolumeID | faDirectory;
    return (entryAttr & special & ~static_cast<quint32>(searchAttr)) == 0;
}

bool TBaseArchiver::IsInternalFileMatchMask(const QString &name, const QString &mask) const {
    return KARIsInternalFileMatchMask(name, mask);
}

namespace {

// The masks of a search, prepared from what its record holds.
std::shared_ptr<const KARSearchMasks> compileSearch(const TInternalSearchRec &h, const QStringList &fileMasks,
                                                    const QStringList &exclusionMasks) {
    // Component searches take both mask lists. A single search takes its mask and exclusion, and
    // the exclusion's backslashes become slashes like the mask that FindFirst stores.
    auto compiled = std::make_shared<KARSearchMasks>();
    if (h.UseComponentMasks) {
        for (const QString &m : fileMasks)
            compiled->files.emplace_back(m);
        for (const QString &m : exclusionMasks)
            compiled->exclusions.emplace_back(m);
    } else {
        compiled->mask = KARNameMask(h.Mask);
        compiled->exclusion = KARNameMask(QString(h.Exclusion).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    return compiled;
}

} // namespace

bool TBaseArchiver::IsItemMatches(int index, const TKARArchiveItem &item) const {
    const TDirItem &entry = *dirManager_->Items.GetItemPtr(index);
    const TInternalSearchRec &h = item.Handle;
    // Handles set up by FindFirst carry compiled masks. Any other handle has its masks compiled on
    // every call.
    const std::shared_ptr<const KARSearchMasks> compiled =
        h.Compiled ? h.Compiled : compileSearch(h, FileMasks, ExclusionMasks);
    bool selected = false;
    if (h.UseComponentMasks) {
        // Component masks see the stored name with backslashes. Exclusions are tried only once
        // some file mask has selected the entry.
        const QString name = QString(entry.Name).replace(QLatin1Char('/'), QLatin1Char('\\'));
        for (const KARNameMask &m : compiled->files) {
            if (m.Matches(name)) {
                selected = true;
                break;
            }
        }
        if (selected)
            for (const KARNameMask &m : compiled->exclusions)
                if (m.Matches(name))
                    return false;
    } else {
        // A trailing separator is dropped, so the folder "a/b/" is tried as "a/b" and as "b". For
        // "dir/sub/f.txt", sep is the last '/', bare is "f.txt", and a mask "*.txt" matches
        // through the bare name.
        QStringView name = entry.Name;
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
            name.chop(1);
        const qsizetype sep = qMax(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))),
                                   name.lastIndexOf(QLatin1Char(':')));
        const QStringView bare = name.mid(sep + 1);
        selected = compiled->mask.Matches(name) || compiled->mask.Matches(bare);
        // An empty exclusion string excludes nothing, even though a compiled mask exists for it.
        if (selected && !h.Exclusion.isEmpty() &&
            (compiled->exclusion.Matches(name) || compiled->exclusion.Matches(bare)))
            return false;
    }
    return selected && CheckAttributesMatch(entry.CentralDir.ExternalAttributes, h.AttrFilter);
}

bool TBaseArchiver::FindFirst(const QString &mask, TKARArchiveItem &item, int attr, const QString &exclusion) {
    CheckInactive();
    // The drive or server part is kept only when full paths are stored with their drive. Slashes
    // replace backslashes to match the stored names.
    QString m = Options.StorePath == spFullPathWithDrive ? mask : withoutDrive(mask);
    m.replace(QLatin1Char('\\'), QLatin1Char('/'));
    item.Handle.Mask = m;
    item.Handle.Exclusion = exclusion;
    item.Handle.UseComponentMasks = false;
    item.Handle.AttrFilter = attr;
    item.Handle.Index = 0;
    // Compiled once here and kept in the handle, so FindNext reuses the masks entry after entry.
    item.Handle.Compiled = compileSearch(item.Handle, FileMasks, ExclusionMasks);
    ++directoryPasses();
    return InternalFind(item);
}

bool TBaseArchiver::FindFirst(TKARArchiveItem &item) {
    CheckInactive();
    // Handle.Mask is left as it was; InternalFind reads its folder only for non-component
    // searches.
    item.Handle.UseComponentMasks = true;
    item.Handle.AttrFilter = Options.SearchAttr;
    item.Handle.Index = 0;
    item.Handle.Compiled = compileSearch(item.Handle, FileMasks, ExclusionMasks);
    ++directoryPasses();
    return InternalFind(item);
}

bool TBaseArchiver::FindNext(TKARArchiveItem &item) {
    CheckInactive();
    // Resumes just past the last hit, so it must follow a FindFirst on the same item.
    ++item.Handle.Index;
    return InternalFind(item);
}

bool TBaseArchiver::InternalFind(TKARArchiveItem &item) {
    const TKARDirArray &items = dirManager_->Items;
    const QString maskFolder = ExtractFilePath(item.Handle.Mask);
    for (int i = qMax(0, item.Handle.Index); i < items.GetCount(); ++i) {
        const TDirItem &entry = *items.GetItemPtr(i);
        QString stored = entry.Name;
        if (stored.endsWith(QLatin1Char('/')))
            stored.chop(1);
        if (!Options.Recurse && !item.Handle.UseComponentMasks && ExtractFilePath(stored) != maskFolder)
            continue;
        if (!IsItemMatches(i, item))
            continue;
        // The hit's index is kept so FindNext continues after it and TagFiles can tag it.
        item.Handle.Index = i;
        const QString path = QString(stored).replace(QLatin1Char('/'), QLatin1Char('\\'));
        item.FileName = ExtractFileName(path);
        item.FilePath = ExtractFilePath(path);
        item.CompressedSize = static_cast<qint64>(entry.compressedSize());
        item.UncompressedSize = static_cast<qint64>(entry.uncompressedSize());
        // An empty entry reports 100. 300 compressed bytes of 1000 give 70. Data grown by
        // compression is clamped to 0.
        if (item.UncompressedSize == 0)
            item.Ratio = 100;
        else
            item.Ratio = qMax(0.0, (1.0 - static_cast<double>(item.CompressedSize) / item.UncompressedSize) * 100);
        // Bit 0 of the general-purpose flags marks an encrypted entry.
        item.Encrypted = entry.CentralDir.Flags & 0x0001;
        item.FileDate = entry.CentralDir.Date;
        item.FileTime = entry.CentralDir.Time;
        item.CRC = entry.CentralDir.Crc32;
        item.Attributes = entry.CentralDir.ExternalAttributes;
        item.Comment = entry.Comment;
        return true;
    }
    return false;
}

void TBaseArchiver::TagFiles(const QString &mask, int attr, const QString &exclusion) {
    // Existing tags are cleared first, so only this search's hits end up tagged.
    dirManager_->Items.ClearTags();
    TKARArchiveItem item;
    for (bool found = FindFirst(mask, item, attr, exclusion); found; found = FindNext(item))
        dirManager_->Items.GetItemPtr(item.Handle.Index)->Tagged = true;
}

void TBaseArchiver::TagEntries(const QList<int> &indexes) {
    TKARDirArray &items = dirManager_->Items;
    // The tags become exactly the given indexes; a repeated index is simply tagged twice.
    items.ClearTags();
    for (const int i : indexes)
        items.GetItemPtr(i)->Tagged = true;
}

void TBaseArchiver::TagFiles() {
    dirManager_->Items.ClearTags();
    TKARArchiveItem item;
    for (bool found = FindFirst(item); found; found = FindNext(item))
        dirManager_->Items.GetItemPtr(item.Handle.Index)->Tagged = true;
}

void TBaseArchiver::GetFullMask(const QString &mask, const QString &folder, QString &fullMask,
                                bool &isRelative) const {
    // An empty mask leaves fullMask and isRelative untouched.
    if (mask.isEmpty())
        return;
    // The folder is looked up on disk only for a mask that needs it.
    if (mask.startsWith(QLatin1Char('/'))) {
        // An absolute path of this system.
        isRelative = false;
        fullMask = mask;
    } else if (mask.startsWith(QLatin1Char('\\'))) {
        isRelative = false;
        // "\" alone names the folder itself, and "\\srv..." or "\/..." is kept as a server path.
        // "\sub\*.x" is appended to the folder, whose trailing separator resolveFolder has
        // trimmed.
        if (mask.size() == 1)
            fullMask = resolveFolder(folder);
        else if (mask.at(1) == QLatin1Char('\\') || mask.at(1) == QLatin1Char('/'))
            fullMask = mask;
        else
            fullMask = resolveFolder(folder) + mask;
    } else if (mask.contains(QLatin1Char(':')) || mask.contains(QLatin1String("..\\")) ||
               mask.contains(QLatin1String("../"))) {
        // A drive, a colon or a parent step makes the mask stand on its own, not on the folder.
        isRelative = false;
        fullMask = mask;
    } else {
        isRelative = true;
        fullMask = resolveFolder(folder);
        if (!fullMask.endsWith(QLatin1Char('/')) && !fullMask.endsWith(QLatin1Char('\\')))
            fullMask += QLatin1Char('/');
        fullMask += mask;
    }
    fullMask.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool TBaseArchiver::IsExternalFileMatchMask(const QString &fileName, const QString &mask, bool isFolder) const {
    // "*.*" accepts every file and folder before any path work; an empty mask accepts none.
    if (mask == QLatin1String("*.*"))
        return true;
    if (mask.isEmpty())
        return false;
    QString file = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString m = mask;
    // For folders, the file gets a trailing slash and the mask does too unless it ends in '*'. So
    // "build" matches only the folder "build/", while "build*" still matches it.
    if (isFolder) {
        if (!file.endsWith(QLatin1Char('/')))
            file += QLatin1Char('/');
        if (!m.endsWith(QLatin1Char('*')))
            m += QLatin1Char('/');
    }
    // An absolute mask (the archive's own file, excluded from every add)
    // needs no base folder: none is looked up for it, file after file.
    const QString base = m.startsWith(QLatin1Char('/')) ? QString() : resolvedBase();
    QString full;
    bool relative = false;
    GetFullMask(m, base, full, relative);
    if (relative) {
        // A relative mask compares the path below the base. With the base "/home/u", the file
        // "/home/u/docs/a.txt" becomes "docs/a.txt"; a mask without separators then compares only
        // "a.txt" with the mask's name part.
        if (file.startsWith(base))
            file = file.mid(base.size());
        else if (IsAbsolutePath(file))
            file = QDir(base).relativeFilePath(file) + (isFolder ? QStringLiteral("/") : QString());
        if (!m.contains(QLatin1Char('/')) && !m.contains(QLatin1Char('\\')))
            file = ExtractFileName(file);
        const QString bare = ExtractFileName(full);
        return !bare.isEmpty() && MatchesMask(file, bare);
    }
    // An absolute mask compares folders case-insensitively. The same folder gets a full match;
    // deeper folders match only when the mask's name is "*.*".
    const QString fileFolder = ExtractFilePath(file).toLower();
    const QString maskFolder = ExtractFilePath(full).toLower();
    if (fileFolder == maskFolder)
        return MatchesMask(file, full);
    return ExtractFileName(full) == QLatin1String("*.*") && fileFolder.startsWith(maskFolder);
}
