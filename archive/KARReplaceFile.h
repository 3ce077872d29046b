#pragma once
// A file written beside its target under a temporary name and renamed over
// the target only when committed, so that a failed or cancelled write never
// leaves a part-written file in the target's place. Unlike a save that must
// survive a crash, it does not force the data to disk: extracted files can
// always be extracted again.

#include <QFile>
#include <QString>

class KARReplaceFile {
public:
    explicit KARReplaceFile(const QString &target);
    ~KARReplaceFile(); // removes the temporary file unless committed
    KARReplaceFile(const KARReplaceFile &) = delete;
    KARReplaceFile &operator=(const KARReplaceFile &) = delete;

    // Creates the temporary file (mode 0666 less the umask); false on failure.
    bool open();
    QFile *device() { return &file_; }
    // Closes the temporary file and renames it over the target.
    bool commit();
    void cancel();
    QString errorString() const { return error_; }

private:
    QString target_;
    QString temp_;
    QFile file_;
    bool done_ = false;
    QString error_;
};
