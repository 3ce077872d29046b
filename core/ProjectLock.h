#pragma once
// The mark a running copy leaves beside a project file it has open for
// writing: the hidden file ".~<file name>.lock" in the folder the file
// really lives in (links followed), so every copy that reaches that folder,
// on this machine or another, finds it. It is a MarkFile record (process,
// program, machine name and identity, boot) and lines of ours: "user=" and
// "since=" (UTC, ISO 8601), that name the holder to the clerk, and "token="
// that tells this mark from any other made since.
//
// A mark whose holder is gone from this machine (its process ended, the
// machine restarted since, or it names this very process without being one
// it holds) is stale and taken over by the next taker. A mark naming
// another machine cannot be shown stale from here; TakeOver removes it when
// the clerk vouches that its copy is gone. Marks are removed only as they
// were seen, one remover at a time, so of several takers exactly one wins,
// and a copy never removes a mark that is not its own.
//
// On this machine the project file itself is locked (flock) while its mark
// is held, so a second name of the same file (a hard link) finds it held.
//
// A folder that takes no new file (read-only, or a name too long for the
// mark) gives no mark: NotMade.

#include "MarkFile.h"

#include <QDateTime>
#include <QString>

class ProjectLock {
public:
    // Who holds a mark, as far as it says.
    struct Holder {
        QString user;       // empty when the mark does not say
        QString host;       // machine name
        qint64 pid = 0;
        QDateTime since;    // invalid when unknown
        bool thisMachine = false;
        bool thisProcess = false; // a project open in this very copy
        // Not empty: the mark is no mark a copy writes (what it is, such
        // as "一个文件夹", or that its content cannot be read).
        QString damage;
    };
    enum class Outcome { Taken, Held, NotMade };

    ProjectLock();
    // Releases the mark when held.
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    // The mark's path for a project file (which may not exist yet).
    static QString PathFor(const QString &projectFile);

    // Takes the mark of projectFile, taking over a stale one. Held: a live
    // copy (this process included) holds it, or it is damaged, and *holder
    // says who or what.
    Outcome Take(const QString &projectFile, Holder *holder = nullptr);
    // Whether Take would find the mark held, without making one.
    Outcome Probe(const QString &projectFile, Holder *holder = nullptr);
    // Removes the mark the last Take found held, as it was then (the clerk
    // says its holder is gone), then takes it. Held when another copy holds
    // it now, or it could not be removed (holder->damage says why).
    Outcome TakeOver(const QString &projectFile, Holder *holder = nullptr);
    // Removes the mark when it is still this object's.
    void Release();

    // True while the mark of projectFile is this object's, as made.
    bool Holds(const QString &projectFile) const;
    // True when this object made a mark that is no longer there as made
    // (removed or replaced by another copy).
    bool Lost() const;
    // The path of the mark this object made; empty when none.
    QString MarkPath() const { return path_; }
    // The project file was replaced (a save): its lock moves to the file
    // now at that name.
    void FileReplaced(const QString &projectFile);

    // The holder named by the mark at path; false when it cannot be read.
    static bool ReadHolder(const QString &lockPath, Holder *holder);
    // The holder for the clerk: lines "用户：…", "电脑：…" and "打开时间：…".
    static QString Describe(const Holder &holder);

private:
    // What Take found at the mark's path: Taken (nothing, or a stale mark
    // removed), or Held with *holder.
    Outcome Judge(const QString &path, const MarkFile::Seen &seen, Holder *holder);
    bool LockFile(const QString &projectFile, Holder *holder);
    // replaced: the file was replaced since it was locked.
    void UnlockFile(bool replaced = false);

    QString path_;
    MarkFile::Seen mine_;
    MarkFile::Seen seen_; // the mark the last Take found held
    int fileFd_ = -1;
};
