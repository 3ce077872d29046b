#pragma once
// The archive object: opens, creates and closes one archive, keeps its
// directory in memory, runs the update transaction whose commit brings the
// file in line with the directory, and carries the entry operations (add,
// extract, delete, find ...). Every failure is an EKARException.
//
// Paths are handled as absolute paths built from BaseDir; the object never
// changes the process's current folder. A commit of a file archive writes the
// new archive beside the old one and renames it into place, so an
// interrupted commit leaves the old archive whole.

#include "EKARException.h"
#include "KARNames.h"
#include "KARTypes.h"
#include "TKARArchiveItem.h"
#include "TKARDirManager.h"
#include "TKAROptions.h"
#include "TKARPrompter.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KARWindow;
struct KARRunningCrc;
class ReplaceFile;

class TBaseArchiver {
public:
    explicit TBaseArchiver(QObject *owner = nullptr);
    virtual ~TBaseArchiver();
    TBaseArchiver(const TBaseArchiver &) = delete;
    TBaseArchiver &operator=(const TBaseArchiver &) = delete;

    // Component name (prefixes error texts when set) and tag.
    QString Name;
    int Tag = 0;

    // Published properties.
    bool ExtractCorruptedFiles = false;
    TKARCompressionLevel CompressionLevel() const { return compressionLevel_; }
    void SetCompressionLevel(TKARCompressionLevel level);
    int CompressionMode() const { return compressionMode_; }
    void SetCompressionMode(int mode); // above 9: native 5, nothing changes
    QString CurrentVersion() const;
    QString Password;
    QString FileName;
    // When set, the next commit of a file archive writes the archive anew to
    // this file (in one step, as a commit replaces FileName) and leaves
    // FileName as it was; the object then holds the file written, and
    // FileName becomes its name.
    QString CommitTo;
    // Called when a commit of a file archive has written and synced the new
    // archive, last before it replaces the old one: an exception thrown
    // stops the commit, and the old archive stays.
    std::function<void()> BeforeReplace;
    QString BaseDir;
    QString TempDir;
    TKAROptions Options;
    QStringList FileMasks;
    QStringList ExclusionMasks;
    QStringList NoCompressionMasks;
    // Sources whose bytes begin with one of these are written stored, as
    // NoCompressionMasks leave them: their data is compressed already and
    // would not shrink.
    QList<QByteArray> StoredSignatures;
    // An update of a large directory copies it when it begins, for what a
    // cancel, a commit rolled back or an entry kept with its old data needs
    // of the directory as it was. Set, the update copies only where each
    // entry's data lies, and that rare need reads the directory again from
    // the archive, which holds it unchanged until the commit: only for a
    // directory as read from the archive, not changed since it was opened.
    // A directory that cannot be read again then closes the archive.
    bool ReadsDirectoryAgainOnRollback = false;
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool value);
    TKARCompressionAlgorithm CompressionAlgorithm = caZLIB;
    TKARCryptoAlgorithm CryptoAlgorithm = caRijndael_128;

    // Unpublished settings.
    bool ZipSignatures = false;
    bool AcceptMissingDirEnd = true;
    TZip64Mode Zip64Mode = zmAuto;
    quint16 CompressionMethod() const { return compressionMethod_; }

    // Events; when unset, the defaults apply (the prompter answers questions).
    std::function<void()> AfterOpen;
    std::function<void(int progress, TKARProcessOperation, TKARProgressPhase, bool &cancel)> OnOverallProgress;
    std::function<void(const QString &fileName, int progress, TKARProcessOperation, TKARProgressPhase,
                       bool &cancel)> OnFileProgress;
    std::function<void(const QString &sourceFileName, QString &destFileName, bool &confirm)> OnConfirmOverwrite;
    std::function<void(const QString &fileName, TKARProcessOperation, bool &confirm)> OnConfirmProcessFile;
    std::function<void(const QString &fileName, QString &newPassword, bool &skipFile)> OnPassword;
    std::function<void(const QString &fileName, TKARProcessOperation, int nativeError, int errorCode,
                       const QString &errorMessage, TKARAction &action)> OnProcessFileFailure;
    std::function<void(QString &fileName, quint32 &fileAttr, QString &comment)> OnStoreFile;
    std::function<void(QString &fileName, quint32 &fileAttr, const QString &comment)> OnExtractFile;
    // Who answers the failure, overwrite and password questions when no event
    // handler is set; null means TKARPrompter::Default().
    TKARPrompter *Prompter = nullptr;

    // Open and close.
    void OpenArchive(quint16 mode);
    void OpenArchive();
    void OpenArchive(QIODevice *stream, bool create);
    // Commits what is pending and closes. A failed commit or final write is
    // raised after the object has been closed; the file then holds the last
    // successful commit. Closing a closed object does nothing.
    void CloseArchive();
    bool Active() const { return active_; }
    void SetActive(bool value);
    quint16 OpenMode() const { return openMode_; }

    // Update transaction.
    void BeginUpdate();
    void EndUpdate();
    // Leaves the transaction without writing; the directory in memory goes
    // back to what the file holds.
    void CancelUpdate();
    bool GetInUpdate() const { return updateCount_ > 0; }
    int UpdateCount() const { return updateCount_; }

    int GetFileCount();
    qint64 GetArchiveSize() const;
    bool GetExists() const;
    bool GetEncrypted() const;
    QString GetFileComment() const;
    void SetFileComment(const QString &comment);
    // A new empty file named "FC..." in TempDir or the system's temporary folder.
    QString GetTempFileName() const;

    static void Lock();
    static void Unlock();
    void CheckInactive() const; // native 13 when no archive is open
    void CheckInUpdate() const; // native 26 inside a transaction

    // Entry operations.
    void AddFiles(const QString &mask, int attr, const QString &exclusion);
    void AddFiles();
    // Adds the files and folders at these paths (relative to BaseDir, or
    // absolute), each as the one entry its path names, as AddFiles adds what
    // it finds: no folder is listed, no mask or attribute applies. A path
    // that is a symbolic link or is not there is passed over.
    void AddPaths(const QStringList &paths);
    void MoveFiles(const QString &mask, int attr, const QString &exclusion);
    void MoveFiles();
    // Date: an invalid QDateTime means the current date and time.
    void AddFromStream(const QString &name, QIODevice *stream, qint64 position, qint64 size,
                       quint32 attr, const QDateTime &date = QDateTime());
    void AddFromBuffer(const QString &name, const char *buffer, qint64 size, quint32 attr,
                       const QDateTime &date = QDateTime());
    void AddFromString(const QString &name, const QByteArray &text, quint32 attr,
                       const QDateTime &date = QDateTime());
    void ExtractFiles(const QString &mask, int attr, const QString &exclusion);
    void ExtractFiles();
    // The entries at these places of the directory (DirManager()->Items),
    // extracted or deleted as ExtractFiles and DeleteFiles treat the entries
    // a mask selects, in one pass; native 3 for a place out of range.
    void ExtractEntries(const QList<int> &indexes);
    void DeleteEntries(const QList<int> &indexes);
    // Native 46, with nothing written, when the entries at these places
    // declare more than the base folder's file system has free: the check
    // ExtractEntries makes, for entries extracted in several passes.
    void CheckFreeSpace(const QList<int> &indexes);
    void ExtractToStream(const QString &name, QIODevice *stream);
    // The two reads into memory refuse an entry larger than
    // MaxInMemoryEntry before decoding anything (native 8, with the entry in
    // EKARException::OversizedEntry).
    void ExtractToBuffer(const QString &name, char *buffer, qint64 size);
    void ExtractToString(const QString &name, QByteArray &text);
    // The most an entry read into memory may hold, so that a small hostile
    // file cannot make the program take gigabytes. Whoever writes entries
    // that are read this way refuses larger ones; entries extracted to files
    // are not bound by it.
    static constexpr quint64 MaxInMemoryEntry = 64ull * 1024 * 1024;
    void DeleteFiles(const QString &mask, int attr, const QString &exclusion);
    void DeleteFiles();
    void TestFiles(const QString &mask, int attr, const QString &exclusion);
    void TestFiles();
    void UpdateFiles(const QString &mask, int attr, const QString &exclusion);
    void UpdateFiles();
    bool FindFirst(const QString &mask, TKARArchiveItem &item, int attr, const QString &exclusion);
    bool FindFirst(TKARArchiveItem &item);
    bool FindNext(TKARArchiveItem &item);
    void RenameFile(const QString &oldName, const QString &newName);
    void ChangeFilesAttr(const QString &mask, quint32 attr);
    void ChangeFilesIntAttr(const QString &mask, quint16 attr);
    void ChangeFilesComment(const QString &mask, const QString &comment);
    bool IsFilePasswordValid(const QString &name, const QString &password);
    // Decodes entry `index` into `stream` at its position; native 16 for a bad
    // index, native 8 when the entry fails its checks or cannot be read.
    bool ExtractItem(int index, QIODevice *stream);

    // Name and mask matching of the search machinery.
    bool IsInternalFileMatchMask(const QString &name, const QString &mask) const;
    bool IsExternalFileMatchMask(const QString &fileName, const QString &mask, bool isFolder) const;
    void GetFullMask(const QString &mask, const QString &folder, QString &fullMask, bool &isRelative) const;
    bool IsItemMatches(int index, const TKARArchiveItem &item) const;
    static bool CheckAttributesMatch(quint32 entryAttr, int searchAttr);

    // The directory of the open archive (null when closed).
    TKARDirManager *DirManager() const { return dirManager_.get(); }

    // Run state.
    bool Cancelled = false;
    int ProcessedCount = 0;
    int TaggedCount = 0;
    bool ReportProgress = false;
    bool SkipFile = false;

    // Brings the file in line with the directory when a transaction is open.
    void ForceUpdate();

    // For tests: how many searches through a directory (FindFirst, each
    // pass over the entries of an operation) and how many listings of a
    // folder on disk (the add walk) every archive object has made so far.
    static int DirectoryPassesForTests();
    static int FolderListingsForTests();

protected:
    virtual void SetCompMethod();
    quint16 compressionMethod_ = 0xFFFF;

    // Event raisers with their defaults.
    virtual void DoOnOverallProgress(int progress, TKARProcessOperation op, TKARProgressPhase phase);
    virtual void DoOnFileProgress(const QString &fileName, int progress, TKARProcessOperation op,
                                  TKARProgressPhase phase);
    virtual bool DoOnConfirmOverwrite(const QString &sourceFileName, QString &destFileName);
    virtual bool DoOnConfirmProcessFile(const QString &fileName, TKARProcessOperation op);
    virtual TKARAction DoOnProcessFileFailure(const QString &fileName, TKARProcessOperation op,
                                              const EKARException &e);
    virtual void DoOnStoreFile(QString &fileName, quint32 &fileAttr, QString &comment);
    virtual void DoOnExtractFile(QString &fileName, quint32 &fileAttr, const QString &comment);

private:
    // Codec (entry data).
    bool InternalCompressFile(QIODevice *source, QIODevice *dest, TDirItem &item);
    // Reads an entry's data into dest; true when it checks out. storedCrc
    // (when given) gets the CRC-32 of the stored data of an entry read whole.
    bool InternalDecompressFile(QIODevice *archive, QIODevice *dest, const TDirItem &item,
                                QString &refusal, std::optional<quint32> *storedCrc = nullptr);
    bool DecompressBlocks(QIODevice *archive, qint64 compressedSize, QIODevice *dest,
                          const TDirItem &item, quint32 &crc, quint64 &produced, QString &refusal,
                          KARRunningCrc &seen);
    bool InflateZipEntry(QIODevice *archive, qint64 compressedSize, QIODevice *dest,
                         const TDirItem &item, quint32 &crc, quint64 &produced, KARRunningCrc &seen);

    // Update writer.
    bool WriteNewEntry(int index, QIODevice *dest, TKARAction &action);
    void CopyOldEntry(int index, QIODevice *source, KARWindow &headers, QIODevice *dest);
    struct OldRecord {
        qint64 start = 0;   // the local header
        qint64 nameEnd = 0; // the end of header and name
        qint64 tail = 0;    // extra field, data and descriptor behind nameEnd
        qint64 dataStart = 0, dataLength = 0; // the stored data
        TKARZipFileHeader local;
    };
    // An unchanged entry's stored data, checked against its StoredCrc as it
    // is copied.
    struct StoredCheck {
        qint64 start = 0, length = 0; // in the source
        quint32 expected = 0;
        QString name;
    };
    // Copies as KARCopyRange does, checking each of checks (ordered, lying
    // within the range); raises when one does not check out.
    void copyChecked(QIODevice *source, qint64 from, QIODevice *dest, qint64 length,
                     const std::vector<StoredCheck> &checks);
    // Where an entry's data lay when the update began.
    struct Origin {
        quint64 offset = 0;
        quint64 compressed = 0;
        bool zip64 = false;
    };
    // Read through a window over the old archive, which holds its headers.
    OldRecord oldRecordOf(const Origin &old, KARWindow &headers) const;
    // The saved entry that entry index is taken over from (an updated entry
    // becomes it again), and where its old record lies.
    OldRecord takeOldEntry(int index, KARWindow &headers);
    // Unchanged entries whose old records lie one after another, copied
    // into the new archive as one piece when the run ends.
    struct CopyRun {
        qint64 from = -1, to = -1; // the old records, in the source
        qint64 destStart = 0;      // where they go
        std::vector<StoredCheck> checks;
        // Takes entry index over as it is: its place in the new archive is
        // set now, its bytes go with the run.
        void Add(TBaseArchiver &archiver, int index, QIODevice *source, KARWindow &headers, QIODevice *dest);
        void Flush(TBaseArchiver &archiver, QIODevice *source, QIODevice *dest);
    };
    void finishCommit(QIODevice *dest, ReplaceFile *saveFile, qint64 cut);
    qint64 localRecordEnd(const Origin &old) const;
    // The directory as the update began (read again when it was not copied).
    const TKARDirArray &savedItems();
    // Puts the directory back as the update began; closes the archive when
    // it cannot be read again.
    void restoreSavedItems();

    // Entry operations' building blocks. A file found on disk is looked at
    // once (DiskFile); what that look told travels with it as `known`.
    struct DiskFile;
    void InternalAddFiles(const QStringList &masks, const QStringList &exclusions, int attr, bool move);
    void walk(const QString &dir, const QString &base, const QString &mask, bool recurse, int attr,
              const QStringList &exclusions, bool move);
    void addFoundItem(const QString &path, bool isFolder, const QString &base,
                      const QStringList &exclusions, bool move, const DiskFile *known = nullptr);
    int AddFileInit(const QString &path, const QString &base, bool fromDisk, const DiskFile *known = nullptr);
    void FillDirItem(int index, const QString &path, const QString &base, bool fromDisk,
                     const DiskFile *known = nullptr);
    void TagFiles(const QString &mask, int attr, const QString &exclusion);
    void TagFiles();
    void TagEntries(const QList<int> &indexes);
    void ProcessTaggedFiles(TKARProcessOperation op);
    void processTagged(TKARProcessOperation op);
    void checkFreeSpace();
    bool mayOverwrite(const QString &source, const QString &dest, qint32 sourceStamp, qint32 destStamp);
    void ExtractTaggedFile(int index, const QString &name, const QString &dir);
    void UpdateTaggedFile(int index, const QString &name, const QString &dir);
    void TestTaggedFile(int index);
    void UpdateItem(int index, const QString &path, const QString &dir);
    void DeleteItem(int index);
    bool InternalFind(TKARArchiveItem &item);
    void addOneEntry(const QString &name, std::shared_ptr<QIODevice> source, bool owns, qint64 start,
                     quint32 attr, const QDateTime &date);
    void changeEntries(const QString &mask, int notFoundNative,
                       const std::function<void(TDirItem &)> &change, TKARProcessOperation op);

    static std::atomic<int> &directoryPasses();
    static std::atomic<int> &folderListings();

    void runInUpdate(const std::function<void()> &work);
    void releaseArchive();
    void checkWritable() const;
    void raisePendingFailure();
    TKARPrompter *prompter() const;
    QString resolvedBase() const;
    QString tempFileTemplate() const;
    bool usesOwnSignatures() const;
    TKARDirSettings dirSettings() const;
    quint16 versionWord(bool zip64) const;

    bool active_ = false;
    int updateCount_ = 0;
    quint16 openMode_ = 0;
    bool externalStream_ = false;
    bool inMemory_ = false;
    int compressionMode_ = 1;
    TKARCompressionLevel compressionLevel_ = clFastest;
    QIODevice *stream_ = nullptr;
    std::unique_ptr<QIODevice> ownedStream_;
    std::unique_ptr<TKARDirManager> dirManager_;
    std::optional<EKARException> pendingFailure_;
    bool committing_ = false; // writing entries in a commit
    // A created file archive whose commit failed: closing it writes no
    // empty archive over a file that was there.
    bool createFailed_ = false;
    QByteArray inBuffer_, outBuffer_;
    // Of the update under way: each entry's origin, by its OriginIndex, and
    // whether the directory's copy is in SavedItems.
    std::vector<Origin> origins_;
    bool savedTaken_ = false;
    // While tagged entries are extracted or tested: the archive's size,
    // taken once (-1 otherwise), the folders made on the way, and the
    // entries' times.
    qint64 readSize_ = -1;
    QSet<QString> madeFolders_;
    std::optional<KAR::DosTimes> readTimes_;
};
