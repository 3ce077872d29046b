#include "ProjectClaim.h"

#include "EProjectError.h"
#include "FileServices.h"
#include "MessageBoxFlags.h"
#include "ProjectLock.h"
#include "Utility.h"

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
    if (outcome == ProjectLock::Outcome::Held) {
        // A holder on this machine is alive (a gone one was taken over);
        // one elsewhere may be gone, and only the clerk can tell.
        const bool elsewhere = !holder.thisMachine;
        const QString who = ProjectLock::Describe(holder);
        const int answer = ShowChoiceBox(
            QStringLiteral("工程已经打开"), HeldFileQuestion(fileName, who, elsewhere), mkWarning,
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
    if (lock_ && lock_->Holds(path))
        return true;
    auto taken = std::make_unique<ProjectLock>();
    ProjectLock::Holder holder;
    switch (taken->Take(path, &holder)) {
    case ProjectLock::Outcome::Taken:
        *lock = std::move(taken);
        return true;
    case ProjectLock::Outcome::NotMade:
        return true;
    case ProjectLock::Outcome::Held:
        break;
    }
    ShowMessageBox(QStringLiteral("错误"),
                   QStringLiteral("文件“%1”已经在另一个运行中的程序中打开，不能保存到这个文件：\n%2\n\n请另存为其他文件。")
                       .arg(path, ProjectLock::Describe(holder)),
                   mkError, mbOK, ProjectLock::PathFor(path));
    return false;
}

void ProjectClaim::Adopt(std::unique_ptr<ProjectLock> lock) {
    if (lock)
        lock_ = std::move(lock);
}

bool ProjectClaim::Holds(const QString &path) const { return lock_ && lock_->Holds(path); }

void ProjectClaim::Release() { lock_.reset(); }

// --- Whether this session may write the file -----------------------------------------

bool ProjectClaim::MayWrite() const {
    return !file_().isEmpty() && !IsDamaged() && !IsReadOnly() && !IsChangedElsewhere();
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

void ProjectClaim::RecordLook() {
    lookedFile_ = file_();
    look_ = FileLook::At(lookedFile_);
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
    const std::optional<std::optional<FileLook>> agreed =
        replacing_ ? replacing_ : lookedFile_ == fileName && look_ ? std::optional(look_) : std::nullopt;
    if (agreed && FileLook::At(fileName) != *agreed)
        throw EProjectError(QStringLiteral("不能写入工程文件：%1").arg(fileName),
                            QStringLiteral("工程文件“%1”在保存的过程中被其他程序改变了，没有替换它。").arg(fileName));
    write();
    // Replaced, as the clerk agreed: no longer the damaged file.
    damagedFile_.clear();
    RecordLook();
}
