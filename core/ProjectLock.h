#pragma once
// The mark a running copy leaves beside a project file it has open for
// writing: the hidden file ".~<file name>.lock" in the folder the file
// really lives in (links followed), so every copy that reaches that folder,
// on this machine or another, finds it. It holds what QLockFile writes
// (process id, program, machine name and identity, boot) and two lines of
// ours, "user=" and "since=" (UTC, ISO 8601), that name the holder to the
// clerk.
//
// A mark whose holder is gone from this machine (its process ended, or the
// machine restarted since) is stale and taken over by the next taker. A
// mark of another machine cannot be shown stale from here; TakeOver removes
// it when the clerk vouches that its copy is gone, which fails while the
// holder still locks the file (on file systems that carry locks between
// machines).
//
// A folder that takes no new file (read-only, or a name too long for the
// mark) gives no mark: NotMade.

#include <QDateTime>
#include <QString>

#include <memory>

class QLockFile;

class ProjectLock {
public:
    // Who holds a mark, as far as it says.
    struct Holder {
        QString user;       // empty when the mark does not say
        QString host;       // machine name
        qint64 pid = 0;
        QDateTime since;    // invalid when unknown
        bool thisMachine = false;
    };
    enum class Outcome { Taken, Held, NotMade };

    ProjectLock();
    // Releases the mark (removes its file) when held.
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    // The mark's path for a project file (which may not exist yet).
    static QString PathFor(const QString &projectFile);

    // Takes the mark of projectFile, taking over a stale one. Held: a live
    // copy (this process included) holds it, and *holder says who.
    Outcome Take(const QString &projectFile, Holder *holder = nullptr);
    // Removes a mark whose holder the clerk says is gone, then takes it;
    // Held when its holder still locks it or another copy took it first.
    Outcome TakeOver(const QString &projectFile, Holder *holder = nullptr);
    void Release();

    // True while the mark of projectFile is held by this object.
    bool Holds(const QString &projectFile) const;

    // The holder named by the mark at path; false when it cannot be read.
    static bool ReadHolder(const QString &lockPath, Holder *holder);
    // The holder for the clerk: lines "用户：…", "电脑：…" and "打开时间：…".
    static QString Describe(const Holder &holder);

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
};
