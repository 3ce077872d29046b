#pragma once
// What a project's working copy holds of the files of its working folder:
// for each entry, how the file looked (device, inode, size, modification and
// change times) when the entry took its bytes from it, or gave them to it.
// A save takes an entry over as it is, without reading or compressing its
// file again, only while the file still looks that way and the entry is
// still the one recorded.
//
// A look is trusted only when the file's modification time lay clearly
// before the moment it was taken (by more than the coarsest step of file
// times, FAT's two seconds): a file written again within the same step of
// the clock would keep its times, so a look taken within that step is
// never trusted, and its file is compressed again at the next save.

#include <QHash>
#include <QString>

#include <sys/stat.h>

struct TDirItem;

class ProjectFileStamps {
public:
    // How a file looked at one moment (from lstat).
    struct Look {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds since the epoch
        qint64 changed = 0;
    };
    static Look Of(const struct stat &st);
    // The present moment in the terms of file times (nanoseconds since the
    // epoch), to be taken before the looks it goes with.
    static qint64 Now();

    // The entry holds the bytes of the file that looked like `look` at
    // `takenAt` (a moment before the look was taken).
    void Record(const QString &name, const Look &look, qint64 takenAt, const TDirItem &entry);
    // True when the entry (found under name) still holds the bytes of the
    // file that now looks like `now`.
    bool Holds(const QString &name, const Look &now, const TDirItem &entry) const;
    void Forget(const QString &name) { stamps_.remove(name); }
    void Clear() { stamps_.clear(); }
    int Count() const { return int(stamps_.size()); }

    // For tests: files whose change time does not follow their writes (as
    // on FAT, where it is the time of creation) are played by ignoring it.
    static void IgnoreChangeTimeForTests(bool ignore);

    // The coarsest step of file times on the file systems a working folder
    // may live on.
    static constexpr qint64 TimeStep = 2'000'000'000;

private:
    struct Stamp {
        Look look;
        bool trusted = false;
        quint32 crc = 0;
        quint64 size = 0;
        quint64 compressed = 0;
    };
    QHash<QString, Stamp> stamps_;
};
