#pragma once
// Small files that say "this copy is at work here" beside a project file:
// the project's mark and the marker of a replace under way. Every copy
// that reaches the folder, on this machine or another, sees them, so they
// rely on what network shares keep: a name made only when it does not
// exist (O_EXCL, or a link of a whole file), never on locks.
//
// A record names its maker: process id, program, machine name, machine
// identity and boot, one per line (the first five lines, as QLockFile
// writes them), then lines of the caller's own.
//
// Nothing here blocks on what it finds at a name: a pipe, a folder or a
// link is looked at, never opened for reading.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace MarkFile {

// What is at a name, as one look saw it.
struct Seen {
    bool exists = false;
    bool regular = false; // a plain file (not followed through a link)
    dev_t device = 0;
    ino_t inode = 0;
    time_t modified = 0;
    QByteArray bytes;     // a plain file's first 4 KiB
    // What it is when it is no plain file, for the clerk ("一个文件夹").
    QString kind;
    bool same(const Seen &other) const {
        return exists == other.exists && device == other.device && inode == other.inode && bytes == other.bytes;
    }
};

// Looks at path without following a last link or opening anything but a
// plain file (without waiting).
Seen Look(const QString &path);

// Makes path holding bytes, whole or not at all, only when nothing is
// there. 0 when made (*made is its look), else the errno (EEXIST: something
// is there).
int Make(const QString &path, const QByteArray &bytes, Seen *made);

// Removes path when it is still what seen saw (a folder only when empty),
// one remover at a time among copies. True when it is gone. A mark this
// process made is no longer its own afterwards, whatever came of it.
bool RemoveIfSame(const QString &path, const Seen &seen);

// True when this process made the mark seen and has not removed it.
bool MadeHere(const Seen &seen);

// This process's record, followed by extra (lines ending in '\n').
QByteArray OwnRecord(const QByteArray &extra);

// Who made a record, as far as it says; pid 0 when it is no record.
struct Maker {
    qint64 pid = 0;
    QByteArray program, host, hostId, boot;
};
Maker MakerOf(const QByteArray &bytes);

enum class Liveness {
    Live,        // a running copy on this machine
    Gone,        // its copy ended here, or this machine started since
    Elsewhere,   // another machine's: cannot be told from here
    ThisProcess, // this very process
};
// Judged by this machine: a record naming another machine's name is that
// machine's, whatever identity it gives (machines made from one image
// share it).
Liveness Judge(const Maker &maker);

} // namespace MarkFile
