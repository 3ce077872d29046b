#pragma once
// What a project's working copy holds of the files of its working folder:
// for each entry, how the file looked (device, inode, size, modification and
// change times) when the entry took its bytes from it, or gave them to it.
// A save takes an entry over as it is, without reading or compressing its
// file again, only while the file still looks that way and the entry is
// still the one recorded.
//
// A look is trusted only when it was settled (FileLook): a look taken within
// the step of the clock of the file's last write is never trusted, and its
// file is compressed again at the next save.

#include "FileLook.h"

#include <QHash>
#include <QString>

struct TDirItem;

class ProjectFileStamps {
public:
    // The entry holds the bytes of the file that looked like `look` at
    // `takenAt` (a moment before the look was taken).
    void Record(const QString &name, const FileLook &look, qint64 takenAt, const TDirItem &entry);
    // True when the entry (found under name) still holds the bytes of the
    // file that now looks like `now`.
    bool Holds(const QString &name, const FileLook &now, const TDirItem &entry) const;
    void Forget(const QString &name) { stamps_.remove(name); }
    void Clear() { stamps_.clear(); }
    int Count() const { return int(stamps_.size()); }

    // For tests: files whose change time does not follow their writes (as
    // on FAT, where it is the time of creation) are played by ignoring it.
    static void IgnoreChangeTimeForTests(bool ignore);

private:
    struct Stamp {
        FileLook look;
        bool trusted = false;
        quint32 crc = 0;
        quint64 size = 0;
        quint64 compressed = 0;
    };
    QHash<QString, Stamp> stamps_;
};
