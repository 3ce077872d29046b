/*
 * Opens, closes and keeps the transaction state of one archive. Each open builds a TKARDirManager
 * over stream_, which may be a file, a caller's stream or a QBuffer. Creating a file archive only
 * probes FileName and builds the archive in a QBuffer, so an existing file stays as it was until a
 * commit. CloseArchive commits through ForceUpdate and may write an empty directory. The nesting
 * BeginUpdate/EndUpdate/CancelUpdate counter records where each entry lay so the directory can be
 * put back. The event raisers give handlers backslash paths, fall back to the prompter, and keep
 * failures that were not retried in pendingFailure_, which runInUpdate raises after the commit.
 */
#include "BaseArchiver.h"

#include "EFileStreamError.h"
#include "KARCodec.h"
#include "KARNames.h"
#include "ReplaceFile.h"
#include "KARStreamIO.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <mutex>

using namespace KAR;

namespace {

// One recursive mutex for the whole process, behind Lock and Unlock. Every archiver object shares
// it, and a thread that holds it can lock it again.
std::recursive_mutex &archiverLock() {
    static std::recursive_mutex m;
    return m;
}

// Bits 0 and 1 of the open mode choose the access: both clear gives read-only, any other value
// gives read-write. checkWritable makes the same test.
QIODevice::OpenMode accessFor(quint16 mode) {
    return (mode & 3) == 0 ? QIODevice::ReadOnly : QIODevice::ReadWrite;
}

} // namespace

TBaseArchiver::TBaseArchiver(QObject *) {
    // The mode is derived from the level. SetCompMethod is virtual, but a call made in the
    // constructor runs only this class's version.
    SetCompressionLevel(clFastest);
    SetCompMethod();
}

TBaseArchiver::~TBaseArchiver() {
    try {
        // CloseArchive releases everything before it rethrows, so catching its exception here
        // still leaves no stream open.
        CloseArchive();
    } catch (...) {
        // Destruction never raises; the file keeps its last successful commit.
    }
}

void TBaseArchiver::SetCompMethod() {
    // Every change of level or mode sets the method back to this value; a subclass can override
    // the method.
    compressionMethod_ = 0xFFFF;
}

void TBaseArchiver::SetCompressionLevel(TKARCompressionLevel level) {
    compressionLevel_ = level;
    compressionMode_ = LevelToMode(level);
    SetCompMethod();
}

void TBaseArchiver::SetCompressionMode(int mode) {
    // Negative values are refused as well, and the throw comes before any field changes, so level
    // and mode stay in step.
    if (mode < 0 || mode > 9)
        throw EKARException(5, Name);
    compressionMode_ = mode;
    // The level is mapped back from the mode, so CompressionLevel() agrees with the mode just set.
    compressionLevel_ = ModeToLevel(mode);
    SetCompMethod();
}

QString TBaseArchiver::CurrentVersion() const {
    return QStringLiteral("2.59 ");
}

TKARPrompter *TBaseArchiver::prompter() const {
    return Prompter ? Prompter : TKARPrompter::Default();
}

QString TBaseArchiver::resolvedBase() const {
    return ResolveBaseDir(BaseDir);
}

bool TBaseArchiver::usesOwnSignatures() const {
    // While open, the directory manager decides from what it read; otherwise the ZipSignatures
    // setting decides, and false means own signatures.
    return dirManager_ ? dirManager_->UsesOwnSignatures() : !ZipSignatures;
}

TKARDirSettings TBaseArchiver::dirSettings() const {
    TKARDirSettings s;
    s.ZipSignatures = ZipSignatures;
    s.OEMFileNames = Options.OEMFileNames;
    s.AcceptMissingDirEnd = AcceptMissingDirEnd;
    s.Zip64Mode = Zip64Mode;
    return s;
}

// Precedence: own signatures first (Zip64 or not), then standard Zip64, then the OEM or ANSI word
// for plain standard entries.
quint16 TBaseArchiver::versionWord(bool zip64) const {
    if (usesOwnSignatures())
        return zip64 ? VersionOwnZip64 : VersionOwn;
    if (zip64)
        return VersionStdZip64;
    return Options.OEMFileNames ? VersionStdOem : VersionStdAnsi;
}

void TBaseArchiver::CheckInactive() const {
    if (!active_)
        throw EKARException(13, Name);
}

void TBaseArchiver::CheckInUpdate() const {
    if (updateCount_ > 0)
        throw EKARException(26, Name);
}

// Writable means opened with access bits set, or output that does not go back to the read-only
// file: an external stream, a memory buffer or a CommitTo target.
void TBaseArchiver::checkWritable() const {
    // An archive opened for reading can be written to another file.
    if ((openMode_ & 3) == 0 && !externalStream_ && !inMemory_ && CommitTo.isEmpty())
        throw EKARException(32, Name);
}

// Function-local atomics, so every archiver object and every thread adds to the same counter.
std::atomic<int> &TBaseArchiver::directoryPasses() {
    static std::atomic<int> passes{0};
    return passes;
}

std::atomic<int> &TBaseArchiver::folderListings() {
    static std::atomic<int> listings{0};
    return listings;
}

int TBaseArchiver::DirectoryPassesForTests() { return directoryPasses().load(); }

int TBaseArchiver::FolderListingsForTests() { return folderListings().load(); }

// Each Lock needs one Unlock on the same thread, because the mutex is recursive.
void TBaseArchiver::Lock() {
    archiverLock().lock();
}

void TBaseArchiver::Unlock() {
    archiverLock().unlock();
}

void TBaseArchiver::OpenArchive(quint16 mode) {
    // These checks run before CloseArchive, so a bad request leaves the archive that is open now
    // untouched.
    if (!inMemory_ && ExtractFileName(FileName).isEmpty())
        throw EKARException(10, Name);
    if (mode != fmCreate && !inMemory_ && !QFileInfo(FileName).isFile())
        throw EKARException(12, {FileName}, Name);
    // An in-memory archive always starts empty: it can only be created, not reopened from
    // FileName.
    if (inMemory_ && mode != fmCreate)
        throw EKARException(28, {FileName}, Name);
    CloseArchive();
    externalStream_ = false;
    openMode_ = mode;
    pendingFailure_.reset();
    // Cleared on each open, so a new create has no failed commit on record.
    createFailed_ = false;

    if (mode == fmCreate || inMemory_) {
        // Nothing is written yet: a file archive is written at its first
        // commit (or as an empty archive at close), so an existing file stays
        // whole until then. The file must be creatable now; the check leaves
        // nothing behind, so a commit that fails leaves no empty file.
        if (!inMemory_) {
            bool creatable = false;
            // ExistingOnly opens the file without truncating it, so the probe tests write access
            // without changing its bytes.
            if (QFileInfo::exists(FileName)) {
                QFile probe(FileName);
                creatable = probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
            } else {
                // A ReplaceFile that is opened but never committed tests whether the file can be
                // created in that folder.
                ReplaceFile probe(FileName);
                creatable = probe.open();
            }
            if (!creatable)
                throw EFCreateError(FileName);
        }
        // ownedStream_ keeps the buffer alive, and stream_ is the raw pointer the other methods
        // use, so the two are always set together.
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        stream_ = buffer.get();
        ownedStream_ = std::move(buffer);
        // The flags follow the call made with an external stream: the first says the archive is
        // being created, the second says the stream is external.
        dirManager_ = std::make_unique<TKARDirManager>(stream_, true, false, dirSettings());
    } else {
        auto file = std::make_unique<QFile>(FileName);
        // accessFor takes read-only or read-write from the mode bits; a read-only open later fails
        // checkWritable unless the output goes elsewhere.
        if (!file->open(accessFor(mode)))
            throw EFOpenError(FileName);
        stream_ = file.get();
        ownedStream_ = std::move(file);
        dirManager_ = std::make_unique<TKARDirManager>(stream_, false, false, dirSettings());
        try {
            // With AcceptMissingDirEnd false, a file with no central directory end is refused
            // before LoadDir reads it.
            if (!AcceptMissingDirEnd && !dirManager_->FindAnyCentralDirEnd())
                throw EKARException(48, Name);
            dirManager_->LoadDir();
        } catch (...) {
            // Drops the half-built state, closing the file and keeping active_ false, before the
            // exception goes on.
            releaseArchive();
            throw;
        }
    }
    // Set last, so any throw above leaves the object inactive.
    active_ = true;
    if (AfterOpen)
        AfterOpen();
}

// Picks the mode from the file. Missing gives create; present and writable gives
// fmShareDenyWriteRW; present but not writable gives fmShareDenyNoneRO. The probe is closed before
// the real open.
void TBaseArchiver::OpenArchive() {
    if (!inMemory_ && ExtractFileName(FileName).isEmpty())
        throw EKARException(9, Name);
    quint16 mode = fmCreate;
    if (!inMemory_ && QFileInfo(FileName).isFile()) {
        QFile probe(FileName);
        if (probe.open(QIODevice::ReadWrite)) {
            probe.close();
            mode = fmShareDenyWriteRW;
        } else {
            mode = fmShareDenyNoneRO;
        }
    }
    OpenArchive(mode);
}

// The caller owns the stream: ownedStream_ stays empty, so releaseArchive only drops the pointer.
void TBaseArchiver::OpenArchive(QIODevice *stream, bool create) {
    if (!stream)
        throw EKARException(6, Name);
    CloseArchive();
    // A stream that is not open yet is opened read-write; one already open is used in whatever
    // mode it has.
    if (!stream->isOpen() && !stream->open(QIODevice::ReadWrite))
        throw EFOpenError(QStringLiteral("stream"));
    externalStream_ = true;
    openMode_ = create ? fmCreate : fmOpenReadWrite;
    pendingFailure_.reset();
    stream_ = stream;
    dirManager_ = std::make_unique<TKARDirManager>(stream_, create, true, dirSettings());
    try {
        if (create) {
            // Creating on a stream empties it first and writes an empty directory at once, unlike
            // creating a file, which writes later.
            if (!KARTruncate(stream_, 0))
                throw EKARException(46, Name);
            dirManager_->SaveDir(stream_);
        } else {
            if (!AcceptMissingDirEnd && !dirManager_->FindAnyCentralDirEnd())
                throw EKARException(48, Name);
            dirManager_->LoadDir();
        }
    } catch (...) {
        releaseArchive();
        throw;
    }
    active_ = true;
    if (AfterOpen)
        AfterOpen();
}

void TBaseArchiver::SetActive(bool value) {
    // Does nothing when already in the requested state, so a repeated SetActive(true) never
    // reopens.
    if (value == active_)
        return;
    if (value)
        OpenArchive();
    else
        CloseArchive();
}

// The directory manager is freed before the owned stream it reads from, and stream_ is nulled. An
// external stream is left for its owner.
void TBaseArchiver::releaseArchive() {
    active_ = false;
    updateCount_ = 0;
    dirManager_.reset();
    stream_ = nullptr;
    ownedStream_.reset();
    externalStream_ = false;
}

void TBaseArchiver::CloseArchive() {
    // Closing an inactive object still clears what is left over, such as after a failed open.
    if (!active_) {
        releaseArchive();
        return;
    }
    std::optional<EKARException> failure;
    try {
        // Any open transaction is committed first; if that throws, the empty-archive write is
        // skipped and the failure is kept until after the release.
        ForceUpdate();
        // A created archive to which nothing was added becomes a valid empty one.
        if (stream_->size() == 0 && !createFailed_) {
            // An external or in-memory archive gets the empty directory in its own stream. A file
            // archive writes it through ReplaceFile, so FileName changes only on a successful
            // commit.
            if (externalStream_ || inMemory_) {
                dirManager_->SaveDir(stream_);
            } else {
                ReplaceFile out(FileName);
                if (!out.open())
                    throw EKARException(19, {FileName}, Name, out.errorString()).WithCause(out.errorString());
                dirManager_->SaveDir(out.device());
                if (!out.commit())
                    throw EKARException(46, {}, Name, out.errorString()).WithCause(out.errorString());
            }
        }
    } catch (const EKARException &e) {
        failure = e;
    } catch (const std::exception &e) {
        // Other standard exceptions are wrapped, so the caller sees an EKARException.
        failure = EKARException(46, {}, Name, QString::fromUtf8(e.what()));
    }
    // The release comes before the rethrow, so the object is closed even when this call throws.
    releaseArchive();
    pendingFailure_.reset();
    if (failure)
        throw *failure;
}

void TBaseArchiver::BeginUpdate() {
    // Only the outermost BeginUpdate takes the snapshot; nested calls only raise the count. For
    // Begin, Begin, End, End, there is one snapshot, and the second End commits.
    if (updateCount_ <= 0) {
        // Opens the archive on demand, which may create it, before the write check.
        if (!active_)
            SetActive(true);
        checkWritable();
        TKARDirArray &items = dirManager_->Items;
        origins_.clear();
        origins_.reserve(size_t(items.GetCount()));
        for (int i = 0; i < items.GetCount(); ++i) {
            TDirItem &item = *items.GetItemPtr(i);
            item.Modified = false;
            item.OriginIndex = i;
            // origins_ is indexed by OriginIndex. savedItems later compares these offsets, sizes
            // and Zip64 flags with a directory read again.
            origins_.push_back({item.localHeaderOffset(), item.compressedSize(), item.UseZip64});
        }
        // With ReadsDirectoryAgainOnRollback set, no copy is made and SavedItems is cleared;
        // savedItems reads the directory back only when it is needed.
        savedTaken_ = !ReadsDirectoryAgainOnRollback;
        if (savedTaken_)
            dirManager_->SavedItems.Assign(items);
        else
            dirManager_->SavedItems.Clear();
        // Clears a negative count, so the increment below starts the transaction at exactly 1.
        updateCount_ = 0;
    }
    ++updateCount_;
}

void TBaseArchiver::EndUpdate() {
    if (updateCount_ <= 0)
        return;
    // Only the outermost EndUpdate commits, through ForceUpdate; inner ones only decrement.
    if (updateCount_ == 1)
        ForceUpdate();
    else
        --updateCount_;
}

void TBaseArchiver::CancelUpdate() {
    // Restores only when a transaction is open and a directory exists; the count is zeroed either
    // way.
    if (updateCount_ > 0 && dirManager_)
        restoreSavedItems();
    updateCount_ = 0;
}

const TKARDirArray &TBaseArchiver::savedItems() {
    TKARDirArray &saved = dirManager_->SavedItems;
    // Builds the saved directory only on first need, by reading the archive again with a second
    // manager over the same stream.
    if (!savedTaken_) {
        TKARDirManager again(stream_, false, externalStream_, dirSettings());
        again.LoadDir();
        // Only the directory the update began with will do: not one that a
        // change from outside left, nor one a recovery scan put together.
        if (again.Items.GetCount() != int(origins_.size()))
            throw EKARException(48, Name);
        // Every entry read again must match its origin in offset, compressed size and Zip64 flag;
        // one difference refuses the whole read.
        for (int i = 0; i < again.Items.GetCount(); ++i) {
            TDirItem &item = *again.Items.GetItemPtr(i);
            const Origin &origin = origins_[size_t(i)];
            if (item.localHeaderOffset() != origin.offset || item.compressedSize() != origin.compressed ||
                item.UseZip64 != origin.zip64)
                throw EKARException(48, Name);
            item.OriginIndex = i;
        }
        // Marked as taken, so later calls in this update return the same entries without reading
        // again.
        saved = std::move(again.Items);
        savedTaken_ = true;
    }
    return saved;
}

void TBaseArchiver::restoreSavedItems() {
    try {
        // Copies the saved entries back into Items. If savedItems throws, including on a
        // mismatched read, the archive is closed instead.
        dirManager_->Items.Assign(savedItems());
    } catch (const std::exception &) {
        // Nothing in memory is the directory as it was: the next use opens
        // the archive anew.
        releaseArchive();
    }
}

// Runs a changing operation inside an update transaction: committed when
// work returns, cancelled when it throws. A failure that was passed over on
// the way is raised once the commit is done.
void TBaseArchiver::runInUpdate(const std::function<void()> &work) {
    // Clears failures kept from earlier operations, so only this run's failures are raised.
    pendingFailure_.reset();
    BeginUpdate();
    try {
        work();
        EndUpdate();
    } catch (...) {
        CancelUpdate();
        // A failure that threw through work wins; kept failures are dropped so they are not raised
        // later.
        pendingFailure_.reset();
        throw;
    }
    // Raised after EndUpdate, so the entries that did succeed are committed before the caller
    // learns of the skipped one.
    raisePendingFailure();
}

void TBaseArchiver::raisePendingFailure() {
    if (pendingFailure_) {
        // Copied out and cleared before the throw, so a second call raises nothing.
        const EKARException e = *pendingFailure_;
        pendingFailure_.reset();
        throw e;
    }
}

// Lists every entry with recursion forced on, counts the folders and subtracts them;
// Options.Recurse is restored on return and on throw. For example, 10 entries with 3 folders gives
// 7.
int TBaseArchiver::GetFileCount() {
    CheckInactive();
    const bool recurse = Options.Recurse;
    Options.Recurse = true;
    int folders = 0;
    TKARArchiveItem item;
    try {
        bool found = FindFirst(QStringLiteral("*.*"), item, faDirectory, QString());
        while (found) {
            if (item.Attributes & faDirectory)
                ++folders;
            found = FindNext(item);
        }
    } catch (...) {
        Options.Recurse = recurse;
        throw;
    }
    Options.Recurse = recurse;
    return dirManager_->Items.GetCount() - folders;
}

qint64 TBaseArchiver::GetArchiveSize() const {
    CheckInactive();
    return stream_->size();
}

bool TBaseArchiver::GetExists() const {
    // Looks only at FileName on disk, whether or not an archive is open or held in memory.
    return QFileInfo(FileName).isFile();
}

bool TBaseArchiver::GetEncrypted() const {
    // Open with entries: true when any entry has bit 0 of its central-directory flags set. Closed
    // or empty: true when a password is set.
    if (active_ && dirManager_->Items.GetCount() > 0) {
        for (int i = 0; i < dirManager_->Items.GetCount(); ++i)
            if (dirManager_->Items.GetItemPtr(i)->CentralDir.Flags & 0x0001)
                return true;
        return false;
    }
    return !Password.isEmpty();
}

QString TBaseArchiver::GetFileComment() const {
    return active_ ? DecodeEntryText(dirManager_->ArchiveComment, 0) : QString();
}

void TBaseArchiver::SetFileComment(const QString &comment) {
    CheckInactive();
    // Its own Begin/End pair commits the change at once, or at the outer EndUpdate when a
    // transaction is already open.
    BeginUpdate();
    // Cut to 0xFFFF, the most the 16-bit comment length of the ZIP end record can hold.
    dirManager_->ArchiveComment = EncodeEntryName(comment, 0).left(0xFFFF);
    EndUpdate();
}

// Temporary files go to TempDir, else to the system's temporary folder.
QString TBaseArchiver::tempFileTemplate() const {
    // QTemporaryFile replaces the XXXXXX with unique characters.
    return QDir(TempDir.isEmpty() ? QDir::tempPath() : TempDir).filePath(QStringLiteral("FCXXXXXX"));
}

QString TBaseArchiver::GetTempFileName() const {
    QTemporaryFile f(tempFileTemplate());
    // The file stays after f is destroyed; the caller owns it and must delete it.
    f.setAutoRemove(false);
    if (!f.open())
        throw EKARException(19, {TempDir.isEmpty() ? QDir::tempPath() : TempDir}, Name);
    return f.fileName();
}

void TBaseArchiver::SetInMemory(bool value) {
    if (value == inMemory_)
        return;
    if (!active_) {
        inMemory_ = value;
        return;
    }
    if (value) {
        // Switching on commits and closes the open archive, then starts an empty in-memory one;
        // its entries are not carried over.
        CloseArchive();
        inMemory_ = true;
        OpenArchive(fmCreate);
        return;
    }
    if (ExtractFileName(FileName).isEmpty())
        throw EKARException(29, Name);
    // Switching off commits pending work, copies the whole buffer to FileName in one replace, and
    // reopens that file read-write.
    ForceUpdate();
    // An empty buffer gets its directory first, so the file written is a valid archive.
    if (stream_->size() == 0)
        dirManager_->SaveDir(stream_);
    ReplaceFile out(FileName);
    if (!out.open())
        throw EKARException(19, {FileName}, Name, out.errorString()).WithCause(out.errorString());
    if (!KARCopyRange(stream_, 0, out.device(), stream_->size()) || !out.commit())
        throw EKARException(46, {}, Name, out.errorString()).WithCause(out.errorString());
    // The buffer is dropped only after the replace succeeds; a throw above leaves the in-memory
    // archive open.
    releaseArchive();
    inMemory_ = false;
    OpenArchive(fmOpenReadWrite);
}

// Events and their defaults.

void TBaseArchiver::DoOnOverallProgress(int progress, TKARProcessOperation op, TKARProgressPhase phase) {
    bool cancel = false;
    // A handler sets cancel to ask for a stop, and that is turned into Cancelled.
    if (OnOverallProgress)
        OnOverallProgress(progress, op, phase, cancel);
    if (cancel)
        Cancelled = true;
}

void TBaseArchiver::DoOnFileProgress(const QString &fileName, int progress, TKARProcessOperation op,
                                     TKARProgressPhase phase) {
    bool cancel = false;
    if (OnFileProgress)
        OnFileProgress(QString(fileName).replace(QLatin1Char('/'), QLatin1Char('\\')), progress, op,
                       phase, cancel);
    if (cancel)
        Cancelled = true;
}

bool TBaseArchiver::DoOnConfirmOverwrite(const QString &sourceFileName, QString &destFileName) {
    bool confirm = true;
    // A handler's answer is final, and the prompter is not asked.
    if (OnConfirmOverwrite) {
        OnConfirmOverwrite(sourceFileName, destFileName, confirm);
        return confirm;
    }
    switch (prompter()->ConfirmOverwrite(TKARPrompter::OverwriteText(destFileName, sourceFileName))) {
    case TKARPrompter::owYes: return true;
    case TKARPrompter::owNo: return false;
    // The to-all answers change Options.OverwriteMode, so that setting stays for the files that
    // follow.
    case TKARPrompter::owYesToAll: Options.OverwriteMode = omAlways; return true;
    case TKARPrompter::owNoToAll: Options.OverwriteMode = omNever; return false;
    }
    return false;
}

bool TBaseArchiver::DoOnConfirmProcessFile(const QString &fileName, TKARProcessOperation op) {
    bool confirm = true;
    if (OnConfirmProcessFile)
        OnConfirmProcessFile(fileName, op, confirm);
    return confirm;
}

// A failure answered with anything but Retry is kept for the operation to
// raise when it ends, unless the caller's own handler took the answer: an
// entry that was dropped or skipped is never reported as success.
TKARAction TBaseArchiver::DoOnProcessFileFailure(const QString &fileName, TKARProcessOperation op,
                                                 const EKARException &e) {
    TKARAction action = fxaIgnore;
    // With a handler set, its action is returned as it is, and nothing is kept in pendingFailure_.
    if (OnProcessFileFailure) {
        OnProcessFileFailure(fileName, op, e.NativeError(), e.ErrorCode(), e.Message(), action);
        return action;
    }
    const QString name = QString(fileName).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // During a commit the prompter is asked about the archive as a whole (FileName); otherwise it
    // is asked about the single file.
    action = committing_ ? prompter()->CommitFailure(FileName, name, op, e)
                         : prompter()->FileFailure(name, op, e.Message(), false);
    // Only the first failure kept is stored; later ones are passed over.
    if (action != fxaRetry && !pendingFailure_)
        pendingFailure_ = e;
    return action;
}

void TBaseArchiver::DoOnStoreFile(QString &fileName, quint32 &fileAttr, QString &comment) {
    if (!OnStoreFile)
        return;
    // The handler sees backslashes and may rename; its result is turned back to forward slashes
    // for the directory.
    fileName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    OnStoreFile(fileName, fileAttr, comment);
    fileName.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void TBaseArchiver::DoOnExtractFile(QString &fileName, quint32 &fileAttr, const QString &comment) {
    // Converted even with no handler set, so the caller always gets backslashes back.
    fileName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (OnExtractFile)
        OnExtractFile(fileName, fileAttr, comment);
}
