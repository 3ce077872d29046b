#include "ProjectClaim.h"

#include "EProjectError.h"
#include "FileServices.h"
#include "MarkFile.h"
#include "MessageBoxFlags.h"
#include "ProjectLock.h"
#include "Utility.h"

#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

// The marker beside a project file while a copy replaces it: the check of
// the file's look and the replace are one step among copies. A copy that
// finds the marker waits for it to go; a marker whose copy is gone from
// this machine, or one of another machine older than any replace takes,
// is removed.
class ReplaceMarker {
public:
    static constexpr auto Wait = std::chrono::seconds(10);
    static constexpr qint64 ElsewhereStaleSeconds = 600;

    explicit ReplaceMarker(const QString &file) {
        QString path = ProjectLock::PathFor(file);
        path.chop(int(qstrlen(".lock")));
        path_ = path + QStringLiteral(".saving");
        const auto until = std::chrono::steady_clock::now() + Wait;
        for (;;) {
            const int error = MarkFile::Make(path_, MarkFile::OwnRecord({}), &made_);
            if (error == 0) {
                held_ = true;
                return;
            }
            // A folder that takes no marker takes no replace either: the
            // write says why.
            if (error != EEXIST)
                return;
            const MarkFile::Seen seen = MarkFile::Look(path_);
            if (!seen.exists)
                continue;
            if (stale(seen)) {
                MarkFile::RemoveIfSame(path_, seen);
                continue;
            }
            if (std::chrono::steady_clock::now() > until)
                throw EProjectError(QStringLiteral("不能写入工程文件：%1").arg(file),
                                    QStringLiteral("工程文件“%1”正由另一个程序保存，没有替换它。请稍后再保存。").arg(file));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~ReplaceMarker() {
        if (held_)
            MarkFile::RemoveIfSame(path_, made_);
    }
    ReplaceMarker(const ReplaceMarker &) = delete;
    ReplaceMarker &operator=(const ReplaceMarker &) = delete;

private:
    static bool stale(const MarkFile::Seen &seen) {
        switch (MarkFile::Judge(MarkFile::MakerOf(seen.bytes))) {
        case MarkFile::Liveness::Gone:
            return true;
        case MarkFile::Liveness::ThisProcess:
            return !MarkFile::MadeHere(seen);
        case MarkFile::Liveness::Live:
            return false;
        case MarkFile::Liveness::Elsewhere:
            break;
        }
        return qint64(::time(nullptr)) - qint64(seen.modified) > ElsewhereStaleSeconds;
    }

    QString path_;
    MarkFile::Seen made_;
    bool held_ = false;
};

} // namespace

ProjectClaim::ProjectClaim(std::function<QString()> file) : file_(std::move(file)) {}

ProjectClaim::~ProjectClaim() = default;

// --- The mark --------------------------------------------------------------------

QString ProjectClaim::HeldFileQuestion(const QString &path, const QString &holder, bool elsewhere) {
    QString text = QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开：\n%2\n\n"
                                  "可以只读打开这个工程（改动只能另存为其他文件），或者不打开。")
                       .arg(path, holder);
    if (elsewhere)
        text += QStringLiteral("\n如果确认那台电脑上的程序已经退出（例如那台电脑死机或断电），可以解除锁定，正常打开。");
    return text;
}

QString ProjectClaim::ChangedFileQuestion(const QString &path) {
    return QStringLiteral("工程文件“%1”在本工程打开或上次保存之后已被其他程序改变，可能是另一台电脑或另一个程序保存了它。"
                          "如果覆盖，那些改动将会丢失。\n\n"
                          "另存为：保存到其他文件，这个文件保持不变。\n覆盖：用本工程现在的内容替换这个文件。\n取消：不保存。")
        .arg(path);
}

bool ProjectClaim::Hold() {
    const QString fileName = file_();
    heldFile_.clear();
    heldBy_.clear();
    takenAway_ = false;
    // Marked already (by the conversion that made the file).
    if (lock_ && lock_->Holds(fileName))
        return true;
    // A file marked read-only is never written from here: its mark is left
    // to a copy that may write it.
    if (FileServices::IsReadOnlyFile(fileName)) {
        lock_.reset();
        return true;
    }
    auto lock = std::make_unique<ProjectLock>();
    ProjectLock::Holder holder;
    ProjectLock::Outcome outcome = lock->Take(fileName, &holder);
    if (outcome == ProjectLock::Outcome::Held && holder.thisProcess) {
        ShowMessageBox(QStringLiteral("提示"),
                       QStringLiteral("工程文件“%1”已经在本程序中打开（可能是通过另一个路径或链接）。").arg(fileName),
                       mkInformation, mbOK, ProjectLock::PathFor(fileName));
        return false;
    }
    if (outcome == ProjectLock::Outcome::Held) {
        // A holder on this machine is alive (a gone one was taken over);
        // one elsewhere, or a mark that is none, only the clerk can judge.
        const bool elsewhere = !holder.thisMachine;
        const QString who = ProjectLock::Describe(holder);
        const int answer = ShowChoiceBox(
            QStringLiteral("工程已经打开"),
            holder.damage.isEmpty() ? HeldFileQuestion(fileName, who, elsewhere)
                                    : DamagedMarkQuestion(fileName, ProjectLock::PathFor(fileName), holder.damage),
            mkWarning,
            elsewhere ? mbYes | mbNo | mbCancel : mbYes | mbCancel,
            elsewhere ? QStringList{QStringLiteral("只读打开(&R)"), QStringLiteral("解除锁定(&U)"), QStringLiteral("取消(&C)")}
                      : QStringList{QStringLiteral("只读打开(&R)"), QStringLiteral("取消(&C)")},
            ProjectLock::PathFor(fileName));
        if (answer == mrYes) {
            heldFile_ = fileName;
            heldBy_ = who;
            lock_.reset();
            return true;
        }
        if (answer != mrNo || !elsewhere)
            return false;
        outcome = lock->TakeOver(fileName, &holder);
        if (outcome == ProjectLock::Outcome::Held && !holder.damage.isEmpty()) {
            ShowMessageBox(QStringLiteral("错误"),
                           QStringLiteral("不能删除工程文件“%1”的锁定文件“%2”（它是%3）。请先删除它，再打开工程。")
                               .arg(fileName, ProjectLock::PathFor(fileName), holder.damage),
                           mkError, mbOK);
            return false;
        }
        if (outcome == ProjectLock::Outcome::Held) {
            ShowMessageBox(QStringLiteral("错误"),
                           QStringLiteral("不能解除工程文件“%1”的锁定，它仍在另一个运行中的程序中打开：\n%2")
                               .arg(fileName, ProjectLock::Describe(holder)),
                           mkError, mbOK, ProjectLock::PathFor(fileName));
            return false;
        }
    }
    // A folder that takes no mark (read-only) opens the file unmarked, as
    // before; a save there fails with its reason.
    if (outcome == ProjectLock::Outcome::Taken)
        lock_ = std::move(lock);
    else
        lock_.reset();
    return true;
}

bool ProjectClaim::Claim(const QString &path, std::unique_ptr<ProjectLock> *lock) {
    lock->reset();
    unmarked_.clear();
    if (lock_ && lock_->Holds(path))
        return true;
    auto taken = std::make_unique<ProjectLock>();
    ProjectLock::Holder holder;
    // A file not there yet is marked once it is written: a write cut short
    // leaves no mark beside nothing.
    const bool there = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (!there)
        unmarked_ = path;
    switch (there ? taken->Take(path, &holder) : taken->Probe(path, &holder)) {
    case ProjectLock::Outcome::Taken:
        if (there)
            *lock = std::move(taken);
        return true;
    case ProjectLock::Outcome::NotMade:
        return true;
    case ProjectLock::Outcome::Held:
        break;
    }
    unmarked_.clear();
    ShowMessageBox(QStringLiteral("错误"),
                   QStringLiteral("文件“%1”已经在另一个运行中的程序中打开，不能保存到这个文件：\n%2\n\n请另存为其他文件。")
                       .arg(path, ProjectLock::Describe(holder)),
                   mkError, mbOK, ProjectLock::PathFor(path));
    return false;
}

void ProjectClaim::Adopt(std::unique_ptr<ProjectLock> lock) {
    if (lock) {
        lock_ = std::move(lock);
        return;
    }
    const QString path = std::exchange(unmarked_, QString());
    if (path.isEmpty() || path != file_())
        return;
    // Held: opened by another copy the moment it was written.
    TakeMark(path);
}

void ProjectClaim::TakeMark(const QString &path) {
    lock_.reset(); // its lock on a file goes with it
    auto taken = std::make_unique<ProjectLock>();
    ProjectLock::Holder holder;
    switch (taken->Take(path, &holder)) {
    case ProjectLock::Outcome::Taken:
        lock_ = std::move(taken);
        break;
    case ProjectLock::Outcome::NotMade:
        break;
    case ProjectLock::Outcome::Held:
        HeldBy(path, ProjectLock::Describe(holder));
        break;
    }
}

bool ProjectClaim::Holds(const QString &path) const { return lock_ && lock_->Holds(path); }

void ProjectClaim::Release() { lock_.reset(); }

bool ProjectClaim::MarkLost() const {
    const QString fileName = file_();
    return !fileName.isEmpty() && lock_ && lock_->MarkPath() == ProjectLock::PathFor(fileName) && lock_->Lost();
}

void ProjectClaim::HeldBy(const QString &file, const QString &holder) {
    heldFile_ = file;
    heldBy_ = holder;
    takenAway_ = true;
}

void ProjectClaim::CheckMark() {
    if (!MarkLost())
        return;
    // Removed, and no copy holds it: this copy's again (a change made
    // meanwhile still shows in the file's look); else read-only from now on.
    TakeMark(file_());
}

QString ProjectClaim::DamagedMarkQuestion(const QString &path, const QString &mark, const QString &damage) {
    return QStringLiteral("工程文件“%1”的锁定文件“%2”已损坏（它是%3，不是程序留下的锁定），不能确定是否有另一个程序打开了这个工程。\n\n"
                          "可以只读打开这个工程（改动只能另存为其他文件），或者不打开。\n"
                          "如果确认没有其他程序打开这个工程，可以解除锁定（删除这个锁定文件），正常打开。")
        .arg(path, mark, damage);
}

// --- Whether this session may write the file -----------------------------------------

bool ProjectClaim::MayWrite() const {
    return !file_().isEmpty() && !IsDamaged() && !IsReadOnly() && !IsChangedElsewhere() && !MarkLost();
}

bool ProjectClaim::IsDamaged() const {
    const QString fileName = file_();
    return !fileName.isEmpty() && !damagedFile_.isEmpty() && IsSameFile(fileName, damagedFile_);
}

bool ProjectClaim::IsReadOnly() const {
    const QString fileName = file_();
    return !fileName.isEmpty() && (IsOpenedReadOnly() || FileServices::IsReadOnlyFile(fileName));
}

bool ProjectClaim::IsOpenedReadOnly() const {
    const QString fileName = file_();
    return !fileName.isEmpty() && !heldFile_.isEmpty() && fileName == heldFile_;
}

bool ProjectClaim::IsChangedElsewhere() const {
    const QString fileName = file_();
    if (fileName.isEmpty() || lookedFile_ != fileName || !look_)
        return false;
    const std::optional<FileLook> now = FileLook::At(fileName);
    return now && *now != *look_;
}

QString ProjectClaim::FileAsLeft() const {
    if (lookedFile_.isEmpty() || !look_ || FileLook::At(lookedFile_) != look_ ||
        (!damagedFile_.isEmpty() && IsSameFile(lookedFile_, damagedFile_)))
        return QString();
    return lookedFile_;
}

void ProjectClaim::RecordLook() {
    lookedFile_ = file_();
    look_ = FileLook::At(lookedFile_);
}

void ProjectClaim::CheckUnchanged() const {
    const QString fileName = file_();
    if (writing_ && FileLook::At(fileName) != *writing_)
        throw EProjectError(QStringLiteral("不能写入工程文件：%1").arg(fileName),
                            QStringLiteral("工程文件“%1”在保存的过程中被其他程序改变了，没有替换它。").arg(fileName));
}

ProjectClaim::Agreement::Agreement(ProjectClaim &claim) : claim_(claim) {
    claim_.replacing_ = FileLook::At(claim_.file_());
}

ProjectClaim::Agreement::~Agreement() { claim_.replacing_.reset(); }

void ProjectClaim::Replace(const std::function<void()> &write) {
    const QString fileName = file_();
    // Marked read-only since the save began: it stays as it is.
    if (IsReadOnly())
        throw EProjectError(QStringLiteral("不能写入工程文件：%1").arg(fileName),
                            QStringLiteral("工程文件“%1”是只读文件。").arg(fileName));
    // Its mark taken away since (解除锁定 elsewhere): another copy may be
    // writing it.
    if (MarkLost()) {
        CheckMark();
        if (IsOpenedReadOnly())
            throw EProjectError(QStringLiteral("不能写入工程文件：%1").arg(fileName),
                                QStringLiteral("工程文件“%1”的锁定已被解除，现在在另一个运行中的程序中打开，没有替换它。")
                                    .arg(fileName));
    }
    const ReplaceMarker marker(fileName);
    writing_ = replacing_ ? replacing_ : lookedFile_ == fileName && look_ ? std::optional(look_) : std::nullopt;
    struct Done {
        std::optional<std::optional<FileLook>> &writing;
        ~Done() { writing.reset(); }
    } done{writing_};
    CheckUnchanged();
    write();
    // Replaced, as the clerk agreed: no longer the damaged file.
    damagedFile_.clear();
    RecordLook();
    if (lock_)
        lock_->FileReplaced(fileName);
}
