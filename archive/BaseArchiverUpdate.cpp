// The commit of the archive object. Changes collect in the in-memory
// directory; ForceUpdate writes the archive anew from the first changed entry
// on: the unchanged part before it is copied as it is, changed entries are
// compressed afresh, unchanged ones are copied as raw bytes, then the
// directory follows. A file archive is written into a temporary file beside
// it that replaces the old file only when everything has been written and
// flushed, so a failure, a crash or a kill leaves the old archive whole.

#include "BaseArchiver.h"

#include "EFileStreamError.h"
#include "KARNames.h"
#include "LateClose.h"
#include "ReplaceFile.h"
#include "KARStreamIO.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cassert>
#include <cerrno>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KAR;

namespace {

bool writtenInPlace(TKARProcessOperation op) {
    return op == poRename || op == poChangeAttr || op == poChangeComment;
}

// Directory state that a failed commit puts back.
struct DirImage {
    TKARZipCentralDirEnd end;
    TKARZip64CentralDirEnd zip64End;
    TKARZip64CentralDirEndLocator locator;
    bool hasZip64 = false;
    qint64 dirStart = 0;
    bool recovered = false;

    explicit DirImage(const TKARDirManager &m)
        : end(m.CentralDirEnd), zip64End(m.Zip64End), locator(m.Zip64Locator),
          hasZip64(m.HasZip64Records), dirStart(m.DirStart), recovered(m.Recovered) {}
    void restore(TKARDirManager &m) const {
        m.CentralDirEnd = end;
        m.Zip64End = zip64End;
        m.Zip64Locator = locator;
        m.HasZip64Records = hasZip64;
        m.DirStart = dirStart;
        m.Recovered = recovered;
    }
};

// The window a commit reads the local headers of unchanged entries through.
constexpr qint64 HeaderWindow = 64 << 10;

// A source up to this size is compressed in memory and its local record
// written in one call.
constexpr qint64 SmallEntrySource = 1 << 20;

// A small file known to be size bytes (a plain file when the entry was
// made), read whole with one read asking a byte more, as it is now: null
// when it cannot be read, or when it has grown past size since (the caller
// then looks at it again).
std::unique_ptr<QIODevice> readKnownSmallFile(int fd, qint64 size) {
    QByteArray bytes(static_cast<qsizetype>(size + 1), Qt::Uninitialized);
    ssize_t n;
    while ((n = ::read(fd, bytes.data(), static_cast<size_t>(bytes.size()))) < 0 && errno == EINTR) {
    }
    // A plain file reads short only at its end.
    if (n < 0 || n > size)
        return nullptr;
    bytes.resize(n);
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Opens a file to be added: a small regular file is read whole at once (one
// open, read and close, with a stat unless its size is known from the
// entry's making), a larger one is read as the entry is written. Null when
// it cannot be opened or read, or is a folder.
std::unique_ptr<QIODevice> openSourceFile(const QString &path, qint64 knownSize) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (knownSize >= 0 && knownSize < SmallEntrySource) {
        if (auto small = readKnownSmallFile(fd, knownSize)) {
            ::close(fd);
            return small;
        }
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            ::close(fd);
            return nullptr;
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (S_ISREG(st.st_mode) && st.st_size <= SmallEntrySource) {
        QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        bool failed = false;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            failed = n < 0;
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
        if (failed)
            return nullptr;
        // A file cut since its stat is taken as it now is.
        bytes.resize(done);
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

} // namespace

// End of an entry's local record in the current archive stream (local name
// and extra lengths, data); past the end of the stream when it cannot be read.
qint64 TBaseArchiver::localRecordEnd(const Origin &old) const {
    const qint64 size = stream_->size();
    const quint64 offset = old.offset;
    if (offset >= static_cast<quint64>(size))
        return std::numeric_limits<qint64>::max();
    const QByteArray raw = KARReadAt(stream_, static_cast<qint64>(offset), TKARZipFileHeader::Size);
    ByteReader rawReader(raw);
    const auto local = TKARZipFileHeader::fromBytes(rawReader);
    if (!rawReader.ok())
        return std::numeric_limits<qint64>::max();
    const quint64 end = offset + TKARZipFileHeader::Size + local.NameLength + local.ExtraLength + old.compressed;
    return end > static_cast<quint64>(size) ? std::numeric_limits<qint64>::max() : static_cast<qint64>(end);
}

void TBaseArchiver::ForceUpdate() {
    if (updateCount_ <= 0)
        return;
    updateCount_ = 0;
    TKARDirManager &dm = *dirManager_;
    TKARDirArray &items = dm.Items;
    const DirImage image(dm);

    ProcessedCount = 0;
    TaggedCount = 0;
    TKARProcessOperation firstOp = poDelete;
    for (int i = 0; i < items.GetCount(); ++i) {
        if (items.GetItemPtr(i)->Modified) {
            if (TaggedCount == 0)
                firstOp = items.GetItemPtr(i)->Operation;
            ++TaggedCount;
        }
    }
    Cancelled = false;
    ReportProgress = true;
    DoOnOverallProgress(0, firstOp, ppStart);
    if (Cancelled) {
        restoreSavedItems();
        raisePendingFailure();
        return;
    }

    // Entries still at their place and unchanged stay where they are.
    int first = 0;
    const int common = qMin(items.GetCount(), int(origins_.size()));
    // An entry to be checked as it is copied ends it.
    while (first < common && items.GetItemPtr(first)->OriginIndex == first && !items.GetItemPtr(first)->Modified &&
           !items.GetItemPtr(first)->StoredCrc)
        ++first;
    const qint64 oldSize = stream_->size();
    qint64 cut = first < int(origins_.size()) ? static_cast<qint64>(origins_[size_t(first)].offset) : dm.DirStart;
    // Entries kept in place must lie wholly before the cut. A damaged
    // directory can break that; then every entry is copied anew.
    for (int i = 0; i < first; ++i) {
        if (localRecordEnd(origins_[size_t(i)]) > cut) {
            first = 0;
            cut = dm.DirStart;
            for (const Origin &origin : origins_)
                cut = qMin(cut, static_cast<qint64>(qMin<quint64>(origin.offset, static_cast<quint64>(oldSize))));
            break;
        }
    }
    if (cut < 0 || cut > oldSize)
        throw EKARException(48, Name);

    // The new archive is written into `dest`; the old one stays untouched
    // and serves as the source of every unchanged byte.
    std::unique_ptr<ReplaceFile> saveFile;
    std::unique_ptr<QIODevice> tempDest;
    QIODevice *dest = nullptr;
    if (!externalStream_ && !inMemory_) {
        const QString target = CommitTo.isEmpty() ? FileName : CommitTo;
        // What earlier commits killed on the way left beside the archive goes.
        ReplaceFile::RemoveStale(target);
        saveFile = std::make_unique<ReplaceFile>(target);
        if (!saveFile->open())
            throw EKARException(19, {target}, Name, saveFile->errorString()).WithCause(saveFile->errorString());
        dest = saveFile->device();
    } else if (inMemory_ || qobject_cast<QBuffer *>(stream_)) {
        // An archive in memory (the object's own or a caller's buffer) is
        // written anew in memory too: no file for it.
        auto b = std::make_unique<QBuffer>();
        b->open(QIODevice::ReadWrite);
        dest = b.get();
        tempDest = std::move(b);
    } else {
        auto t = std::make_unique<QTemporaryFile>(tempFileTemplate());
        if (!t->open())
            throw EKARException(19, {t->fileTemplate()}, Name);
        dest = t.get();
        tempDest = std::move(t);
    }

    // Entries and the directory reach dest in large pieces.
    KARWriteBuffer out(dest);

    bool aborted = false;
    auto rollBack = [&]() {
        if (saveFile) {
            saveFile->cancel();
            createFailed_ = createFailed_ || openMode_ == fmCreate;
        }
        // Closed on the way: the new archive is in place but could not be
        // read back. There is no directory left to put back.
        if (!dirManager_)
            return;
        image.restore(dm);
        dm.Stream = stream_;
        restoreSavedItems(); // last: it may close the archive
    };
    struct CommitScope {
        bool &flag;
        explicit CommitScope(bool &f) : flag(f) { flag = true; }
        ~CommitScope() { flag = false; }
    };
    try {
        CommitScope committing(committing_);
        if (!KARCopyRange(stream_, 0, &out, cut))
            throw EKARException(48, Name);
        // Unchanged entries that lay one after another are copied as one
        // piece.
        CopyRun run;
        // Headers lie one after another: a window that stays in the
        // processor's cache is read again and again.
        KARWindow headers(stream_, HeaderWindow);
        int i = first;
        while (i < items.GetCount() && !Cancelled) {
            TDirItem &item = *items.GetItemPtr(i);
            bool written = true;
            TKARAction action = fxaIgnore;
            if (item.Modified && !writtenInPlace(item.Operation)) {
                run.Flush(*this, stream_, &out);
                do {
                    action = fxaIgnore;
                    written = WriteNewEntry(i, &out, action);
                } while (!written && action == fxaRetry && !Cancelled);
            } else if (item.Modified && item.Operation == poRename) {
                run.Flush(*this, stream_, &out);
                CopyOldEntry(i, stream_, headers, &out);
            } else {
                run.Add(*this, i, stream_, headers, &out);
            }
            if (action == fxaAbort) {
                aborted = true;
                break;
            }
            if (Cancelled)
                break;
            if (written) {
                ++ProcessedCount;
                ++i;
            } else if (items.GetItemPtr(i)->Operation == poAdd) {
                items.DeleteItem(i);
            } else {
                CopyOldEntry(i, stream_, headers, &out);
                ++i;
            }
        }
        if (!Cancelled && !aborted) {
            run.Flush(*this, stream_, &out);
            dm.SaveDir(&out);
            // What still waits is written now; a full disk asks as an
            // entry's write does, and only a retry goes on.
            bool written = false;
            while (!written && !aborted) {
                try {
                    out.Flush();
                    written = true;
                } catch (const EKARException &e) {
                    KARTruncate(&out, out.size());
                    if (DoOnProcessFileFailure(CommitTo.isEmpty() ? FileName : CommitTo, firstOp, e) != fxaRetry) {
                        if (!pendingFailure_)
                            pendingFailure_ = e;
                        aborted = true;
                    }
                }
            }
            if (written)
                finishCommit(dest, saveFile.get(), cut);
        }
    } catch (...) {
        rollBack();
        pendingFailure_.reset();
        throw;
    }
    if (Cancelled || aborted) {
        rollBack();
        raisePendingFailure();
        return;
    }

    // Sources of moved files go once the new archive is in place.
    for (int i = 0; i < items.GetCount(); ++i) {
        const TDirItem &item = *items.GetItemPtr(i);
        if (!item.Modified || item.Operation != poMove || item.isFolder())
            continue;
        TKARAction action;
        do {
            action = fxaIgnore;
            if (QFile::remove(item.SourceFileName) || !QFileInfo::exists(item.SourceFileName))
                break;
            action = DoOnProcessFileFailure(item.SourceFileName, poMove,
                                            EKARException(27, {item.SourceFileName}, Name));
        } while (action == fxaRetry);
        if (action == fxaAbort)
            break;
    }
    DoOnOverallProgress(100, firstOp, ppEnd);
    raisePendingFailure();
}

// Puts the written archive in place of the old one and makes it the stream
// the object reads from.
void TBaseArchiver::finishCommit(QIODevice *dest, ReplaceFile *saveFile, qint64 cut) {
    TKARDirManager &dm = *dirManager_;
    if (saveFile) {
        if (!saveFile->sync())
            throw EKARException(46, {}, Name, saveFile->errorString()).WithCause(saveFile->errorString());
        if (BeforeReplace)
            BeforeReplace();
        if (!saveFile->commit())
            throw EKARException(46, {}, Name, saveFile->errorString()).WithCause(saveFile->errorString());
        if (!CommitTo.isEmpty())
            FileName = std::exchange(CommitTo, QString());
        else if (const auto *old = qobject_cast<QFileDevice *>(ownedStream_.get()))
            LateClose::CloseCopyOf(old->handle()); // the replaced file's blocks are freed off this thread
        auto file = std::make_unique<QFile>(FileName);
        if (!file->open((openMode_ & 3) == 0 ? QIODevice::ReadOnly : QIODevice::ReadWrite)) {
            // The new archive is in place but cannot be read back: close.
            releaseArchive();
            throw EFOpenError(FileName);
        }
        ownedStream_ = std::move(file);
        stream_ = ownedStream_.get();
    } else if (inMemory_) {
        auto *buffer = qobject_cast<QBuffer *>(dest);
        auto fresh = std::make_unique<QBuffer>();
        fresh->setData(buffer->data());
        fresh->open(QIODevice::ReadWrite);
        ownedStream_ = std::move(fresh);
        stream_ = ownedStream_.get();
    } else {
        // A caller's stream is brought in line from the cut on.
        if (!stream_->seek(cut))
            throw EKARException(46, Name);
        if (!KARCopyRange(dest, cut, stream_, dest->size() - cut))
            throw EKARException(46, Name);
        if (stream_->size() > dest->size() && !KARTruncate(stream_, dest->size()))
            throw EKARException(46, Name);
    }
    dm.Stream = stream_;
}

bool TBaseArchiver::WriteNewEntry(int index, QIODevice *dest, TKARAction &action) {
    SetCompMethod();
    TDirItem &item = *dirManager_->Items.GetItemPtr(index);
    const bool fromFile = item.Operation == poAdd || item.Operation == poMove;
    const QString progressName = fromFile ? item.SourceFileName : item.Name;
    DoOnFileProgress(progressName, 0, item.Operation, ppStart);
    if (Cancelled)
        return false;

    // The commit writes at the end of the new archive and leaves its
    // position there after every entry.
    assert(dest->pos() == dest->size());
    const qint64 entryStart = dest->pos();
    QIODevice *source = nullptr;
    std::unique_ptr<QIODevice> file;
    qint64 sourcePos = 0;
    auto release = [&]() {
        if (file)
            file->close();
        else if (source && item.SourceStream && !item.OwnsSourceStream)
            source->seek(sourcePos);
    };
    try {
        if (!item.Password.isEmpty())
            throw EKARException(8, {}, Name,
                                QStringLiteral("\"%1\": enciphered entries cannot be written").arg(item.Name));
        if (item.SourceStream) {
            source = item.SourceStream.get();
            sourcePos = source->pos();
        } else if (!item.isFolder()) {
            file = openSourceFile(item.SourceFileName, item.SourceFileSize);
            if (!file)
                throw EKARException(33, {item.SourceFileName}, Name);
            source = file.get();
        }
        if (source && item.CompressionMode != 0 && !ZipSignatures && !StoredSignatures.isEmpty()) {
            const QByteArray head = KARReadAt(source, item.SourceStream ? item.SourceStreamStart : 0, 64);
            for (const QByteArray &signature : StoredSignatures)
                if (!signature.isEmpty() && head.startsWith(signature)) {
                    item.CompressionMode = 0;
                    item.CentralDir.Method = compressionMethod_ == MethodStored || compressionMethod_ == MethodDeflate
                                                 ? MethodStored
                                                 : MethodBlocksStored;
                    break;
                }
        }
        item.UseZip64 = false;
        item.setLocalHeaderOffset(static_cast<quint64>(entryStart), Zip64Mode == zmAlways);
        const qint64 sourceSize =
            source ? qMax<qint64>(0, source->size() - (item.SourceStream ? item.SourceStreamStart : 0)) : 0;
        const bool bigSource = static_cast<quint64>(sourceSize) >= Marker32 || Zip64Mode == zmAlways;
        if (bigSource)
            item.UseZip64 = true;

        TKARZipFileHeader header;
        header.Signature = usesOwnSignatures() ? OwnLocalSignature : StdLocalSignature;
        const quint16 version = versionWord(item.UseZip64);
        header.VersionNeeded = version;
        item.CentralDir.VersionMadeBy = item.CentralDir.VersionNeeded = version;
        header.Flags = 0;
        header.Method = item.CentralDir.Method;
        header.Time = item.CentralDir.Time;
        header.Date = item.CentralDir.Date;
        header.Crc32 = item.CentralDir.Crc32;
        header.CompressedSize = 0;
        header.UncompressedSize = source ? (bigSource ? Marker32 : static_cast<quint32>(sourceSize)) : 0;
        const QByteArray name = item.nameBytes();
        header.NameLength = static_cast<quint16>(qMin<qsizetype>(name.size(), 0xFFFF));
        header.ExtraLength = 0;
        if (item.UseZip64 && Zip64Mode == zmDisabled)
            throw EKARException(43, {item.SourceFileName}, Name);
        if (header.UncompressedSize == Marker32)
            header.ExtraLength = 20;
        // The local record: header, name and extra field (the Zip64 sizes,
        // known once the data is written).
        auto record = [&]() {
            QByteArray bytes = header.toBytes() + name.left(header.NameLength);
            if (header.ExtraLength == 20) {
                putU16(bytes, 0x0001);
                putU16(bytes, 16);
                putU64(bytes, static_cast<quint64>(sourceSize));
                putU64(bytes, item.compressedSize());
            }
            return bytes;
        };
        auto finishHeader = [&]() {
            header.Crc32 = item.CentralDir.Crc32;
            header.CompressedSize =
                item.CentralDir.CompressedSize == Marker32 || Zip64Mode == zmAlways ? Marker32
                                                                                     : item.CentralDir.CompressedSize;
        };

        if (!source) {
            KARWriteAll(dest, record());
            item.CentralDir.Crc32 = 0;
            item.CentralDir.CompressedSize = 0;
            item.CentralDir.UncompressedSize = 0;
        } else if (sourceSize <= SmallEntrySource) {
            // A small entry is put together in memory and written in one
            // call, its header already final.
            QBuffer data;
            data.open(QIODevice::ReadWrite);
            if (!InternalCompressFile(source, &data, item)) {
                release();
                return false;
            }
            finishHeader();
            KARWriteAll(dest, record() + data.data());
        } else {
            KARWriteAll(dest, record());
            if (!InternalCompressFile(source, dest, item)) {
                release();
                KARTruncate(dest, entryStart);
                return false;
            }
            finishHeader();
            const qint64 end = dest->pos();
            if (!dest->seek(entryStart))
                throw EKARException(46, Name);
            KARWriteAll(dest, record());
            if (!dest->seek(end))
                throw EKARException(46, Name);
        }
        if (Cancelled) {
            release();
            KARTruncate(dest, entryStart);
            return false;
        }
        release();
        if (item.OwnsSourceStream)
            item.SourceStream.reset();
        DoOnFileProgress(progressName, 100, item.Operation, ppEnd);
        return true;
    } catch (const EKARException &e) {
        release();
        KARTruncate(dest, entryStart);
        dest->seek(entryStart);
        const QString failedName = item.Operation == poUpdate ? item.Name : item.SourceFileName;
        action = DoOnProcessFileFailure(failedName, item.Operation, e);
        return false;
    } catch (...) {
        release();
        KARTruncate(dest, entryStart);
        throw;
    }
}

// Where the old local record of a saved entry lies in source: its start,
// the end of its header and name, and the bytes behind those (extra field,
// data and a data descriptor). The local record's own name and extra
// lengths count, which may differ from the central ones in archives of
// other writers.
TBaseArchiver::OldRecord TBaseArchiver::oldRecordOf(const Origin &old, KARWindow &source) const {
    const qint64 fileSize = source.Size();
    OldRecord record;
    record.start = static_cast<qint64>(old.offset);
    ByteReader rawReader = source.At(record.start, TKARZipFileHeader::Size);
    record.local = TKARZipFileHeader::fromBytes(rawReader);
    if (!rawReader.ok())
        throw EKARException(48, Name);
    const quint64 compressed = old.compressed;
    record.nameEnd = record.start + TKARZipFileHeader::Size + record.local.NameLength;
    record.tail = record.local.ExtraLength + static_cast<qint64>(compressed);
    record.dataStart = record.nameEnd + record.local.ExtraLength;
    record.dataLength = static_cast<qint64>(compressed);
    const qint64 dataEnd = record.nameEnd + record.tail;
    if (compressed > static_cast<quint64>(fileSize) || dataEnd > fileSize)
        throw EKARException(48, Name);
    if (record.local.Flags & 0x0008) {
        ByteReader sigReader = source.At(dataEnd, 4);
        qint64 descriptor = 12;
        if (sigReader.u32() == DataDescriptorSignature && sigReader.ok())
            descriptor = old.zip64 ? 24 : 16;
        if (dataEnd + descriptor <= fileSize)
            record.tail += descriptor;
    }
    return record;
}

TBaseArchiver::OldRecord TBaseArchiver::takeOldEntry(int index, KARWindow &headers) {
    TDirItem &item = *dirManager_->Items.GetItemPtr(index);
    const int j = item.OriginIndex;
    if (j < 0 || j >= int(origins_.size()))
        throw EKARException(7, Name);
    // The saved directory has an entry for every origin.
    if (item.Operation == poUpdate)
        dirManager_->Items.SetItem(index, *savedItems().GetItemPtr(j));
    return oldRecordOf(origins_[size_t(j)], headers);
}

void TBaseArchiver::copyChecked(QIODevice *source, qint64 from, QIODevice *dest, qint64 length,
                                const std::vector<StoredCheck> &checks) {
    if (checks.empty()) {
        if (!KARCopyRange(source, from, dest, length))
            throw EKARException(48, Name);
        return;
    }
    if (!source->seek(from))
        throw EKARException(48, Name);
    std::vector<KARRunningCrc> seen(checks.size());
    constexpr qint64 Piece = 1 << 20;
    QByteArray buf(qMin(length, Piece), Qt::Uninitialized);
    size_t next = 0;
    for (qint64 pos = from, end = from + length; pos < end;) {
        const qint64 n = qMin(end - pos, Piece);
        if (!KARReadExact(source, buf.data(), n))
            throw EKARException(48, Name);
        for (size_t k = next; k < checks.size() && checks[k].start < pos + n; ++k) {
            const qint64 lo = qMax(checks[k].start, pos), hi = qMin(checks[k].start + checks[k].length, pos + n);
            if (hi > lo)
                seen[k].add(buf.constData() + (lo - pos), hi - lo);
        }
        while (next < checks.size() && checks[next].start + checks[next].length <= pos + n)
            ++next;
        KARWriteAll(dest, buf.constData(), n);
        pos += n;
    }
    for (size_t k = 0; k < checks.size(); ++k)
        if (seen[k].crc != checks[k].expected || seen[k].length != static_cast<quint64>(checks[k].length))
            throw EKARException(8, {}, Name,
                                QStringLiteral("\"%1\": the stored data is not what was written").arg(checks[k].name))
                .WithAlteredEntry(checks[k].name);
}

void TBaseArchiver::CopyOldEntry(int index, QIODevice *source, KARWindow &headers, QIODevice *dest) {
    TDirItem &item = *dirManager_->Items.GetItemPtr(index);
    const std::optional<quint32> expected = item.StoredCrc;
    OldRecord record = takeOldEntry(index, headers);
    std::vector<StoredCheck> checks;
    if (expected)
        checks.push_back({record.dataStart, record.dataLength, *expected, item.Name});

    assert(dest->pos() == dest->size());
    const qint64 newOffset = dest->pos();
    item.setLocalHeaderOffset(static_cast<quint64>(newOffset), Zip64Mode == zmAlways);
    if (item.Modified && item.Operation == poRename) {
        const QByteArray name = item.nameBytes();
        record.local.NameLength = static_cast<quint16>(qMin<qsizetype>(name.size(), 0xFFFF));
        KARWriteAll(dest, record.local.toBytes());
        KARWriteAll(dest, name.left(record.local.NameLength));
        copyChecked(source, record.nameEnd, dest, record.tail, checks);
    } else {
        copyChecked(source, record.start, dest, record.nameEnd - record.start + record.tail, checks);
    }
}

void TBaseArchiver::CopyRun::Add(TBaseArchiver &archiver, int index, QIODevice *source, KARWindow &headers,
                                 QIODevice *dest) {
    const std::optional<quint32> expected = archiver.dirManager_->Items.GetItemPtr(index)->StoredCrc;
    const OldRecord record = archiver.takeOldEntry(index, headers);
    TDirItem &item = *archiver.dirManager_->Items.GetItemPtr(index);
    if (to != record.start)
        Flush(archiver, source, dest);
    if (from < 0) {
        assert(dest->pos() == dest->size());
        from = to = record.start;
        destStart = dest->pos();
    }
    item.setLocalHeaderOffset(static_cast<quint64>(destStart + (record.start - from)), archiver.Zip64Mode == zmAlways);
    to = record.nameEnd + record.tail;
    if (expected)
        checks.push_back({record.dataStart, record.dataLength, *expected, item.Name});
}

void TBaseArchiver::CopyRun::Flush(TBaseArchiver &archiver, QIODevice *source, QIODevice *dest) {
    if (from < 0)
        return;
    archiver.copyChecked(source, from, dest, to - from, checks);
    checks.clear();
    from = to = -1;
}
