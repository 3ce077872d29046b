#include "TformRecoveryProject.h"

#include "CenterController.h"
#include "DialogButtons.h"
#include "FileServices.h"
#include "KArchiver.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "ProjectTarget.h"
#include "ProjectLock.h"
#include "RecoveryEntries.h"
#include "ReplaceFile.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cerrno>

namespace {

const QString Quote = QStringLiteral("\"");

} // namespace

TformRecoveryProject::TformRecoveryProject(QWidget *owner, TformMain *main) : QDialog(owner), main_(main) {
    setObjectName(QStringLiteral("formRecoveryProject"));
    setWindowTitle(QStringLiteral("待恢复的工程"));
    // The owner's window: it stays above the main window and below the
    // modal dialogs opened meanwhile, never above other programs.
    setModal(false);

    grpPrjectList = new QGroupBox(QStringLiteral("因为没有正常退出程序，下列的工程可能没有完整保存"), this);
    grpPrjectList->setObjectName(QStringLiteral("grpPrjectList"));
    strgridProjects = new QTableWidget(0, 3, grpPrjectList);
    strgridProjects->setObjectName(QStringLiteral("strgridProjects"));
    strgridProjects->setHorizontalHeaderLabels({QStringLiteral("工程名称"), QStringLiteral("创建（打开）时间"), QString()});
    strgridProjects->setColumnWidth(0, 280);
    strgridProjects->setColumnWidth(1, 125);
    strgridProjects->setColumnHidden(2, true);
    strgridProjects->verticalHeader()->hide();
    strgridProjects->verticalHeader()->setDefaultSectionSize(20);
    strgridProjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    strgridProjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    strgridProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strgridProjects->setMinimumSize(420, 180);
    auto *inner = new QVBoxLayout(grpPrjectList);
    inner->addWidget(strgridProjects);

    btnRemoveFromList = DialogButton(this, "btnRemoveFromList", QStringLiteral("删除(&D)"),
                                     &TformRecoveryProject::btnRemoveFromListClick);
    btnRemoveFromList->setEnabled(false);
    OKBtn = DialogButton(this, "OKBtn", QStringLiteral("恢复(&O)"), &TformRecoveryProject::OKBtnClick, EnterKey::Default);
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, &TformRecoveryProject::CancelBtnClick);
    auto *layout = new QVBoxLayout(this);
    // The size of what it shows: a window a person cannot resize gets no
    // resize handle from the window manager under its bottom edge.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(grpPrjectList, 1);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}, {btnRemoveFromList}));

    FillList();
}

void TformRecoveryProject::FillList() {
    const QList<RecoveryEntry> entries = RecoveryEntries::ReadLeftBehind();
    strgridProjects->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const RecoveryEntry &entry = entries.at(row);
        const QString name = entry.projectName.isEmpty() ? QStringLiteral(" ") : entry.projectName;
        const QString time = entry.time.isValid() ? entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : QStringLiteral("N/A");
        strgridProjects->setItem(row, 0, new QTableWidgetItem(name));
        strgridProjects->setItem(row, 1, new QTableWidgetItem(time));
        strgridProjects->setItem(row, 2, new QTableWidgetItem(entry.key));
    }
    if (!entries.isEmpty())
        strgridProjects->selectRow(0);
    UpdateButtons();
}

int TformRecoveryProject::EntryCount() const { return strgridProjects->rowCount(); }

QString TformRecoveryProject::EntryKey(int row) const {
    const QTableWidgetItem *item = strgridProjects->item(row, 2);
    return item ? item->text() : QString();
}

QList<int> TformRecoveryProject::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex &index : strgridProjects->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TformRecoveryProject::UpdateButtons() {
    btnRemoveFromList->setEnabled(strgridProjects->rowCount() > 0);
}

void TformRecoveryProject::DeleteGridRow(QTableWidget *grid, int row) {
    if (grid && row >= 0 && row < grid->rowCount())
        grid->removeRow(row);
}

void TformRecoveryProject::OKBtnClick() {
    const QList<int> rows = SelectedRows();
    if (rows.size() > 1) {
        ShowMessageBox(QString(), QStringLiteral("一次只能恢复一个工程。"), mkWarning, mbOK);
        return;
    }
    if (rows.isEmpty())
        return;
    Restore(rows.first());
}

// An entry naming a path that is not the program's: the path is left alone
// and the entry goes with a note.
QString TformRecoveryProject::ForeignPathNote(const QString &path, bool folder) {
    return folder ? QStringLiteral("工作文件夹“%1”不在程序的临时文件夹中，没有使用，也没有删除。").arg(path)
                  : QStringLiteral("备份文件“%1”不在程序的工作副本文件夹中，没有使用，也没有删除。").arg(path);
}

// An entry naming a path that a running copy holds (a project open now):
// the path is left alone, and the entry goes with a note.
QString TformRecoveryProject::LivePathNote(const QString &path, bool folder) {
    return folder ? QStringLiteral("工作文件夹“%1”属于正在运行的程序中打开的工程，没有使用，也没有删除。").arg(path)
                  : QStringLiteral("备份文件“%1”属于正在运行的程序中打开的工程，没有使用，也没有删除。").arg(path);
}

// A project of this run, or of another running copy, holds path (its file,
// working copy or working folder). This run's projects count even when
// their entry could not be registered.
bool TformRecoveryProject::IsHeld(const QString &path) const {
    if (path.isEmpty())
        return false;
    if (const CenterController *controller = main_ ? main_->centerController : nullptr) {
        if (controller->ProjectUsing(path))
            return true;
        for (const ProjectFile *project : controller->Projects())
            if (IsSameFile(path, project->workFolder))
                return true;
    }
    return RecoveryEntries::IsHeld(path);
}

QString TformRecoveryProject::ChooseTarget(QString proposed, const QString &refused) {
    return ProjectTarget::Ask(this, QString(), proposed, [this, &refused](const QString &path) {
        return IsHeld(path) || RecoveryEntries::IsOwnWorkingCopy(path) || IsSameFile(path, refused);
    });
}

bool TformRecoveryProject::Restore(int row) {
    const QString name = strgridProjects->item(row, 0)->text();
    RecoveryEntry entry;
    if (!RecoveryEntries::Find(EntryKey(row), entry))
        return false;
    const auto failed = [&](const QString &reason) {
        ShowMessageBox(QStringLiteral("警告"), QStringLiteral("恢复工程") + Quote + name + Quote + QStringLiteral("没有成功。"),
                       mkWarning, mbOK, QStringLiteral("错误原因：") + reason);
        return false;
    };
    const auto dropped = [&](const QString &note) {
        RecoveryEntries::Remove(entry.key);
        DeleteGridRow(strgridProjects, row);
        UpdateButtons();
        return failed(note + QStringLiteral("这个工程已从列表中删除。"));
    };
    // A running copy opened the project again meanwhile: its entry is no
    // longer one left behind.
    if (RecoveryEntries::IsLive(entry.key))
        return failed(QStringLiteral("这个工程已经在运行的程序中打开。"));
    if (!RecoveryEntries::IsOwnWorkingCopy(entry.tempFileName))
        return dropped(ForeignPathNote(entry.tempFileName, false));
    // The working copy of a project open now is that project's, whatever
    // entry names it.
    if (IsHeld(entry.tempFileName))
        return dropped(LivePathNote(entry.tempFileName, false));
    const bool foreignFolder = !entry.workFolder.isEmpty() && !RecoveryEntries::IsOwnWorkFolder(entry.workFolder);
    const bool liveFolder = !foreignFolder && IsHeld(entry.workFolder);

    // Never copy over a project that is open, nor over a file marked
    // read-only: that is never replaced, as a save never replaces it.
    QString target = entry.fileName;
    if (entry.readOnly && !target.isEmpty()) {
        // The session might not write that file (another copy held it):
        // its work goes only to another file.
        if (ShowMessageBox(QStringLiteral("警告"),
                           QStringLiteral("工程") + Quote + name + Quote +
                               QStringLiteral("当时是只读打开的（工程文件“%1”由另一个运行中的程序打开），不能恢复到这个文件。\n\n"
                                              "是否恢复到其他文件？")
                                   .arg(target),
                           mkWarning, mbYes | mbNo) != mrYes)
            return false;
        const QString held = target;
        target = ChooseTarget(target, held);
        if (target.isEmpty())
            return false;
    } else if (target.isEmpty() || !QFileInfo::exists(target)) {
        target = ChooseTarget(target);
        if (target.isEmpty())
            return false;
    } else if (IsHeld(target) || RecoveryEntries::IsOwnWorkingCopy(target)) {
        return failed(QStringLiteral("工程文件") + Quote + target + Quote + QStringLiteral("正在运行的程序中打开。"));
    } else if (FileServices::IsReadOnlyFile(target)) {
        if (ShowMessageBox(QStringLiteral("警告"),
                           QStringLiteral("工程文件“%1”是只读文件，不能恢复到这个文件。\n\n是否另存为其他文件？").arg(target),
                           mkWarning, mbYes | mbNo) != mrYes)
            return false;
        target = ChooseTarget(target);
        if (target.isEmpty())
            return false;
    }

    // Nor over a file another running copy holds, here or on another
    // machine: the mark is this run's until the restored file opens.
    ProjectLock mark;
    ProjectLock::Holder holder;
    if (mark.Take(target, &holder) == ProjectLock::Outcome::Held) {
        ShowMessageBox(QStringLiteral("警告"),
                       QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开，不能恢复到这个文件：\n%2")
                           .arg(target, ProjectLock::Describe(holder)),
                       mkWarning, mbOK, ProjectLock::PathFor(target));
        return false;
    }

    // The dead run's working folder holds the newest state of everything
    // but the two lists: it is packed into a copy of the working copy (a
    // hidden file beside it), which is then what is restored. A working
    // copy missing or damaged gives way to the project file, when that
    // reads whole, or else to the folder alone; the clerk is told which.
    const QString folder = liveFolder ? QString() : RecoveryEntries::WorkFolderToPack(entry);
    const bool copyWhole = ProjectFile::ArchiveReadsWhole(entry.tempFileName);
    if (!copyWhole && folder.isEmpty()) {
        ShowMessageBox(QStringLiteral("警告"),
                       (QFileInfo::exists(entry.tempFileName) ? QStringLiteral("备份文件已损坏，恢复工程")
                                                              : QStringLiteral("备份文件已经不存在，恢复工程")) +
                           Quote + name + Quote + QStringLiteral("没有成功。"),
                       mkWarning, mbOK, QStringLiteral("备份文件名：") + entry.tempFileName);
        return false;
    }
    QString base = entry.tempFileName, note;
    if (!copyWhole && !folder.isEmpty()) {
        const QString copy = QDir::toNativeSeparators(entry.tempFileName);
        if (!entry.fileName.isEmpty() && ProjectFile::ArchiveReadsWhole(entry.fileName)) {
            base = entry.fileName;
            note = QStringLiteral("备份文件“%1”不见了或已损坏，将用工程文件“%2”和工作文件夹中的文件恢复。")
                       .arg(copy, QDir::toNativeSeparators(entry.fileName));
        } else {
            base.clear();
            note = QStringLiteral("备份文件“%1”不见了或已损坏，工程文件也不能完整读出，将只用工作文件夹中的文件恢复。").arg(copy);
        }
    }
    QDateTime restoredTime = QFileInfo(entry.tempFileName).lastModified();
    QString source = entry.tempFileName;
    struct RemoveOnExit {
        QString path;
        ~RemoveOnExit() {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } packed;
    if (!folder.isEmpty()) {
        int error = 0;
        packed.path = ReplaceFile::NameBeside(entry.tempFileName, &error);
        if (packed.path.isEmpty())
            return failed(ReplaceFile::FailureText(entry.tempFileName, error));
        try {
            QString why;
            if (base.isEmpty()) {
                TKArchiver fresh;
                fresh.FileName = packed.path;
                fresh.OpenArchive(KAR::fmCreate);
                fresh.CloseArchive();
            } else if (!ReplaceFile::Copy(base, packed.path, &why)) {
                return failed(why);
            }
            if (!QFile(packed.path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                !ProjectFile::PackWorkFolder(folder, packed.path))
                return failed(QStringLiteral("不能整理工作文件夹") + Quote + folder + Quote);
        } catch (const std::exception &e) {
            return failed(WithWriteFailureCause(QStringLiteral("不能整理工作文件夹") + Quote + folder + Quote, e));
        }
        source = packed.path;
        if (const QDateTime newest = RecoveryEntries::NewestFileTime(folder); newest.isValid())
            restoredTime = restoredTime.isValid() ? qMax(restoredTime, newest) : newest;
    }
    if (QFileInfo::exists(target)) {
        QString question = QStringLiteral("确定需要恢复工程") + Quote + name + Quote + QStringLiteral("?\n现有的工程文件") +
                           Quote + target + Quote + QStringLiteral("将被覆盖。");
        if (!note.isEmpty())
            question += u'\n' + note;
        // A file changed clearly later than anything restored may hold
        // newer work (or the same, written by a full save that left the
        // working copy as it was): the question then starts on 否.
        const QDateTime saved = QFileInfo(target).lastModified();
        const bool newer = saved > restoredTime.addSecs(2);
        if (newer)
            question += QStringLiteral("\n注意：现有的工程文件（保存于%1）比要恢复的内容更新。")
                            .arg(saved.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (ShowMessageBox(QStringLiteral("确认"), question, mkQuestion, mbYes | mbNo, QString(), newer ? mbNo : 0) !=
            mrYes)
            return false;
    } else if (!note.isEmpty()) {
        ShowMessageBox(QStringLiteral("警告"), note, mkWarning, mbOK);
    }
    QString why;
    if (!ReplaceFile::Copy(source, target, &why))
        return failed(why);

    if (!folder.isEmpty() && !IsHeld(folder))
        DeleteFolderTree(folder);
    QFile::remove(entry.tempFileName);
    ReplaceFile::RemoveStale(entry.tempFileName); // what restores killed on the way left
    RecoveryEntries::Remove(entry.key);
    DeleteGridRow(strgridProjects, row);
    UpdateButtons();
    if (foreignFolder || liveFolder)
        ShowMessageBox(QString(), foreignFolder ? ForeignPathNote(entry.workFolder, true) : LivePathNote(entry.workFolder, true),
                       mkWarning, mbOK);
    hide();
    mark.Release();
    if (main_ && main_->OpenProjectFile(target)) {
        main_->SetProjectActionsEnabled(true);
        main_->SetProjectPasswordMenuEnabled(true);
        if (main_->contentForm && !main_->contentForm->isVisible())
            main_->DockNavigator();
    }
    return true;
}

void TformRecoveryProject::btnRemoveFromListClick() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    QString names;
    for (int row : rows)
        names += strgridProjects->item(row, 0)->text() + QStringLiteral("\r\n");
    if (ShowMessageBox(QStringLiteral("警告"),
                       QStringLiteral("确定将所选择的工程从列表中删除？") +
                           QStringLiteral("\r\n删除后，这些没有正确保存的工程将不能恢复。"),
                       mkWarning, mbYes | mbNo, QStringLiteral("当前选中的工程包括：\r\n") + names) != mrYes)
        return;
    QStringList notes;
    // From the last row up, so the rows still to do keep their numbers.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const int row = rows.at(i);
        RecoveryEntry entry;
        if (!RecoveryEntries::Find(EntryKey(row), entry)) {
            DeleteGridRow(strgridProjects, row); // gone already
            continue;
        }
        if (RecoveryEntries::IsLive(entry.key))
            continue; // opened again by a running copy: not ours to discard
        QStringList left;
        if (!RecoveryEntries::IsOwnWorkingCopy(entry.tempFileName)) {
            if (!entry.tempFileName.isEmpty())
                left << ForeignPathNote(entry.tempFileName, false);
        } else if (IsHeld(entry.tempFileName)) {
            left << LivePathNote(entry.tempFileName, false);
        } else {
            QFile::remove(entry.tempFileName);
            ReplaceFile::RemoveStale(entry.tempFileName);
        }
        if (!RecoveryEntries::IsOwnWorkFolder(entry.workFolder)) {
            if (!entry.workFolder.isEmpty())
                left << ForeignPathNote(entry.workFolder, true);
        } else if (IsHeld(entry.workFolder)) {
            left << LivePathNote(entry.workFolder, true);
        } else {
            DeleteFolderTree(entry.workFolder);
        }
        notes = left + notes;
        if (RecoveryEntries::Remove(entry.key))
            DeleteGridRow(strgridProjects, row);
    }
    QString done = QStringLiteral("已成功将选择的工程从待恢复工程列表中删除。");
    if (!notes.isEmpty())
        done += QStringLiteral("\n") + notes.join(u'\n');
    ShowMessageBox(QString(), done, notes.isEmpty() ? mkInformation : mkWarning, mbOK);
    UpdateButtons();
    if (strgridProjects->rowCount() > 0)
        strgridProjects->setCurrentCell(0, 0);
}

void TformRecoveryProject::CancelBtnClick() { hide(); }

void TformRecoveryProject::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    emit hidden();
}
