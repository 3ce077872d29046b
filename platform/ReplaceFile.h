#pragma once
// A file written beside its target and put in the target's place only when
// committed, so that a failed, cancelled or killed write never leaves a
// part-written file where the target was.
//
// Where the file system allows it the file is created without a name
// (O_TMPFILE) and linked under a temporary name only at commit, just before
// the rename; elsewhere it carries the temporary name "<target>.~xxxxxxxx"
// (eight hex digits) from the start. The writer holds an flock on the file
// as long as it is open, so RemoveStale can tell files of killed writers
// from files that a live one still writes. A durable file (an archive) is
// synced to disk before it replaces the target, keeps the target's
// permissions and, for a link, replaces the file linked to; other files
// (extracted ones, which can always be extracted again) are not synced.

#include <QFile>
#include <QString>

class KARReplaceFile {
public:
    explicit KARReplaceFile(const QString &target, bool durable = false);
    ~KARReplaceFile(); // discards the file unless committed
    KARReplaceFile(const KARReplaceFile &) = delete;
    KARReplaceFile &operator=(const KARReplaceFile &) = delete;

    // Creates the file, readable and writable: a durable one with the
    // permissions of an existing target, else 0666 less the umask; false on
    // failure.
    bool open();
    QFile *device() { return &file_; }
    // Puts the written file in the target's place; false on failure, and
    // then the target is as it was.
    bool commit();
    void cancel();
    QString errorString() const { return error_; }
    // Whether the open file has no name yet.
    bool isUnnamed() const { return unnamed_; }

    // Removes temporary files of `target` that writers killed before their
    // commit left behind: only names of the pattern above, only files whose
    // lock can be taken. Returns how many were removed.
    static int RemoveStale(const QString &target);

private:
    bool openNamed(int mode);
    QString freshTempName() const;
    void fail(const QString &what);

    QString target_;
    bool durable_;
    QString temp_;
    QFile file_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool done_ = false;
    QString error_;
};
