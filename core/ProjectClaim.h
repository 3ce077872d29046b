#pragma once
// The claim an open project has on its project file: the mark beside the
// file (ProjectLock), the file's look as this copy last read or wrote it,
// whether this session may write the file, and what the open left in it.
// Every road that writes the project file (save, 工程另存为, auto-save, the
// property writes, recovery, conversion) asks this object, so each rule on
// writing the file is kept here once.
//
// The session may not write the file while it was damaged when it opened
// (until the clerk agrees to replace it), is marked read-only, was opened
// read-only because another copy held it, has changed since this copy
// last read or wrote it, or its mark was lost (removed or taken by another
// copy) since this copy made it.

#include "FileLook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ProjectLock;

class ProjectClaim {
public:
    // file tells the project file the claim is on, as the project names it
    // now; empty while the project has no file of its own.
    explicit ProjectClaim(std::function<QString()> file);
    ~ProjectClaim();
    ProjectClaim(const ProjectClaim &) = delete;
    ProjectClaim &operator=(const ProjectClaim &) = delete;

    // --- The mark ---------------------------------------------------------------

    // Before the open reads the file: marks it this copy's, asking the
    // clerk when another copy holds it (只读打开, 解除锁定 for a holder
    // elsewhere, 取消); false when nothing is to be opened. A file marked
    // read-only, or a folder that takes no mark, opens unmarked.
    bool Hold();
    // Before a write to path, a file the clerk chose (另存为, conversion):
    // true with its mark in *lock (none when this copy holds it already,
    // the folder takes no mark, or the file is not there yet: a file never
    // written gets no mark); false, after a message naming the holder,
    // when another copy holds it.
    bool Claim(const QString &path, std::unique_ptr<ProjectLock> *lock);
    // The file is written and this copy's: its mark (from Claim) is kept,
    // or, for a file that was not there, taken now.
    void Adopt(std::unique_ptr<ProjectLock> lock);
    // True while this copy holds the mark of path.
    bool Holds(const QString &path) const;
    // Gives the mark up (a close, an open that did not complete).
    void Release();
    // Before a save: a mark lost since this copy made it is taken again
    // when no copy holds it now; when another does, the session is read-
    // only from then on (IsOpenedReadOnly, MarkTakenAway).
    void CheckMark();
    bool MarkTakenAway() const { return takenAway_; }

    // --- Whether this session may write the file ----------------------------------

    bool MayWrite() const;
    bool IsDamaged() const;
    bool IsReadOnly() const;
    bool IsOpenedReadOnly() const;
    bool IsChangedElsewhere() const;
    // The copy that held the file when it was opened read-only.
    QString Holder() const { return heldBy_; }

    // The file is as this copy read or wrote it now.
    void RecordLook();
    // The file this copy last read or wrote, while it still looks so and was
    // not damaged when opened: a base the working copy can be made from;
    // empty when there is none.
    QString FileAsLeft() const;
    // The path the file was last read or written under (empty before).
    QString LookedFile() const { return lookedFile_; }
    // What the file holds now is what the save running agrees to replace,
    // for as long as this lives.
    class Agreement {
    public:
        explicit Agreement(ProjectClaim &claim);
        ~Agreement();
        Agreement(const Agreement &) = delete;
        Agreement &operator=(const Agreement &) = delete;

    private:
        ProjectClaim &claim_;
    };
    // Writes the project file by calling write, provided the file still
    // looks as agreed (without an agreement: as this copy last read or
    // wrote it) and this session may write it; the look written is this
    // copy's from then on. Raises EProjectError, the file as it was, when
    // it may not.
    void Replace(const std::function<void()> &write);
    // Within write: raises that EProjectError when the file no longer looks
    // as agreed, for a writer to call last before it replaces the file.
    void CheckUnchanged() const;

    // --- What the open found ------------------------------------------------------

    // The file opened through the archive's recovery scan (damaged).
    void SetDamaged(const QString &path) { damagedFile_ = path; }
    bool WasDamaged() const { return !damagedFile_.isEmpty(); }
    // The entries the open left out; the saves keep them as they are.
    void SetLeftOut(const QStringList &names) { leftOut_ = names; }
    QStringList LeftOut() const { return leftOut_; }

    // The questions put to the clerk.
    static QString HeldFileQuestion(const QString &path, const QString &holder, bool elsewhere);
    static QString ChangedFileQuestion(const QString &path);
    static QString DamagedMarkQuestion(const QString &path, const QString &mark, const QString &damage);

private:
    bool MarkLost() const;
    // The session is read-only: holder holds the file now.
    void HeldBy(const QString &file, const QString &holder);
    // Takes the mark of path in place of the one held: kept when taken, none
    // where the folder takes none, and the session read-only (HeldBy) when
    // another copy holds it.
    void TakeMark(const QString &path);

    std::function<QString()> file_;
    // The mark on the file while this copy may write it.
    std::unique_ptr<ProjectLock> lock_;
    // The file opened read-only because another copy held it, and who.
    QString heldFile_;
    QString heldBy_;
    bool takenAway_ = false;
    // A file claimed before it was there: marked once written.
    QString unmarked_;
    // The file as this copy last read or wrote it (lookedFile_ is the path
    // it was looked at under), and the look a save running now agreed to
    // replace.
    QString lookedFile_;
    std::optional<FileLook> look_;
    std::optional<std::optional<FileLook>> replacing_;
    // The look the file must still have while Replace writes it.
    std::optional<std::optional<FileLook>> writing_;
    QString damagedFile_;
    QStringList leftOut_;
};
