// The entry operations of the archive object: adding files by mask (the add
// walk) and from streams, extracting, testing, updating and deleting tagged
// entries, and renaming or re-attributing entries. Changing operations run
// inside an update transaction and commit before they return.

#include "BaseArchiver.h"

#include "KARNames.h"
#include "FileServices.h"
#include "ReplaceFile.h"
#include "KARStreamIO.h"
#include "TMask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <ctime>
#include <limits>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using namespace KAR;

namespace {

// Windows attribute bits of a path on this system: folder 0x10, file 0x20,
// read-only 0x01 when the owner cannot write; 0 when it does not exist.
quint32 diskAttributes(const QFileInfo &fi) {
    // Uses the owner write permission only; group and other permissions do not affect the
    // read-only bit.
    if (!fi.exists())
        return 0;
    quint32 a = fi.isDir() ? faDirectory : faArchive;
    if (!(fi.permissions() & QFileDevice::WriteOwner))
        a |= faReadOnly;
    return a;
}

// The file system's wildcard search: "*.*" takes names without a dot too.
bool searchMatches(const QString &name, const QString &pattern) {
    // "*" and "*.*" match every name, with or without a dot.
    if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    if (MatchesMask(name, pattern))
        return true;
    // Gives "readme.*" the name "readme": the ".*" is stripped and "readme" is matched against
    // "readme".
    return pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
           MatchesMask(name, pattern.left(pattern.size() - 2));
}

// A size as the clerk reads it: "512 字节", "1.5 KB", "12.3 MB", "2.0 GB".
QString sizeText(quint64 bytes) {
    // For example, 512 gives "512 字节".
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char *const Units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // 1536 gives "1.5 KB". The unit stops at TB, so 2^50 bytes gives "1024.0 TB".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(Units[unit]));
}

bool hasWildcard(const QString &s) {
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

bool hasSeparator(const QString &s) {
    return s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('\\'));
}

// The DOS date-time of an entry or a file as a signed number, as the
// overwrite modes compare them.
qint32 dosStampOf(const TDirItem &entry) {
    // The date goes in the high 16 bits and the time in the low 16, so later stamps compare as
    // larger numbers.
    return static_cast<qint32>((static_cast<quint32>(entry.CentralDir.Date) << 16) | entry.CentralDir.Time);
}

qint32 dosStampOf(const QFileInfo &fi) {
    return static_cast<qint32>(DateTimeToDos(fi.lastModified()));
}

// The DOS date-time of a file time in the system's zone, as DateTimeToDos
// gives it, without Qt's look at the zone's file on every call.
quint32 dosStampOfTime(time_t seconds) {
    // If localtime_r fails, the slower Qt conversion is used instead.
    struct tm t {};
    if (!localtime_r(&seconds, &t))
        return DateTimeToDos(QDateTime::fromSecsSinceEpoch(seconds));
    const int year = t.tm_year + 1900;
    if (year < 1980)
        return (1u << 5 | 1u) << 16;
    if (year > 2107)
        return DateTimeToDos(QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58)));
    // Worked for 2024-03-15 14:30:46: the date is 44 × 512 + 3 × 32 + 15 = 22639, and the time is
    // 14 × 2048 + 30 × 32 + 46 / 2 = 29655.
    const quint32 date = static_cast<quint32>((year - 1980) * 512 + (t.tm_mon + 1) * 32 + t.tm_mday);
    // Seconds are stored in two-second steps. A leap second of 60 is clamped to 59, which gives
    // 29.
    const quint32 time = static_cast<quint32>(t.tm_hour * 2048 + t.tm_min * 32 + qMin(t.tm_sec, 59) / 2);
    return (date << 16) | time;
}

// A read-only buffer over bytes, for an entry that owns its source.
std::shared_ptr<QIODevice> ownedBuffer(const QByteArray &bytes) {
    // The buffer holds its own QByteArray, so the entry's source does not depend on the caller's
    // bytes afterwards.
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Holds the static archiver lock for a scope and releases it on every exit, exceptions included.
class LockGuard {
public:
    LockGuard() { TBaseArchiver::Lock(); }
    ~LockGuard() { TBaseArchiver::Unlock(); }
};

} // namespace

// One look at a path on disk (a stat that follows links) and what the
// archive takes from it: whether it exists and is a folder, its Windows
// attributes (diskAttributes) and the DOS date-time of its last change (now
// when it does not exist). Adding a file asks the system once, not once for
// each of these.
struct TBaseArchiver::DiskFile {
    // False when stat failed: a missing path, or one that cannot be reached.
    bool exists = false;
    bool isDir = false;
    quint32 attr = 0;
    // The DOS date-time of the last change. When stat fails, this is the current time.
    quint32 stamp = 0;
    qint64 size = -1; // a plain file's

    // Uses stat, so a link stands for what it points to. A failed stat gives a non-existent file
    // stamped now.
    static DiskFile Of(const QString &path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            DiskFile d;
            d.stamp = DateTimeToDos(QDateTime::currentDateTime());
            return d;
        }
        return From(st);
    }

    // Also takes AddPaths' lstat result, which has already rejected links. Only the whole seconds
    // of the change time are used.
    static DiskFile From(const struct stat &st) {
        DiskFile d;
        d.exists = true;
        d.isDir = S_ISDIR(st.st_mode);
        d.attr = d.isDir ? faDirectory : faArchive;
        if (!(st.st_mode & S_IWUSR))
            d.attr |= faReadOnly;
        d.stamp = dosStampOfTime(st.st_mtim.tv_sec);
        // Left at -1 for folders and other non-regular files.
        if (S_ISREG(st.st_mode))
            d.size = qint64(st.st_size);
        return d;
    }
};

// ---- Adding -------------------------------------------------------------

void TBaseArchiver::AddFiles(const QString &mask, int attr, const QString &exclusion) {
    CheckInactive();
    // One mask with one exclusion. The forms without arguments use FileMasks, ExclusionMasks and
    // Options.SearchAttr instead. The Move forms mark the entries they add with poMove.
    InternalAddFiles({mask}, {exclusion}, attr, false);
}

void TBaseArchiver::AddFiles() {
    CheckInactive();
    InternalAddFiles(FileMasks, ExclusionMasks, Options.SearchAttr, false);
}

void TBaseArchiver::MoveFiles(const QString &mask, int attr, const QString &exclusion) {
    CheckInactive();
    InternalAddFiles({mask}, {exclusion}, attr, true);
}

void TBaseArchiver::MoveFiles() {
    CheckInactive();
    InternalAddFiles(FileMasks, ExclusionMasks, Options.SearchAttr, true);
}

void TBaseArchiver::InternalAddFiles(const QStringList &masks, const QStringList &exclusions, int attr,
                                     bool move) {
    // A copy, so the archive's own file can be added as an exclusion without changing the caller's
    // list.
    QStringList excl = exclusions;
    // An archive never takes itself in.
    if (!inMemory_ && !externalStream_ && !FileName.isEmpty())
        excl << QFileInfo(FileName).absoluteFilePath();
    // The walk runs under the static lock, inside an update that commits when the lambda returns.
    runInUpdate([&] {
        LockGuard lock;
        const QString base = resolvedBase();
        QString dir = base;
        // Drops the trailing separator: "/home/a/" becomes "/home/a", while "/" is left as it is.
        if (dir.size() > 1)
            dir.chop(1);
        for (const QString &mask : masks)
            walk(dir, base, mask, Options.Recurse, attr, excl, move);
    });
}

void TBaseArchiver::AddPaths(const QStringList &paths) {
    CheckInactive();
    QStringList exclusions;
    // An archive never takes itself in.
    if (!inMemory_ && !externalStream_ && !FileName.isEmpty())
        exclusions << QFileInfo(FileName).absoluteFilePath();
    runInUpdate([&] {
        LockGuard lock;
        const QString base = resolvedBase();
        for (const QString &path : paths) {
            // Each path is added as it is, with no mask, attribute filter or descent into folders.
            // Links and paths that lstat cannot read are passed over silently.
            const QString full = ExpandAgainstDir(path, base);
            struct stat st {};
            if (::lstat(QFile::encodeName(full).constData(), &st) != 0 || S_ISLNK(st.st_mode))
                continue;
            const DiskFile disk = DiskFile::From(st);
            addFoundItem(full, disk.isDir, base, exclusions, false, &disk);
        }
    });
}

void TBaseArchiver::walk(const QString &dir, const QString &base, const QString &mask, bool recurse, int attr,
                         const QStringList &exclusions, bool move) {
    QString full;
    bool relative = false;
    // Turns the mask into a full path under dir and reports whether the mask was relative. An
    // empty result means there is nothing to add.
    GetFullMask(mask, dir, full, relative);
    if (full.isEmpty())
        return;
    // An exact name of an existing file is added directly, whatever its attributes.
    if (full == mask && !hasWildcard(full) && QFileInfo(full).isFile()) {
        addFoundItem(full, false, base, exclusions, move);
        return;
    }
    // A plain name not looked for in subfolders, of a file that is there:
    // no listing of its folder (a save adds its files one name at a time).
    if (!recurse && !(attr & faDirectory) && !hasWildcard(full)) {
        // One stat decides. A missing name, or a folder, falls through to the folder listing
        // below.
        const DiskFile disk = DiskFile::Of(full);
        if (disk.exists && !disk.isDir) {
            // The file's attributes must share a bit with attr. A plain file carries faArchive, so
            // a search with faArchive set takes it even when it is read-only.
            if (disk.attr & static_cast<quint32>(attr))
                addFoundItem(full, false, base, exclusions, move, &disk);
            return;
        }
    }
    // The folder part keeps its trailing separator, so folder + name below is a full path.
    QString folder = ExtractFilePath(full);
    const QString pattern = ExtractFileName(full);
    const QFileInfo folderInfo(folder);
    if (folderInfo.isDir()) {
        ++folderListings();
        // Hidden and system files are included. The list is sorted by name, so entries are added
        // in that order.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &name : files) {
            if (!searchMatches(name, pattern))
                continue;
            const QString path = folder + name;
            const DiskFile disk = DiskFile::Of(path);
            if (disk.attr & static_cast<quint32>(attr))
                addFoundItem(path, false, base, exclusions, move, &disk);
        }
    }
    // Without folders in the search and without recursion, subfolders are not looked at.
    if (!(attr & faDirectory) && !recurse)
        return;
    // A relative mask whose folder lies outside dir has its subfolders listed from dir instead.
    if (relative && !QFileInfo(folder).absoluteFilePath().startsWith(dir))
        folder = dir + QLatin1Char('/');
    ++folderListings();
    const QStringList subs =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : subs) {
        const QString path = folder + name;
        // Symbolic links to folders are not followed: they could lead round
        // in a circle or out of the tree being added.
        if (QFileInfo(path).isSymLink())
            continue;
        // An excluded folder is passed over with everything under it.
        bool excluded = false;
        for (const QString &e : exclusions)
            if (IsExternalFileMatchMask(path, e, true)) {
                excluded = true;
                break;
            }
        if (excluded)
            continue;
        // A folder matched by the mask is added with a trailing slash, and then everything under
        // it is walked with "*.*".
        if ((attr & faDirectory) && (MatchesMask(path, full) || MatchesMask(path + QLatin1Char('.'), full))) {
            addFoundItem(path + QLatin1Char('/'), true, base, exclusions, move);
            walk(path, base, QStringLiteral("*.*"), true, attr, exclusions, move);
        } else if (recurse) {
            // A mask without a separator applies again in each subfolder. A mask with a separator
            // carries on with only its name pattern, and only when that has a wildcard; otherwise
            // the walk does not go into subfolders.
            if (!hasSeparator(mask))
                walk(path, base, mask, true, attr, exclusions, move);
            else if (hasWildcard(mask))
                walk(path, base, pattern, true, attr, exclusions, move);
        }
    }
}

void TBaseArchiver::addFoundItem(const QString &path, bool isFolder, const QString &base,
                                 const QStringList &exclusions, bool move, const DiskFile *known) {
    QString x = path;
    // Exclusions are matched against the path without a folder's trailing slash.
    if (isFolder && x.endsWith(QLatin1Char('/')))
        x.chop(1);
    for (const QString &e : exclusions)
        if (IsExternalFileMatchMask(x, e, isFolder))
            return;
    // The confirm callback can decline each path before any entry is made.
    if (!DoOnConfirmProcessFile(x, move ? poMove : poAdd))
        return;
    // -1 means the path was declined: a rejected name, or an existing entry that the overwrite
    // mode keeps.
    const int index = AddFileInit(x, base, true, known);
    if (index < 0)
        return;
    TDirItem &item = *dirManager_->Items.GetItemPtr(index);
    if (move)
        item.Operation = poMove;
    if (!item.isFolder()) {
        // The first matching no-compression mask stores the file as it is. ZIP methods become ZIP
        // stored; any other method becomes stored blocks.
        for (const QString &m : NoCompressionMasks) {
            if (IsExternalFileMatchMask(x, m, false)) {
                item.CompressionMode = 0;
                item.CentralDir.Method =
                    (compressionMethod_ == MethodStored || compressionMethod_ == MethodDeflate) ? MethodStored
                                                                                                : MethodBlocksStored;
                break;
            }
        }
    }
}

// Whether the overwrite mode lets source replace dest: by asking, always,
// never, or by comparing their DOS date-times.
bool TBaseArchiver::mayOverwrite(const QString &source, const QString &dest, qint32 sourceStamp,
                                 qint32 destStamp) {
    // sourceStamp and destStamp are compared as signed numbers. Under omIfNewer a stamp of 22639
    // << 16 replaces one of 22528 << 16, and the reverse is not replaced.
    switch (Options.OverwriteMode) {
    case omPrompt: {
        QString confirmed = dest;
        return DoOnConfirmOverwrite(source, confirmed);
    }
    case omAlways: return true;
    case omNever: return false;
    case omIfNewer: return sourceStamp > destStamp;
    case omIfOlder: return sourceStamp < destStamp;
    }
    // A mode outside the listed ones never overwrites.
    return false;
}

int TBaseArchiver::AddFileInit(const QString &path, const QString &base, bool fromDisk, const DiskFile *known) {
    QString name = MakeStoredName(path, base, Options.StorePath);
    // Only a source on disk can be a folder: an entry added from a stream is
    // always a file, whatever the disk holds under its name.
    const DiskFile disk = !fromDisk ? DiskFile() : known ? *known : DiskFile::Of(ExpandAgainstDir(path, base));
    // Folders get a trailing slash; a path that yields no name does not.
    if (disk.isDir && !name.isEmpty())
        name += QLatin1Char('/');
    // faArchive is used when nothing is on disk and for a stream source.
    quint32 attr = disk.exists ? disk.attr : faArchive;
    QString comment;
    // The callback may change the stored name, the attributes and the comment. An empty name, or
    // "/", means the entry is not added.
    DoOnStoreFile(name, attr, comment);
    if (name.isEmpty() || name == QLatin1String("/"))
        return -1;

    TKARDirArray &items = dirManager_->Items;
    int index = -1;
    // Stream sources compare with stamp 0. So under omIfNewer they never replace an existing entry
    // with a positive stamp, and under omIfOlder they always do.
    if (items.FileExists(name, index)) {
        const TDirItem &old = *items.GetItemPtr(index);
        if (!mayOverwrite(path, name, fromDisk ? static_cast<qint32>(disk.stamp) : 0, dosStampOf(old)))
            return -1;
        // Rebuilds the entry from the path, keeping only its OriginIndex. It is then marked as an
        // update of that entry.
        FillDirItem(index, path, base, fromDisk, &disk);
        TDirItem &item = *items.GetItemPtr(index);
        item.Modified = true;
        item.SourceFileName = fromDisk ? ExpandAgainstDir(path, base) : path;
        item.Operation = poUpdate;
    } else {
        // A new entry starts empty and is filled from the path before being marked poAdd.
        index = items.Append(TDirItem());
        FillDirItem(index, path, base, fromDisk, &disk);
        items.GetItemPtr(index)->Operation = poAdd;
    }
    TDirItem &item = *items.GetItemPtr(index);
    // The callback's name replaces the one FillDirItem made from the path. NameLength is then
    // measured again, this time with the entry's own flags.
    item.Name = name;
    item.CentralDir.NameLength = static_cast<quint16>(EncodeEntryName(name, item.CentralDir.Flags).size());
    const bool folder = item.isFolder();
    item.CentralDir.ExternalAttributes = attr;
    // A folder keeps its directory bit whatever attributes the callback returned.
    if (folder && !(attr & faDirectory))
        item.CentralDir.ExternalAttributes |= faDirectory;
    item.Comment = comment;
    return index;
}

void TBaseArchiver::FillDirItem(int index, const QString &path, const QString &base, bool fromDisk,
                                const DiskFile *known) {
    QString name = MakeStoredName(path, base, Options.StorePath);
    // An empty stored name leaves the entry as it was; for a new index that is the empty TDirItem.
    if (name.isEmpty())
        return;
    const QString full = fromDisk ? ExpandAgainstDir(path, base) : path;
    const DiskFile disk = !fromDisk ? DiskFile() : known ? *known : DiskFile::Of(full);
    const bool folder = disk.isDir;
    if (folder)
        name += QLatin1Char('/');
    const quint32 stamp = disk.exists ? disk.stamp : DateTimeToDos(QDateTime::currentDateTime());
    const quint32 attr = disk.exists ? disk.attr : faArchive;
    TDirItem item;
    item.Name = name;
    item.Modified = true;
    item.Password = Password;
    item.SourceFileName = full;
    item.SourceFileSize = disk.size;
    // Folders are always recorded with compression mode 0.
    item.CompressionMode = folder ? 0 : static_cast<quint8>(compressionMode_);
    TKARZipCentralDir &c = item.CentralDir;
    const bool own = usesOwnSignatures();
    // The signature, the version needed and the method follow the archive's format and compression
    // settings.
    c.Signature = own ? OwnCentralSignature : StdCentralSignature;
    c.VersionMadeBy = Options.OEMFileNames ? VersionStdOem : VersionStdAnsi;
    c.VersionNeeded = own ? VersionOwn : c.VersionMadeBy;
    c.Method = compressionMethod_;
    // Bit 0 of the flags is set when the archive has a password. A folder's flags are replaced
    // further down.
    c.Flags = Password.isEmpty() ? 0 : 0x0001;
    c.Time = static_cast<quint16>(stamp & 0xFFFF);
    c.Date = static_cast<quint16>(stamp >> 16);
    // A placeholder. InternalCompressFile sets the real CRC when the data is written.
    c.Crc32 = 0xFFFFFFFFu;
    c.NameLength = static_cast<quint16>(EncodeEntryName(name, 0).size());
    c.ExternalAttributes = attr;
    // Folders carry no data: method 0, CRC 0, and flags 0x0002 instead of the password bit.
    if (folder) {
        c.Method = 0;
        c.Crc32 = 0;
        c.Flags = 0x0002;
    }
    // The whole entry is replaced; only its OriginIndex is carried over.
    item.OriginIndex = dirManager_->Items.GetItemPtr(index)->OriginIndex;
    dirManager_->Items.SetItem(index, item);
}

void TBaseArchiver::addOneEntry(const QString &name, std::shared_ptr<QIODevice> source, bool owns, qint64 start,
                                quint32 attr, const QDateTime &date) {
    CheckInactive();
    // Progress is turned off for single entries added from memory or streams.
    ReportProgress = false;
    runInUpdate([&] {
        // fromDisk is false, so the name goes through the same store callback and overwrite mode
        // as a path, but the disk is never asked about it.
        const int index = AddFileInit(name, resolvedBase(), false);
        if (index < 0)
            return;
        TDirItem &item = *dirManager_->Items.GetItemPtr(index);
        // The caller's attributes replace whatever the store callback gave.
        item.CentralDir.ExternalAttributes = attr;
        // An invalid date keeps the current time that FillDirItem set.
        if (date.isValid()) {
            const quint32 stamp = DateTimeToDos(date);
            item.CentralDir.Time = static_cast<quint16>(stamp & 0xFFFF);
            item.CentralDir.Date = static_cast<quint16>(stamp >> 16);
        }
        // The source is read later, when the update is written. InternalCompressFile starts
        // reading at SourceStreamStart.
        item.SourceStream = std::move(source);
        item.OwnsSourceStream = owns;
        item.SourceStreamStart = start;
    });
}

void TBaseArchiver::AddFromStream(const QString &name, QIODevice *stream, qint64 position, qint64 size,
                                  quint32 attr, const QDateTime &date) {
    CheckInactive();
    if (!stream)
        throw EKARException(6, Name);
    // With a size, those bytes are copied at once from position, the stream's position is
    // restored, and the entry owns the copy.
    if (size > 0) {
        const qint64 keep = stream->pos();
        const QByteArray copy = KARReadAt(stream, position, size);
        stream->seek(keep);
        addOneEntry(name, ownedBuffer(copy), true, 0, attr, date);
    } else {
        // Without a size, the caller's stream is only referenced (the deleter does nothing). It
        // must stay open until the update is written, and everything from position to its end
        // becomes the entry.
        addOneEntry(name, std::shared_ptr<QIODevice>(stream, [](QIODevice *) {}), false, position, attr, date);
    }
}

void TBaseArchiver::AddFromBuffer(const QString &name, const char *buffer, qint64 size, quint32 attr,
                                  const QDateTime &date) {
    // A negative or zero size gives an empty entry.
    AddFromString(name, QByteArray(buffer, size > 0 ? size : 0), attr, date);
}

void TBaseArchiver::AddFromString(const QString &name, const QByteArray &text, quint32 attr,
                                  const QDateTime &date) {
    addOneEntry(name, ownedBuffer(text), true, 0, attr, date);
}

// ---- Tagged processing --------------------------------------------------

void TBaseArchiver::ProcessTaggedFiles(TKARProcessOperation op) {
    // The whole pass runs under the static archiver lock.
    LockGuard lock;
    TKARDirArray &items = dirManager_->Items;
    ProcessedCount = 0;
    TaggedCount = 0;
    // Counted first so that overall progress has a denominator.
    for (int i = 0; i < items.GetCount(); ++i)
        if (items.GetItemPtr(i)->Tagged)
            ++TaggedCount;
    Cancelled = false;
    ReportProgress = true;
    const bool reading = op == poExtract || op == poTest;
    // Nothing changes the archive while its entries are read: its size is
    // taken once.
    struct ReadRun {
        // Clears the read size, the list of made folders and the time cache on every way out,
        // exceptions included.
        TBaseArchiver *self;
        ~ReadRun() {
            self->readSize_ = -1;
            self->madeFolders_.clear();
            self->readTimes_.reset();
        }
    } run{this};
    if (reading) {
        // Taken once for the run; InternalDecompressFile uses it instead of asking the device for
        // each entry.
        readSize_ = stream_->size();
        readTimes_.emplace();
        DoOnOverallProgress(0, op, ppStart);
    }
    bool aborted = false;
    const QString dir = resolvedBase();
    std::vector<int> doomed;
    ++directoryPasses();
    int i = 0;
    while (!Cancelled && !aborted && i < items.GetCount()) {
        if (!items.GetItemPtr(i)->Tagged) {
            ++i;
            continue;
        }
        // The operation is recorded on the entry for the handlers called below.
        items.GetItemPtr(i)->Operation = op;
        bool removed = false;
        TKARAction action = fxaIgnore;
        // Runs the entry again while the failure handler answers retry and the run is not
        // cancelled.
        do {
            action = fxaIgnore;
            const QString name = items.GetItemPtr(i)->Name;
            // The confirm and failure callbacks see the name with backslashes.
            if (!DoOnConfirmProcessFile(QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')), op))
                break;
            try {
                if (reading) {
                    DoOnFileProgress(name, 0, op, ppStart);
                    if (Cancelled)
                        break;
                }
                switch (op) {
                // Only collected here. Taking entries out during the pass would shift the indexes
                // of those still to come.
                case poDelete:
                    // Taken out after the pass, all at once.
                    if (updateCount_ <= 0)
                        throw EKARException(22, Name);
                    doomed.push_back(i);
                    break;
                case poUpdate: UpdateTaggedFile(i, name, dir); break;
                case poExtract: ExtractTaggedFile(i, name, dir); break;
                case poTest: TestTaggedFile(i); break;
                default: break;
                }
                if (reading) {
                    DoOnFileProgress(name, 100, op, ppEnd);
                    if (Cancelled)
                        break;
                }
                ++ProcessedCount;
            } catch (const EKARException &e) {
                // The failure handler decides what happens. Abort ends the pass, retry runs this
                // entry again, and any other answer moves on.
                action = DoOnProcessFileFailure(QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')), op, e);
            }
        } while (action == fxaRetry && !Cancelled);
        if (action == fxaAbort)
            aborted = true;
        if (!removed)
            ++i;
    }
    // Deletions happen only when the pass ran to its end.
    if (!doomed.empty() && !Cancelled && !aborted)
        items.DeleteItems(doomed);
    if (reading)
        DoOnOverallProgress(100, op, ppEnd);
    // A cancelled or aborted pass drops the changes of the surrounding update.
    if (Cancelled || aborted)
        CancelUpdate();
}

void TBaseArchiver::ExtractTaggedFile(int index, const QString &name, const QString &dir) {
    // A copy, since the callbacks below may change the directory.
    const TDirItem entry = dirManager_->Items.GetItem(index);
    QString target = name;
    quint32 attr = entry.CentralDir.ExternalAttributes;
    // The callback may change the target name and the attributes that are applied.
    DoOnExtractFile(target, attr, entry.Comment);
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Nothing is written outside the base folder, whatever the stored name.
    if (target.isEmpty())
        throw EKARException(19, {target}, Name, QStringLiteral("the entry has an empty name"));
    if (IsUnsafeEntryName(target))
        throw EKARException(19, {target}, Name, QStringLiteral("the name leads outside the base folder"));
    // A name ending in a separator is a folder's, whatever its attributes.
    const bool folderEntry = (attr & faDirectory) || target.endsWith(QLatin1Char('/'));
    // Without folder creation, folder entries are passed over and files go straight into the base
    // folder under their own name.
    if (!Options.CreateDirs) {
        if (folderEntry)
            return;
        target = ExtractFileName(target);
    } else {
        const QString folder = dir + ExtractFilePath(target);
        // Each folder is made once per run; madeFolders_ is cleared when the run ends.
        if (!madeFolders_.contains(folder)) {
            if (!QDir().mkpath(folder))
                throw EKARException(20, {folder}, Name);
            madeFolders_.insert(folder);
        }
    }
    if (folderEntry)
        return;
    const QString path = dir + target;
    // Most targets are not there yet: one look to tell.
    if (::access(QFile::encodeName(path).constData(), F_OK) == 0) {
        const QFileInfo fi(path);
        // An existing read-only file is kept unless ReplaceReadOnly is set.
        if (!Options.ReplaceReadOnly && (diskAttributes(fi) & faReadOnly))
            return;
        // Here the entry is the source and the disk file the destination, so under omIfNewer the
        // entry's stamp must be the later one.
        if (!mayOverwrite(target, path, dosStampOf(entry), dosStampOf(fi)))
            return;
        // A folder standing where the file should go fails the entry.
        if (fi.isDir())
            throw EKARException(19, {path}, Name);
    }
    // The data goes to a temporary file beside the target, which replaces the
    // target only once size and CRC-32 have checked out.
    ReplaceFile out(path, ReplaceFile::Unsynced);
    if (!out.open())
        throw EKARException(19, {path}, Name, out.errorString()).WithCause(out.errorString());
    // Writes into the temporary output. A failure throws from ExtractItem unless it lets the entry
    // through.
    ExtractItem(index, out.output());
    // Returns before commit, so the target is not replaced.
    if (Cancelled || SkipFile)
        return;
    // Uses the run's time cache when there is one.
    out.setModificationTime(readTimes_ ? (*readTimes_)(entry.CentralDir.Date, entry.CentralDir.Time)
                                       : DosToDateTime(entry.CentralDir.Date, entry.CentralDir.Time));
    // A new file is writable as created; only read-only needs a change.
    if (Options.SetAttributes && (attr & faReadOnly))
        out.setReadOnly();
    if (!out.commit())
        throw EKARException(19, {path}, Name, out.errorString()).WithCause(out.errorString());
}

void TBaseArchiver::UpdateTaggedFile(int index, const QString &name, const QString &dir) {
    // A reference into the directory, which UpdateItem rebuilds.
    const TDirItem &entry = *dirManager_->Items.GetItemPtr(index);
    if (entry.isFolder())
        return;
    // The source is the entry's name under the base folder.
    const QString source = ExpandAgainstDir(name, dir);
    const QFileInfo fi(source);
    // A missing file, or a folder, leaves the entry as it is without failing.
    if (!fi.isFile())
        return;
    if (!Options.ReplaceReadOnly && (entry.CentralDir.ExternalAttributes & faReadOnly))
        return;
    // The reverse of extraction: the disk file is the source and the entry the destination.
    if (!mayOverwrite(source, name, dosStampOf(fi), dosStampOf(entry)))
        return;
    UpdateItem(index, source, dir);
}

void TBaseArchiver::UpdateItem(int index, const QString &path, const QString &dir) {
    // Needs an update in progress, which processTagged provides for updates.
    if (updateCount_ <= 0)
        throw EKARException(25, Name);
    if (index < 0 || index >= dirManager_->Items.GetCount())
        throw EKARException(24, Name);
    // Kept so that the stored name and comment survive FillDirItem, which rebuilds everything from
    // the disk path.
    const TDirItem old = dirManager_->Items.GetItem(index);
    FillDirItem(index, path, dir, true);
    TDirItem &item = *dirManager_->Items.GetItemPtr(index);
    item.Name = old.Name;
    item.RawName = old.RawName;
    item.RawNameText = old.RawNameText;
    item.RawNameFlags = old.RawNameFlags;
    item.Comment = old.Comment;
    item.RawComment = old.RawComment;
    item.Operation = poUpdate;
}

void TBaseArchiver::TestTaggedFile(int index) {
    // Folders carry no data to check.
    if (dirManager_->Items.GetItemPtr(index)->isFolder())
        return;
    QTemporaryFile temp(tempFileTemplate());
    if (!temp.open())
        throw EKARException(19, {temp.fileTemplate()}, Name);
    // Testing is extraction into a temporary file. QTemporaryFile removes it when it goes out of
    // scope.
    ExtractItem(index, &temp);
}

void TBaseArchiver::DeleteItem(int index) {
    // Deleting outside an update is refused.
    if (updateCount_ <= 0)
        throw EKARException(22, Name);
    if (index < 0 || index >= dirManager_->Items.GetCount())
        throw EKARException(21, Name);
    dirManager_->Items.DeleteItem(index);
}

// ---- Operations over tagged entries --------------------------------------

// Refuses, before anything is written, an extraction whose entries declare
// more bytes than the base folder's file system has free: a small hostile
// archive must not fill the disk.
void TBaseArchiver::checkFreeSpace() {
    const TKARDirArray &items = dirManager_->Items;
    quint64 needed = 0;
    for (int i = 0; i < items.GetCount(); ++i) {
        const TDirItem &item = *items.GetItemPtr(i);
        if (item.Tagged && !item.isFolder())
            needed = qMin<quint64>(needed + item.uncompressedSize(), std::numeric_limits<qint64>::max());
    }
    if (needed == 0)
        return;
    // The folder may not exist yet; its nearest existing parent tells.
    QString folder = QDir::cleanPath(resolvedBase());
    // Climbs to the nearest existing folder. If even the root is not a folder, no check is made.
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return;
        folder = up;
    }
    const qint64 available = FileServices::DiskFree(folder);
    // A negative result means the free space is unknown, and the extraction goes ahead.
    if (available >= 0 && needed > static_cast<quint64>(available))
        throw EKARException(46, {}, Name,
                            QStringLiteral("not enough free space in \"%1\": the entries take %2 bytes, %3 bytes are free")
                                .arg(QDir::toNativeSeparators(folder))
                                .arg(needed)
                                .arg(available))
            .WithCause(QStringLiteral("磁盘空间不足，不能解压到“%1”：需要 %2，只有 %3 可用。")
                           .arg(QDir::toNativeSeparators(folder), sizeText(needed), sizeText(quint64(available))));
}

// Runs op over the tagged entries and raises a failure passed over on the
// way; deleting and updating change the archive, inside a transaction.
void TBaseArchiver::processTagged(TKARProcessOperation op) {
    // Reading runs do not change the archive. A failure passed over during the run is raised once
    // the run is done.
    if (op == poExtract || op == poTest) {
        pendingFailure_.reset();
        if (op == poExtract)
            checkFreeSpace();
        ProcessTaggedFiles(op);
        raisePendingFailure();
    } else {
        // Changing runs happen inside an update that commits when the lambda returns.
        runInUpdate([&] { ProcessTaggedFiles(op); });
    }
}

// Tags the entries that match, then extracts them. The extract and test forms also call
// CheckInUpdate, which the delete and update forms do not.
void TBaseArchiver::ExtractFiles(const QString &mask, int attr, const QString &exclusion) {
    CheckInactive();
    CheckInUpdate();
    TagFiles(mask, attr, exclusion);
    processTagged(poExtract);
}

void TBaseArchiver::ExtractFiles() {
    CheckInactive();
    CheckInUpdate();
    TagFiles();
    processTagged(poExtract);
}

void TBaseArchiver::TestFiles(const QString &mask, int attr, const QString &exclusion) {
    CheckInactive();
    CheckInUpdate();
    TagFiles(mask, attr, exclusion);
    processTagged(poTest);
}

void TBaseArchiver::TestFiles() {
    CheckInactive();
    CheckInUpdate();
    TagFiles();
    processTagged(poTest);
}

void TBaseArchiver::DeleteFiles(const QString &mask, int attr, const QString &exclusion) {
    CheckInactive();
    TagFiles(mask, attr, exclusion);
    processTagged(poDelete);
}

void TBaseArchiver::DeleteFiles() {
    CheckInactive();
    TagFiles();
    processTagged(poDelete);
}

void TBaseArchiver::ExtractEntries(const QList<int> &indexes) {
    CheckInactive();
    CheckInUpdate();
    TagEntries(indexes);
    processTagged(poExtract);
}

void TBaseArchiver::CheckFreeSpace(const QList<int> &indexes) {
    CheckInactive();
    // The entries stay tagged after the check.
    TagEntries(indexes);
    checkFreeSpace();
}

void TBaseArchiver::DeleteEntries(const QList<int> &indexes) {
    CheckInactive();
    TagEntries(indexes);
    processTagged(poDelete);
}

void TBaseArchiver::UpdateFiles(const QString &mask, int attr, const QString &exclusion) {
    CheckInactive();
    TagFiles(mask, attr, exclusion);
    processTagged(poUpdate);
}

void TBaseArchiver::UpdateFiles() {
    CheckInactive();
    TagFiles();
    processTagged(poUpdate);
}

// ---- Single entries -------------------------------------------------------

void TBaseArchiver::ExtractToStream(const QString &name, QIODevice *stream) {
    CheckInactive();
    CheckInUpdate();
    if (!stream)
        throw EKARException(6, Name);
    ReportProgress = false;
    TKARArchiveItem item;
    // Only the first entry that matches the name is extracted.
    if (!FindFirst(name, item, AllFilesAttr, QString()))
        throw EKARException(15, {name}, Name);
    ExtractItem(item.Handle.Index, stream);
}

void TBaseArchiver::ExtractToBuffer(const QString &name, char *buffer, qint64 size) {
    QByteArray text;
    ExtractToString(name, text);
    // Copies at most size bytes. Anything past the caller's buffer is dropped, and the buffer must
    // hold size bytes.
    const qint64 n = qMin(size, static_cast<qint64>(text.size()));
    if (n > 0)
        memcpy(buffer, text.constData(), static_cast<size_t>(n));
}

void TBaseArchiver::ExtractToString(const QString &name, QByteArray &text) {
    CheckInactive();
    CheckInUpdate();
    ReportProgress = false;
    TKARArchiveItem item;
    if (!FindFirst(name, item, AllFilesAttr, QString()))
        throw EKARException(15, {name}, Name);
    const int index = item.Handle.Index;
    const TDirItem &entry = *dirManager_->Items.GetItemPtr(index);
    // The decoders never give more than the entry's declared size, so
    // refusing that size bounds the memory.
    const quint64 size = entry.uncompressedSize();
    // The check comes before the reserve, so a huge declared size is refused before any memory is
    // taken.
    if (size > MaxInMemoryEntry)
        throw EKARException(8, {}, Name,
                            QStringLiteral("\"%1\": the entry holds %2 bytes, more than the %3 bytes an entry read "
                                           "into memory may hold")
                                .arg(entry.Name)
                                .arg(size)
                                .arg(MaxInMemoryEntry))
            .WithOversizedEntry(entry.Name);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(size));
    {
        // The QBuffer is scoped, so it is closed before the bytes are moved out.
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        ExtractItem(index, &b);
    }
    text = std::move(bytes);
}

void TBaseArchiver::changeEntries(const QString &mask, int notFoundNative,
                                  const std::function<void(TDirItem &)> &change, TKARProcessOperation op) {
    CheckInactive();
    runInUpdate([&] {
        TKARArchiveItem item;
        bool any = false;
        // Visits every entry that matches the mask, folders included.
        for (bool found = FindFirst(mask, item, AllEntriesAttr, QString()); found; found = FindNext(item)) {
            TDirItem &entry = *dirManager_->Items.GetItemPtr(item.Handle.Index);
            change(entry);
            // An entry that is already modified, such as one just added, keeps its own operation.
            if (!entry.Modified) {
                entry.Modified = true;
                entry.Operation = op;
            }
            any = true;
        }
        // A mask that matches nothing throws, and the update is not committed with partial
        // changes.
        if (!any)
            throw EKARException(notFoundNative, {mask}, Name);
    });
}

void TBaseArchiver::ChangeFilesAttr(const QString &mask, quint32 attr) {
    changeEntries(mask, 31, [attr](TDirItem &e) {
        // A folder keeps its directory bit whatever attributes are given.
        e.CentralDir.ExternalAttributes = e.isFolder() ? (attr | faDirectory) : attr;
    }, poChangeAttr);
}

void TBaseArchiver::ChangeFilesIntAttr(const QString &mask, quint16 attr) {
    changeEntries(mask, 38, [attr](TDirItem &e) { e.CentralDir.InternalAttributes = attr; }, poChangeAttr);
}

void TBaseArchiver::ChangeFilesComment(const QString &mask, const QString &comment) {
    changeEntries(mask, 31, [comment](TDirItem &e) {
        e.Comment = comment;
        // CommentLength is measured with the entry's own flags, as NameLength is.
        e.CentralDir.CommentLength = static_cast<quint16>(EncodeEntryName(comment, e.CentralDir.Flags).size());
    }, poChangeComment);
}

void TBaseArchiver::RenameFile(const QString &oldName, const QString &newName) {
    CheckInactive();
    runInUpdate([&] {
        TKARArchiveItem item;
        if (!FindFirst(oldName, item, AllEntriesAttr, QString()))
            throw EKARException(30, {oldName}, Name);
        const QString from = QString(oldName).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString to = QString(newName).replace(QLatin1Char('\\'), QLatin1Char('/'));
        auto rename = [&](int index) {
            TDirItem &e = *dirManager_->Items.GetItemPtr(index);
            const QString former = e.Name;
            // Replaces every occurrence, ignoring case. Renaming "doc" to "docs" turns
            // "doc/doc.txt" into "docs/docs.txt".
            e.Name.replace(from, to, Qt::CaseInsensitive);
            if (e.Name == former)
                return;
            // OldName keeps the name from before the first rename.
            if (e.OldName.isEmpty())
                e.OldName = former;
            if (!e.Modified) {
                e.Modified = true;
                e.Operation = poRename;
            }
        };
        const int first = item.Handle.Index;
        const TDirItem entry = dirManager_->Items.GetItem(first);
        rename(first);
        // For a folder, every entry found under its old name with "*.*" is renamed too, the folder
        // itself only once.
        if (entry.isFolder()) {
            TKARArchiveItem sub;
            for (bool found = FindFirst(entry.Name + QStringLiteral("*.*"), sub, AllEntriesAttr, QString()); found;
                 found = FindNext(sub))
                if (sub.Handle.Index != first)
                    rename(sub.Handle.Index);
        }
        // Called once, after all names have changed.
        dirManager_->Items.NamesChanged();
    });
}

bool TBaseArchiver::IsFilePasswordValid(const QString &name, const QString &) {
    CheckInactive();
    TKARArchiveItem item;
    // The password argument is not used. The answer depends only on whether the entry is
    // enciphered.
    if (!FindFirst(name, item, AllFilesAttr, QString()))
        throw EKARException(42, {name}, Name);
    // Enciphered entries are not supported, so no password opens one.
    return !item.Encrypted;
}
