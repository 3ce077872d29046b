#pragma once
// The one way a file the program keeps is written: the new content goes to
// a file beside the target, every write is checked, and the file takes the
// target's place only when it is complete. A failed, cancelled or killed
// write never leaves a part-written file where the target was, and every
// failure is reported with a reason a clerk can read ("磁盘空间不足，不能写入
// “/home/x/工程.kpj”。"), never as success.
//
// Where the file system allows it the file is created without a name
// (O_TMPFILE), so that a killed writer leaves nothing, and at commit it is
// linked under the target's name when there is no target yet, else under a
// temporary name just before the rename; elsewhere it carries the temporary
// name from the start. The temporary name is the hidden name beside the
// target that every file the program writes or sets aside next to another
// has (NameBeside). The writer holds an flock on a file with a temporary
// name until the file has its final name, so RemoveStale can tell files of
// killed writers from files that a live one still writes.
//
// A durable file (anything of the clerk's) is synced to disk before it
// replaces the target, its size is checked against what was written, and the
// folder is synced after the rename; it keeps the permissions of the target
// and, for a link, replaces the file linked to, except in the program's
// temporary folder (TempFolder: the working folders of open projects), where
// nothing is the clerk's to link: there a link is replaced itself and what
// it points to is left alone. A copy (an extracted file, a record made again
// at every start) is neither synced nor given the target's permissions, and
// replaces a link itself.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class ReplaceFile {
public:
    enum Mode { Durable, Unsynced };

    explicit ReplaceFile(const QString &target, Mode mode = Durable);
    ~ReplaceFile(); // discards the file unless committed
    ReplaceFile(const ReplaceFile &) = delete;
    ReplaceFile &operator=(const ReplaceFile &) = delete;

    // Before open: the new file gets these permissions whatever the target
    // had (a secret: 0600).
    void SetPermissions(int permissions) { permissions_ = permissions; }
    // Before commit: an existing target is never replaced; commit then fails.
    void SetNoReplace(bool value) { noReplace_ = value; }

    // Creates the file, readable and writable; false on failure.
    bool open();
    // The open file. Every write to it goes straight to the disk and is
    // checked; after a failed write every later one fails too, until the
    // file is cut back (resize) to before the failure.
    QFile *device();
    // The open file as a write-only device, for a file written once from
    // start to end: the same checked writes without a QFile. Either this or
    // device(), not both (null then).
    QIODevice *output();
    // Writes all of bytes; false on failure.
    bool write(const QByteArray &bytes);
    // For a writer that opens the file by its name (a library): a path under
    // which the open file can be opened and written (writable until
    // takeWritten, whatever permissions it is to have); empty when none is
    // open. Such writes are not checked here: the caller checks what the
    // file holds and then hands its size to takeWritten.
    QString pathForWriter();
    // Before commit: takes what another writer left in the file as its
    // content, which must be size bytes; false (the reason in errorString)
    // when the file holds another amount.
    bool takeWritten(qint64 size);
    // Before commit: the file's modification time, and its write
    // permissions taken off. False on failure.
    bool setModificationTime(const QDateTime &time);
    bool setReadOnly();
    // Before commit, for a writer that checks something last before the
    // target is replaced: what commit does first (the file flushed, synced
    // when durable, and its size checked). False on failure; commit then
    // fails too.
    bool sync();
    // Puts the written file in the target's place; false on failure, and
    // then the target is as it was.
    bool commit();
    void cancel();
    // Why open, a write or commit failed, in Chinese with the target's path.
    QString errorString() const { return error_; }
    // The error number of that failure (ENOSPC ...), 0 when none.
    int error() const { return errno_; }
    // Whether the open file has no name yet.
    bool isUnnamed() const { return unnamed_; }
    QString target() const { return target_; }

    // A fresh hidden name beside target, ".<name>.~xxxxxxxx" (eight hex
    // digits), that nothing has yet: where a file is written before it takes
    // the target's place, or where a file is set aside while others move.
    // Empty when none can be had (the name is too long for the file system,
    // the folder cannot be searched, every name drawn is taken ...), with
    // the error number in *error (FailureText words it).
    static QString NameBeside(const QString &target, int *error = nullptr);
    // How many characters that name has more than the target's: "." before
    // it, ".~" and the eight digits after it.
    static constexpr int NameBesideExtra = 11;
    // Removes the hidden files beside `target` that writers which died left
    // behind: only names NameBeside gives (and the "<name>.~xxxxxxxx" of
    // earlier versions), only plain files whose flock can be taken. A live
    // writer holds that lock until its file has its final name; a maker
    // that keeps such a file longer without the lock (a copy set aside in a
    // project's working folder, which only its running copy uses) keeps it
    // beside a file that is never swept. Returns how many were removed.
    static int RemoveStale(const QString &target);

    // Makes the renames in folder durable; false when the folder cannot be
    // synced.
    static bool SyncFolder(const QString &folder);

    // The whole file at once: false with the reason in *error.
    [[nodiscard]] static bool Write(const QString &path, const QByteArray &bytes, QString *error = nullptr, Mode mode = Durable);
    // A copy of source in place of target: false with the reason in *error.
    // With noReplace an existing target is kept and the copy fails.
    // beforeReplace is called once the copy is written and synced, last
    // before it replaces target; an exception it throws leaves target as it
    // was.
    [[nodiscard]] static bool Copy(const QString &source, const QString &target, QString *error = nullptr, Mode mode = Durable,
                                   bool noReplace = false, const std::function<void()> &beforeReplace = {});

    // "磁盘空间不足，不能写入“path”。" and the like for an error number.
    static QString FailureText(const QString &path, int errorNumber);
    // The failure of a device that open() gave, empty for any other device
    // or one without a failure.
    static QString DeviceFailure(const QIODevice *device);

    // For tests: from now on all writes through this class of files in
    // folder (and below it; every folder when empty) together find only
    // `bytes` bytes of free space; a write past them writes what fits and
    // fails with ENOSPC, as on a full disk. A negative value ends it.
    static void SetSpaceForTests(qint64 bytes, const QString &folder = QString());

private:
    class Device;
    class Output;
    qint64 writeAt(const char *data, qint64 length, qint64 start);
    void truncated(qint64 size);
    void closeFile();
    bool openNamed(int mode);
    bool publish();
    QString freshTempName() const;
    static QString hiddenName(const QString &target);
    static bool FollowsLink(const QString &path);
    void fail(int errorNumber);

    QString target_;
    QByteArray encodedTarget_; // as the system takes it, from open() on
    Mode mode_;
    int permissions_ = -1;
    int fileMode_ = -1; // the permissions the file is given, -1: the usual ones
    bool noReplace_ = false;
    QString temp_;
    std::unique_ptr<Device> file_;
    std::unique_ptr<Output> output_;
    int fd_ = -1;
    // How large the file must be (the end of the furthest write, or the
    // size it was cut to since), and where a write failed (-1: none).
    qint64 end_ = 0;
    qint64 failedAt_ = -1;
    bool unnamed_ = false;
    bool done_ = false;
    int synced_ = 0; // 1 synced, -1 failed
    QString error_;
    int errno_ = 0;
};
