/*
 * Tracks, per entry name, how a working-folder file looked and the CRC-32, sizes and stored-data
 * CRC of the archive entry made from it, so that a save can reuse an entry while its file looks
 * unchanged. Record stores a stamp and trusts it only when the look was already settled. Holds
 * answers at once for a trusted stamp; for an untrusted one it answers true only when BeginSave
 * has read the file into readAhead_, and it then queues the look in confirmed_ for Confirm to
 * write back. Unsettled, the static Settle and Settled do the same reading between saves. kept_
 * holds entries that have no file; KeepAllBut and Keep fill it.
 */
#include "ProjectFileStamps.h"

#include "ByteReader.h"
#include "KARStreamIO.h"
#include "ParallelFor.h"
#include "TDirItem.h"
#include "TKARDirArray.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set only through IgnoreChangeTimeForTests. It is atomic because sameLook reads it, and Settle
// may run sameLook on any thread.
std::atomic<bool> ignoreChangeTime{false};
// Counts, across all instances, the files that BeginSave queued for reading; SaveReadsForTests
// reports it.
std::atomic<int> saveReads{0};

// recorded is a by-value copy, so overwriting its change time makes only the other fields decide
// without touching the stored stamp.
bool sameLook(FileLook recorded, const FileLook &now) {
    if (ignoreChangeTime.load())
        recorded.changed = now.changed;
    return recorded == now;
}

// True when the file at path holds size bytes of CRC-32 crc.
bool fileHasBytes(const QString &path, quint64 size, quint32 crc) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    KARRunningCrc seen;
    // The buffer is one byte larger than size, capped at 1 MiB. A file of exactly size bytes then
    // ends with a second read that returns 0, and a longer file shows its extra byte in the first
    // read. For size 0 the buffer is 1 byte.
    QByteArray buf(qsizetype(qMin<quint64>(size + 1, 1 << 20)), Qt::Uninitialized);
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), size_t(buf.size()));
        // An interrupted read is retried instead of being counted as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 is end of file and leaves failed false; a negative return is a read error.
        failed = n < 0;
        if (n <= 0)
            break;
        seen.add(buf.constData(), n);
        // Stops as soon as the file proves longer than the entry, without reading the rest.
        if (seen.length > size) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    // A file shorter than size ends with seen.length below size and fails here.
    return !failed && seen.length == size && seen.crc == crc;
}

} // namespace

void ProjectFileStamps::Record(const QString &name, const FileLook &look, qint64 takenAt, const TDirItem &entry) {
    Stamp stamp;
    stamp.look = look;
    // A look that is not settled at takenAt stays untrusted, and Holds then needs a read by
    // BeginSave.
    stamp.trusted = look.SettledBefore(takenAt);
    stamp.crc = entry.CentralDir.Crc32;
    stamp.size = entry.uncompressedSize();
    stamp.compressed = entry.compressedSize();
    stamp.stored = entry.StoredCrc;
    stamps_.insert(name, stamp);
    // A new stamp drops any confirmation or read-ahead made for the previous stamp, which no
    // longer describes this entry.
    confirmed_.remove(name);
    readAhead_.remove(name);
}

// An entry is identified by its CRC-32 and both of its sizes. The compressed size is checked too,
// so a recompressed entry with the same bytes does not match.
bool ProjectFileStamps::isRecorded(const Stamp &stamp, const TDirItem &entry) const {
    return stamp.crc == entry.CentralDir.Crc32 && stamp.size == entry.uncompressedSize() &&
           stamp.compressed == entry.compressedSize();
}

bool ProjectFileStamps::Holds(const QString &name, const FileLook &now, const TDirItem &entry) const {
    const auto it = stamps_.constFind(name);
    // The stamp's uncompressed size must equal the file's current size. For example, a stamp of
    // 100 bytes rejects a file that is now 101 bytes long even when its times match.
    if (it == stamps_.constEnd() || !sameLook(it->look, now) || !isRecorded(*it, entry) || qint64(it->size) != now.size)
        return false;
    if (it->trusted)
        return true;
    // Not settled: it holds when BeginSave found the file, looking so, to
    // hold the entry's bytes.
    const auto ahead = readAhead_.constFind(name);
    // The current look must equal exactly the look BeginSave saw when it read the file, because a
    // change after that read could alter the bytes.
    if (ahead == readAhead_.constEnd() || *ahead != now)
        return false;
    // confirmed_ is mutable so that this const query can queue the look for Confirm.
    confirmed_.insert(name, now);
    return true;
}

void ProjectFileStamps::BeginSave(const QList<QPair<QString, FileLook>> &files, const QString &folder) {
    // Results left by an earlier save, which may have failed, must not carry over into this one.
    confirmed_.clear();
    readAhead_.clear();
    struct Candidate {
        QString name;
        FileLook look;
        const Stamp *stamp;
        bool holds = false;
    };
    // Mostly none is untrusted, or the few the last save wrote: the files
    // are looked up among those alone.
    QHash<QString, const Stamp *> untrusted;
    // These pointers into stamps_ stay valid because nothing in BeginSave modifies stamps_.
    for (auto it = stamps_.constBegin(); it != stamps_.constEnd(); ++it)
        if (!it->trusted)
            untrusted.insert(it.key(), &*it);
    std::vector<Candidate> candidates;
    if (!untrusted.isEmpty())
        for (const auto &[name, look] : files) {
            const auto it = untrusted.constFind(name);
            // Only files whose look and size still match their stamp are read, since any other
            // file would fail Holds anyway.
            if (it != untrusted.constEnd() && sameLook((*it)->look, look) && qint64((*it)->size) == look.size)
                candidates.push_back({name, look, *it});
        }
    saveReads += int(candidates.size());
    // Each worker writes only its own Candidate's holds flag. readAhead_ is filled afterwards, on
    // this thread.
    ParallelFor(int(candidates.size()), QThread::idealThreadCount(), [&](int i) {
        Candidate &c = candidates[size_t(i)];
        // The name is appended to folder directly, so folder must already end in a separator.
        c.holds = fileHasBytes(folder + c.name, c.stamp->size, c.stamp->crc);
    });
    for (const Candidate &c : candidates)
        if (c.holds)
            readAhead_.insert(c.name, c.look);
}

void ProjectFileStamps::Confirm(qint64 takenAt) {
    for (auto it = confirmed_.constBegin(); it != confirmed_.constEnd(); ++it) {
        // A name that was forgotten after Holds confirmed it is skipped.
        const auto stamp = stamps_.find(it.key());
        if (stamp == stamps_.end())
            continue;
        stamp->look = it.value();
        // The look is judged again against the save's moment. If it is still too recent, it stays
        // untrusted and the next save reads the file again.
        stamp->trusted = it.value().SettledBefore(takenAt);
    }
    confirmed_.clear();
    readAhead_.clear();
}

// Unlike Record, this sets no look and leaves trusted false. These stamps live only in kept_,
// which Clear and Forget do not touch, and only Records and Arm consult them.
void ProjectFileStamps::Keep(const QString &name, const TDirItem &entry, quint32 storedCrc) {
    Stamp stamp;
    stamp.crc = entry.CentralDir.Crc32;
    stamp.size = entry.uncompressedSize();
    stamp.compressed = entry.compressedSize();
    stamp.stored = storedCrc;
    kept_.insert(name, stamp);
}

std::optional<quint32> ProjectFileStamps::StoredDataCrc(QIODevice *archive, const TDirItem &entry) {
    const qint64 offset = qint64(entry.localHeaderOffset());
    // In a ZIP local file header, offset 26 holds the 16-bit lengths of the name and the extra
    // field. The fixed part of the header is 30 bytes, and the stored data follows the name and
    // extra field.
    const QByteArray lengths = KARReadAt(archive, offset + 26, 4);
    if (lengths.size() != 4)
        return std::nullopt;
    ByteReader reader(lengths);
    const qint64 nameLength = reader.u16(), extraLength = reader.u16();
    const qint64 length = qint64(entry.compressedSize());
    if (!archive->seek(offset + 30 + nameLength + extraLength))
        return std::nullopt;
    KARRunningCrc seen;
    // The data is hashed in chunks of at most 1 MiB. For a zero-length entry the loop does not
    // run, and the CRC of no bytes is returned.
    QByteArray buf(qsizetype(qMin<qint64>(length, 1 << 20)), Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const qint64 n = qMin<qint64>(left, buf.size());
        // A short or failed read gives no CRC at all rather than the CRC of partial data.
        if (!KARReadExact(archive, buf.data(), n))
            return std::nullopt;
        seen.add(buf.constData(), n);
        left -= n;
    }
    return seen.crc;
}

bool ProjectFileStamps::Records(const QString &name, quint32 crc, quint64 size) const {
    // stamps_ is searched first, then kept_. Only the CRC and the uncompressed size are compared
    // here.
    for (const QHash<QString, Stamp> *known : {&stamps_, &kept_}) {
        const auto it = known->constFind(name);
        if (it != known->constEnd() && it->crc == crc && it->size == size)
            return true;
    }
    return false;
}

void ProjectFileStamps::KeepAllBut(const QString &path, const TKARDirArray &items, const QList<int> &unpacked) {
    // The old kept entries are dropped even when the archive cannot be opened, which leaves kept_
    // empty.
    kept_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QSet<int> skip(unpacked.begin(), unpacked.end());
    for (int i = 0; i < items.GetCount(); ++i) {
        const TDirItem &item = *items.GetItemPtr(i);
        if (skip.contains(i) || item.isFolder())
            continue;
        // An entry whose stored data cannot be read whole is simply not kept.
        if (const std::optional<quint32> crc = StoredDataCrc(&file, item))
            Keep(item.Name, item, *crc);
    }
}

void ProjectFileStamps::Arm(TKARDirArray &items) const {
    for (int i = 0; i < items.GetCount(); ++i) {
        TDirItem &item = *items.GetItemPtr(i);
        // A modified entry gets no stored CRC to check, so it is skipped.
        if (item.Modified)
            continue;
        for (const QHash<QString, Stamp> *known : {&stamps_, &kept_}) {
            const auto it = known->constFind(item.Name);
            // A stamp without a stored CRC, or one recording a different entry, is passed over.
            // When both maps match, the break makes stamps_ win over kept_.
            if (it != known->constEnd() && it->stored && isRecorded(*it, item)) {
                item.StoredCrc = it->stored;
                break;
            }
        }
    }
}

// Copies out everything Settle needs, so that Settle can run without touching this object.
std::vector<ProjectFileStamps::Pending> ProjectFileStamps::Unsettled() const {
    std::vector<Pending> files;
    for (auto it = stamps_.constBegin(); it != stamps_.constEnd(); ++it)
        if (!it->trusted)
            files.push_back({it.key(), it->look, it->size, it->crc});
    return files;
}

std::vector<ProjectFileStamps::Pending> ProjectFileStamps::Settle(const std::vector<Pending> &files, const QString &folder,
                                                                  const std::atomic<bool> &stop) {
    const auto lookAt = [](const QByteArray &path) -> std::optional<FileLook> {
        struct stat st {};
        // lstat does not follow links, so a symbolic link, or any file that is not a regular file,
        // is never settled.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return FileLook::Of(st);
    };
    std::vector<Pending> found;
    for (const Pending &file : files) {
        if (stop.load())
            break;
        // Settled when looked at, and unchanged until the bytes were read:
        // a write since then would have changed the look.
        const qint64 takenAt = FileLook::Now();
        const QString path = folder + file.name;
        const QByteArray encoded = QFile::encodeName(path);
        const std::optional<FileLook> before = lookAt(encoded);
        // The order of these checks matters: look, then bytes, then look again. Only when both
        // looks are equal are the bytes that were read known to belong to that look.
        if (!before || !sameLook(file.look, *before) || !before->SettledBefore(takenAt) ||
            qint64(file.size) != before->size || !fileHasBytes(path, file.size, file.crc) || lookAt(encoded) != before)
            continue;
        found.push_back({file.name, *before, file.size, file.crc});
    }
    return found;
}

void ProjectFileStamps::Settled(const std::vector<Pending> &found) {
    for (const Pending &file : found) {
        const auto it = stamps_.find(file.name);
        // Results are checked again against the current stamp. A stamp that was re-recorded since
        // Unsettled, or is already trusted, ignores these results.
        if (it != stamps_.end() && !it->trusted && sameLook(it->look, file.look) && it->size == file.size &&
            it->crc == file.crc) {
            it->look = file.look;
            it->trusted = true;
        }
    }
}

void ProjectFileStamps::IgnoreChangeTimeForTests(bool ignore) { ignoreChangeTime = ignore; }

int ProjectFileStamps::SaveReadsForTests() { return saveReads.load(); }
