#include "UsableNames.h"

#include "AttachmentDepth.h"
#include "CllCodec.h"
#include "KARNames.h"
#include "ReplaceFile.h"
#include "SketchFiles.h"
#include "SketchNames.h"
#include "TKARDirArray.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringView>

#include <unistd.h>

namespace {

// A file is first written under ReplaceFile's hidden name beside it.
constexpr long HiddenSuffix = ReplaceFile::NameBesideExtra;

} // namespace

UsableNames::UsableNames(const QString &folder) : folder_(folder) {
    while (folder_.size() > 1 && folder_.endsWith(u'/'))
        folder_.chop(1);
    QByteArray probe = QFile::encodeName(folder_);
    if (::access(probe.constData(), F_OK) != 0)
        probe = QFile::encodeName(folder_.left(qMax<qsizetype>(folder_.lastIndexOf(u'/'), 1)));
    const long name = ::pathconf(probe.constData(), _PC_NAME_MAX);
    const long whole = ::pathconf(probe.constData(), _PC_PATH_MAX);
    if (name > 0)
        nameMax_ = name;
    if (whole > 0)
        pathMax_ = whole;
    folderBytes_ = QFile::encodeName(folder_).size();
}

bool UsableNames::Holds(const QString &entry) const {
    // No character takes more than three bytes (a pair of surrogates four):
    // a name short enough at that rate fits without being encoded.
    const qsizetype most = 3 * entry.size();
    if (folderBytes_ + 1 + most + HiddenSuffix < pathMax_ && most + HiddenSuffix <= nameMax_)
        return true;
    QString name = entry;
    name.replace(u'\\', u'/');
    const bool isFolder = name.endsWith(u'/');
    if (isFolder)
        name.chop(1);
    if (QFile::encodeName(folder_ + u'/' + name).size() + HiddenSuffix >= pathMax_)
        return false;
    const QList<QStringView> parts = QStringView(name).split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool file = !isFolder && i + 1 == parts.size();
        if (QFile::encodeName(parts[i].toString()).size() + (file ? HiddenSuffix : 0) > nameMax_)
            return false;
    }
    return true;
}

qint64 EntriesLeftOut::BoundOf(const QString &name, const QString &tableBase) {
    if (name.size() > tableBase.size() && name.at(tableBase.size()) == u'/' &&
        name.startsWith(tableBase, Qt::CaseInsensitive))
        return 0; // an attachment
    if (name.endsWith(QStringLiteral(".cll"), Qt::CaseInsensitive))
        return CllCodec::MaxFileSize;
    if (!name.contains(u'/') && SketchNames::IsSketchName(name))
        return SketchFiles::MaxFileSize;
    return 0;
}

EntriesLeftOut::EntriesLeftOut(const TKARDirArray &items, const QString &folder, const QString &tableBase) {
    const int count = items.GetCount();
    reasons_.assign(size_t(count), Reason::None);
    // Where each entry lands below the folder: its path without empty or
    // "." parts. Entries deeper than an attachment may be are never
    // unpacked: only their size is looked at (so the work stays in
    // proportion to the names, however deep).
    std::vector<QString> landing(static_cast<size_t>(count));
    std::vector<bool> deep(static_cast<size_t>(count));
    std::vector<bool> shared(static_cast<size_t>(count)); // a file entry landing where another one does
    QHash<QString, int> files;   // path -> the first file entry landing there, counted from 1
    QSet<QString> folders;       // every folder an entry makes or lies in
    files.reserve(count);
    const auto isFolder = [](const TDirItem &item) { return item.isFolder() || item.Name.endsWith(u'/'); };
    for (int i = 0; i < count; ++i) {
        const TDirItem &item = *items.GetItemPtr(i);
        const QString &name = item.Name;
        if (name.isEmpty() || KAR::IsUnsafeEntryName(name)) {
            reasons_[size_t(i)] = Reason::BadName;
            continue;
        }
        if (QStringView(name).chopped(name.endsWith(u'/') ? 1 : 0).count(u'/') > AttachmentDepth::MaxLevels) {
            deep[size_t(i)] = true;
            continue;
        }
        // Most names are of files in the folder's root: their own paths.
        QString path;
        QStringView last;
        if (!name.contains(u'/') && name != QLatin1String(".")) {
            path = name;
            last = name;
        } else {
            path.reserve(name.size());
            for (const QStringView part : QStringView(name).split(u'/')) {
                last = part;
                if (part.isEmpty() || part == u".")
                    continue;
                if (!path.isEmpty())
                    path += u'/';
                path += part;
            }
        }
        const bool folderEntry = isFolder(item);
        if (path.isEmpty() || (!folderEntry && last == u".")) {
            reasons_[size_t(i)] = Reason::BadName;
            continue;
        }
        if (folderEntry)
            folders.insert(path);
        else if (int &first = files[path]; first == 0)
            first = i + 1;
        else
            shared[size_t(i)] = shared[size_t(first - 1)] = true;
        // The folders above it; those above a folder met before are in.
        for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1)) {
            const QString above = path.left(slash);
            if (folders.contains(above))
                break;
            folders.insert(above);
        }
        landing[size_t(i)] = std::move(path);
    }
    const UsableNames usable(folder);
    for (int i = 0; i < count; ++i) {
        Reason &reason = reasons_[size_t(i)];
        if (reason != Reason::None)
            continue;
        const TDirItem &item = *items.GetItemPtr(i);
        const bool folderEntry = isFolder(item);
        if (!deep[size_t(i)]) {
            const QString &path = landing[size_t(i)];
            if (!folderEntry && (shared[size_t(i)] || folders.contains(path)))
                reason = Reason::SameFile;
            else if (!usable.Holds(item.Name))
                reason = Reason::LongName;
        }
        if (const qint64 bound = folderEntry ? 0 : BoundOf(item.Name, tableBase);
            reason == Reason::None && bound > 0 && item.uncompressedSize() > quint64(bound))
            reason = Reason::TooLarge;
    }
}
