// The recovery window: projects that a run left open are listed with their
// time, restored and discarded; projects a running copy has open are never
// listed, restored over or discarded.

#include "ShellTestSupport.h"
#include "TestHome.h"

#include "CenterController.h"
#include "KArchiver.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "ProgramInstances.h"
#include "ProjectFile.h"
#include "RecoveryEntries.h"
#include "RegistryKeys.h"
#include "ScratchFolder.h"
#include "ScriptedAnswerer.h"
#include "TRegistry.h"
#include "TformMain.h"
#include "TformRecoveryProject.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTableWidget>
#include <QWindow>

using namespace shelltest;

namespace {

struct LeftOpen {
    QString key;
    QString workingCopy;
};

// A project open when its run ended abnormally: created (and saved to file
// when one is given, else auto-saved into its working copy), then dropped
// without being closed, so its recovery entry and working copy stay behind.
LeftOpen LeaveProjectOpen(const QString &name, const QString &file = QString()) {
    auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
    project->properties << QStringLiteral("工程名称=") + name;
    project->CreateNew();
    project->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3")); // as the navigator makes one
    if (!file.isEmpty()) {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(file);
        EXPECT_EQ(project->Save(false), 1);
    } else {
        EXPECT_EQ(project->Save(true), 1);
    }
    const LeftOpen left{project->recoveryKey, project->tempFileName};
    return left;
}

// A hand-made entry (for cases a real run cannot easily leave behind).
void WriteEntry(const QString &key, const QString &name, const QString &file, const QString &working) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + key, true));
    reg.WriteString(QStringLiteral("ProjectName"), name);
    if (!file.isEmpty())
        reg.WriteString(QStringLiteral("FileName"), file);
    reg.WriteString(QStringLiteral("TempFileName"), working);
}

QByteArray Contents(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int RowOf(TformRecoveryProject *window, const QString &key) {
    for (int row = 0; row < window->EntryCount(); ++row)
        if (window->EntryKey(row) == key)
            return row;
    return -1;
}

} // namespace

// After a simulated crash the window lists both projects with their times
// (and not the one this run still has open), restores the one with a file
// over it and opens it, and discards the other.
TEST(Recovery, ListsRestoresAndDiscards) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("a.kpj"));
    const LeftOpen a = LeaveProjectOpen(QStringLiteral("甲工程"), file);
    const LeftOpen b = LeaveProjectOpen(QStringLiteral("乙工程"));
    auto live = std::make_unique<ProjectFile>(nullptr, nullptr);
    live->properties << QStringLiteral("工程名称=丙工程");
    live->CreateNew();
    ASSERT_TRUE(QFileInfo::exists(a.workingCopy));
    ASSERT_TRUE(QFileInfo::exists(b.workingCopy));
    // The crashed run's last state is in the working copy, not in the file.
    {
        QFile stale(file);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    const QByteArray saved = Contents(a.workingCopy);

    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_TRUE(window->isVisible());
    // The main window's own window: above it, never above other programs or
    // the modal dialogs opened meanwhile.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), main.get());
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle());
    ASSERT_EQ(window->EntryCount(), 2);
    EXPECT_EQ(RowOf(window, live->recoveryKey), -1);
    const int rowA = RowOf(window, a.key);
    ASSERT_GE(rowA, 0);
    EXPECT_EQ(window->strgridProjects->item(rowA, 0)->text(), QStringLiteral("甲工程"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(window->strgridProjects->item(rowA, 1)->text())
                    .hasMatch());
    EXPECT_TRUE(window->btnRemoveFromList->isEnabled());

    window->strgridProjects->selectRow(rowA);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("确定需要恢复工程\"甲工程\"?\n现有的工程文件\"") + file +
                                    QStringLiteral("\"将被覆盖。"))
            .caption(QStringLiteral("确认"))
            .reply(6);
        window->OKBtnClick();
        // Not older than what is restored: the question starts on 是.
        EXPECT_EQ(answers.questions().value(0).defaultButton, 0u);
    }
    EXPECT_EQ(Contents(file), saved);
    EXPECT_FALSE(QFileInfo::exists(a.workingCopy));
    RecoveryEntry gone;
    EXPECT_FALSE(RecoveryEntries::Find(a.key, gone));
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(window->EntryCount(), 1);
    ASSERT_EQ(main->centerController->IndexOfProject(file), 0);
    ProjectFile *restored = main->centerController->GetProject(0);
    EXPECT_EQ(restored->GetProperty(QStringLiteral("工程名称")), QStringLiteral("甲工程"));
    EXPECT_TRUE(RecoveryEntries::IsLive(restored->recoveryKey));

    window->strgridProjects->selectRow(0);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("确定将所选择的工程从列表中删除？\r\n删除后，这些没有正确保存的工程将不能恢复。"))
            .caption(QStringLiteral("警告"))
            .reply(6);
        answers.expectMessageDialog(QStringLiteral("已成功将选择的工程从待恢复工程列表中删除。")).reply(1);
        window->btnRemoveFromListClick();
        ASSERT_EQ(answers.questions().size(), 2);
        EXPECT_EQ(answers.questions().first().detail, QStringLiteral("当前选中的工程包括：\r\n乙工程\r\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(b.workingCopy));
    EXPECT_FALSE(RecoveryEntries::Find(b.key, gone));
    EXPECT_EQ(window->EntryCount(), 0);
    EXPECT_FALSE(window->btnRemoveFromList->isEnabled());

    main->centerController->CloseAll();
    live->UnregisterOpenProject();
    live.reset();
}

// Nothing to recover: the window stays hidden.
// The recovery window is shown after the main window (once that is on the
// screen), so that it stands above it: it stays on top of nothing else.
TEST(Recovery, ShownAfterTheMainWindow) {
    ShellHome home;
    home.setSetting(QStringLiteral("View"), QStringLiteral("启动时显示提示"), QStringLiteral("0"));
    LeaveProjectOpen(QStringLiteral("甲工程"));
    auto main = std::make_unique<TformMain>();
    main->SetCommandLine({});
    auto *recovery = new TformRecoveryProject(main.get(), main.get());
    main->SetRecoveryWindow(recovery);
    main->show();
    EXPECT_FALSE(recovery->isVisible());
    QCoreApplication::processEvents();
    ASSERT_TRUE(recovery->isVisible());
    EXPECT_EQ(recovery->windowHandle()->transientParent(), main->windowHandle());
}

TEST(Recovery, HiddenWithoutEntries) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    EXPECT_FALSE(main->RecoveryWindow()->isVisible());
    EXPECT_EQ(main->RecoveryWindow()->EntryCount(), 0);
    EXPECT_FALSE(main->RecoveryWindow()->btnRemoveFromList->isEnabled());
}

// The restore refuses: two rows at once, a working copy that is gone, and a
// target file a running copy has open; a cancelled file dialog for an entry
// without file restores nothing.
TEST(Recovery, RestoreRefusals) {
    ShellHome home;
    const QString openFile = home.file(QStringLiteral("open.kpj"));
    const QString working = home.file(QStringLiteral("project/~WORKCPY.kpt"));
    QDir().mkpath(home.file(QStringLiteral("project")));
    QFile(working).open(QIODevice::WriteOnly);
    WriteEntry(QStringLiteral("AAAAAAAA"), QStringLiteral("甲"), openFile, working);
    WriteEntry(QStringLiteral("BBBBBBBB"), QStringLiteral("乙"), QString(), home.file(QStringLiteral("project/~GONEXXX.kpt")));
    WriteEntry(QStringLiteral("CCCCCCCC"), QStringLiteral("丙"), QString(), working);
    // A project of this run has the file open.
    auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
    project->CreateNew();
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(openFile);
        ASSERT_EQ(project->Save(false), 1);
    }
    const QByteArray before = Contents(openFile);

    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 3);

    window->strgridProjects->setSelectionMode(QAbstractItemView::MultiSelection);
    window->strgridProjects->clearSelection();
    window->strgridProjects->selectRow(0);
    window->strgridProjects->selectRow(1);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("一次只能恢复一个工程。")).icon(0).reply(1);
        window->OKBtnClick();
    }
    window->strgridProjects->clearSelection();

    window->strgridProjects->selectRow(RowOf(window, QStringLiteral("AAAAAAAA")));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("恢复工程\"甲\"没有成功。")).caption(QStringLiteral("警告")).reply(1);
        window->OKBtnClick();
    }
    EXPECT_EQ(Contents(openFile), before);
    EXPECT_TRUE(QFileInfo::exists(working));
    window->strgridProjects->clearSelection();

    const QString target = home.file(QStringLiteral("b.kpj"));
    window->strgridProjects->selectRow(RowOf(window, QStringLiteral("BBBBBBBB")));
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(target);
        answers.expectMessageDialog(QStringLiteral("备份文件已经不存在，恢复工程\"乙\"没有成功。"))
            .caption(QStringLiteral("警告"))
            .reply(1);
        window->OKBtnClick();
        EXPECT_EQ(answers.questions().last().detail,
                  QStringLiteral("备份文件名：") + home.file(QStringLiteral("project/~GONEXXX.kpt")));
    }
    window->strgridProjects->clearSelection();

    window->strgridProjects->selectRow(RowOf(window, QStringLiteral("CCCCCCCC")));
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().cancel();
        window->OKBtnClick();
    }
    EXPECT_EQ(window->EntryCount(), 3);
    EXPECT_TRUE(main->centerController->Projects().isEmpty());

    project->UnregisterOpenProject();
    project.reset();
}

// A project file marked read-only is never restored over, as a save never
// replaces it: the restore says so and offers 另存为; declined, nothing
// changes; taken, a file of another name gets the project and the
// read-only one stays as it was. It was made writable and overwritten.
TEST(Recovery, ARestoreNeverReplacesAReadOnlyFile) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("ro.kpj"));
    const LeftOpen left = LeaveProjectOpen(QStringLiteral("只读工程"), file);
    const QByteArray saved = Contents(left.workingCopy);
    ASSERT_TRUE(TestHome::writeBytes(file, "the read-only file"));
    QFile(file).setPermissions(QFileDevice::ReadOwner);
    const auto untouched = [&] {
        EXPECT_EQ(Contents(file), QByteArray("the read-only file"));
        EXPECT_EQ(QFile::permissions(file) & 0x7000, QFileDevice::ReadOwner);
    };
    const QString question = QStringLiteral("工程文件“%1”是只读文件，不能恢复到这个文件。\n\n是否另存为其他文件？").arg(file);

    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 1);
    window->strgridProjects->selectRow(0);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).caption(QStringLiteral("警告")).icon(mkWarning).reply(mrNo);
        window->OKBtnClick();
    }
    untouched();
    EXPECT_EQ(window->EntryCount(), 1);
    EXPECT_EQ(Contents(left.workingCopy), saved);

    const QString other = home.file(QStringLiteral("另存.kpj"));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).reply(mrYes);
        answers.expectSaveFile().replyFile(file);
        answers.expectMessageDialog(QStringLiteral("文件“%1”是只读文件，请指定其他文件名。").arg(file)).reply(mrOk);
        answers.expectSaveFile().replyFile(other);
        window->OKBtnClick();
    }
    untouched();
    EXPECT_EQ(Contents(other), saved);
    EXPECT_FALSE(QFileInfo::exists(left.workingCopy));
    EXPECT_EQ(window->EntryCount(), 0);
    EXPECT_EQ(main->centerController->IndexOfProject(other), 0);
    EXPECT_EQ(main->centerController->IndexOfProject(file), -1);
    main->centerController->CloseAll();
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Entries left behind that name what a running copy holds now: the working
// copy and folder of a project another copy has open, and of one this run
// has open (whose entry could not be registered), and such a working copy
// as the file to restore to. 删除 and 恢复 neither use nor delete any of
// them, say so, and both projects are saved afterwards. The working copy
// was deleted, and the open project could never be saved again.
TEST(Recovery, WhatARunningCopyHoldsIsNeitherUsedNorDeleted) {
    ShellHome home;
    // Open in another running copy.
    auto other = std::make_unique<ProjectFile>(nullptr, nullptr);
    other->properties << QStringLiteral("工程名称=另一个运行中的工程");
    other->CreateNew();
    other->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(home.file(QStringLiteral("other.kpj")));
        ASSERT_EQ(other->Save(false), 1);
    }
    ASSERT_TRUE(TestHome::writeBytes(other->workFolder + QStringLiteral("/MARKER.cll"), "the other run's"));
    // Left behind by a run that ended, with a working copy of its own.
    const LeftOpen dead = LeaveProjectOpen(QStringLiteral("留下的工程"));

    auto main = ShowMainWindow(home);
    const QString mineFile = home.file(QStringLiteral("mine.kpj"));
    {
        auto made = std::make_unique<ProjectFile>(nullptr, nullptr);
        made->properties << QStringLiteral("工程名称=本次打开的工程");
        made->CreateNew();
        made->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(mineFile);
        ASSERT_EQ(made->Save(false), 1);
        made->UnregisterOpenProject();
    }
    ProjectFile *mine = main->OpenProjectFile(mineFile);
    ASSERT_NE(mine, nullptr);
    mine->UnregisterOpenProject(); // as when the key store could not take its entry

    const auto entry = [&](const QString &key, const QString &file, const QString &copy, const QString &folder) {
        WriteEntry(key, key, file, copy);
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + key, false));
        reg.WriteString(QStringLiteral("WorkFolder"), folder);
    };
    entry(QStringLiteral("OTHERRUN"), QString(), other->tempFileName, other->workFolder);
    entry(QStringLiteral("THISRUNX"), QString(), mine->tempFileName, mine->workFolder);
    entry(QStringLiteral("TOCOPYXX"), mine->tempFileName, dead.workingCopy, QString());
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + dead.key, false));
        reg.WriteString(QStringLiteral("WorkFolder"), other->workFolder);
    }
    const QByteArray mineCopy = Contents(mine->tempFileName);
    const auto held = [&] {
        for (const QString &path : {other->tempFileName, mine->tempFileName})
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        for (const QString &path : {other->workFolder, mine->workFolder})
            EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
        EXPECT_EQ(Contents(other->workFolder + QStringLiteral("/MARKER.cll")), QByteArray("the other run's"));
        EXPECT_EQ(Contents(mine->tempFileName), mineCopy);
    };

    auto *window = new TformRecoveryProject(main.get(), main.get());
    ASSERT_EQ(window->EntryCount(), 4);
    const auto select = [&](const QString &key) {
        window->strgridProjects->clearSelection();
        window->strgridProjects->selectRow(RowOf(window, key));
    };
    // 恢复 from another run's working copy.
    select(QStringLiteral("OTHERRUN"));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("恢复工程\"OTHERRUN\"没有成功。")).reply(mrOk);
        window->OKBtnClick();
        EXPECT_EQ(answers.questions().last().detail,
                  QStringLiteral("错误原因：备份文件“%1”属于正在运行的程序中打开的工程，没有使用，也没有删除。"
                                 "这个工程已从列表中删除。")
                      .arg(other->tempFileName));
    }
    held();
    // 恢复 over this run's working copy.
    select(QStringLiteral("TOCOPYXX"));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("恢复工程\"TOCOPYXX\"没有成功。")).reply(mrOk);
        window->OKBtnClick();
    }
    held();
    // 删除 of this run's working copy and folder.
    select(QStringLiteral("THISRUNX"));
    {
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("确定将所选择的工程从列表中删除？")).reply(mrYes);
        answers
            .expectMessageDialog(QStringLiteral("已成功将选择的工程从待恢复工程列表中删除。\n"
                                                "备份文件“%1”属于正在运行的程序中打开的工程，没有使用，也没有删除。\n"
                                                "工作文件夹“%2”属于正在运行的程序中打开的工程，没有使用，也没有删除。")
                                     .arg(mine->tempFileName, mine->workFolder))
            .reply(mrOk);
        window->btnRemoveFromListClick();
    }
    held();
    // The run that ended, its folder now another run's: restored from its
    // own working copy alone.
    const QString restored = home.file(QStringLiteral("restored.kpj"));
    select(dead.key);
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(restored);
        answers.expectMessageDialog(
                   QStringLiteral("工作文件夹“%1”属于正在运行的程序中打开的工程，没有使用，也没有删除。").arg(other->workFolder))
            .reply(mrOk);
        window->OKBtnClick();
    }
    held();
    EXPECT_TRUE(QFileInfo::exists(restored));
    EXPECT_FALSE(ArchiveEntries(restored).contains(QStringLiteral("MARKER.cll")));
    EXPECT_FALSE(QFileInfo::exists(dead.workingCopy));
    EXPECT_EQ(window->EntryCount(), 1); // TOCOPYXX: its own working copy is still to restore

    // Both open projects save as before.
    other->SetModified(true);
    EXPECT_EQ(other->Save(false), 1);
    mine->SetModified(true);
    EXPECT_EQ(mine->Save(false), 1);
    main->centerController->CloseAll();
    other->UnregisterOpenProject();
    other.reset();
}

// A save that fails says why in the clerk's words, the archive's own text
// only in the detail: here an archive that is none. It said only
// "保存工程失败。" with the archive's English text beneath.
TEST(Recovery, AFailedSaveSaysWhyInChinese) {
    ShellHome home;
    const QString junk = home.file(QStringLiteral("junk.kpj"));
    ASSERT_TRUE(TestHome::writeBytes(junk, "no archive"));
    try {
        TKArchiver archive;
        archive.FileName = junk;
        archive.OpenArchive(KAR::fmOpenReadWrite);
        ADD_FAILURE() << "the archive opened";
    } catch (const std::exception &e) {
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("保存工程失败。\n")).icon(mkError).reply(mrOk);
        ProjectFile::ShowSaveFailure(e);
        ASSERT_EQ(answers.questions().size(), 1);
        const auto &told = answers.questions().first();
        EXPECT_EQ(told.text, QStringLiteral("保存工程失败。\n文件已损坏，或者不是工程文件。"));
        EXPECT_EQ(told.detail, QString::fromUtf8(e.what()));
    }
}

// Two adjacent rows discarded at once: both entries, both working copies
// and both rows go; an entry a running copy opened meanwhile is kept.
TEST(Recovery, DiscardsSelectedRowsButNotLiveOnes) {
    ShellHome home;
    const LeftOpen a = LeaveProjectOpen(QStringLiteral("甲"));
    const LeftOpen b = LeaveProjectOpen(QStringLiteral("乙"));
    const LeftOpen c = LeaveProjectOpen(QStringLiteral("丙"));
    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 3);

    // Another copy has taken the third project up again since the list was read.
    const quint16 atom = ProgramInstances::GlobalAddAtom(ProjectFile::RecoveryAtomName(c.key));
    window->strgridProjects->selectAll();
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("确定将所选择的工程从列表中删除？\r\n删除后，这些没有正确保存的工程将不能恢复。"))
            .reply(6);
        answers.expectMessageDialog(QStringLiteral("已成功将选择的工程从待恢复工程列表中删除。")).reply(1);
        window->btnRemoveFromListClick();
    }
    EXPECT_FALSE(QFileInfo::exists(a.workingCopy));
    EXPECT_FALSE(QFileInfo::exists(b.workingCopy));
    EXPECT_TRUE(QFileInfo::exists(c.workingCopy));
    ASSERT_EQ(window->EntryCount(), 1);
    EXPECT_EQ(window->EntryKey(0), c.key);
    RecoveryEntry entry;
    EXPECT_TRUE(RecoveryEntries::Find(c.key, entry));
    ProgramInstances::GlobalDeleteAtom(atom);

    // Declining the question changes nothing.
    window->strgridProjects->selectAll();
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("确定将所选择的工程从列表中删除？\r\n删除后，这些没有正确保存的工程将不能恢复。"))
        .reply(7);
    window->btnRemoveFromListClick();
    EXPECT_EQ(window->EntryCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(c.workingCopy));
}

TEST(Recovery, DeleteGridRowIgnoresRowsOutside) {
    QTableWidget grid(3, 1);
    for (int row = 0; row < 3; ++row)
        grid.setItem(row, 0, new QTableWidgetItem(QString::number(row)));
    TformRecoveryProject::DeleteGridRow(&grid, 3);
    TformRecoveryProject::DeleteGridRow(&grid, -1);
    TformRecoveryProject::DeleteGridRow(nullptr, 0);
    EXPECT_EQ(grid.rowCount(), 3);
    TformRecoveryProject::DeleteGridRow(&grid, 1);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("2"));
}

namespace {

// A copy of a file that keeps its modification time, as the file a dead
// run left keeps it.
void CopyFile(const QString &from, const QString &to) {
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    QFile copy(to);
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime));
}

// Copies a folder tree (a dead run's working folder must outlive the
// project object that made it).
void CopyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QFileInfo &info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir())
            CopyTree(info.filePath(), to + u'/' + info.fileName());
        else
            CopyFile(info.filePath(), to + u'/' + info.fileName());
    }
}

void SetTime(const QString &file, const QDateTime &time) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// A dead run of a new project with these properties, saved once into file:
// its working folder copied into folder as the run left it (its lock gone
// with its process) and named in its recovery entry. Its key; empty when
// the run could not be made.
QString DeadRunWithFolder(const QString &file, const QString &folder, const QStringList &properties) {
    QString key;
    {
        auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
        project->properties << properties;
        project->CreateNew();
        project->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(file);
        if (project->Save(false) != 1) {
            ADD_FAILURE() << "the project was not saved";
            return QString();
        }
        key = project->recoveryKey;
        CopyTree(project->workFolder, folder);
        project.reset(); // its own folder goes, the copy plays the dead run's
    }
    QFile::remove(folder + u'/' + ProjectFile::WorkFolderLockName());
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + key, false)) {
        ADD_FAILURE() << "no recovery entry";
        return QString();
    }
    reg.WriteString(QStringLiteral("WorkFolder"), folder);
    return key;
}

} // namespace

// A workbook saved into the working folder after the working copy was
// written (a worksheet saved with Ctrl+S, then a crash) is packed into the
// restored project; the dead run's folder goes afterwards. A project file
// changed later than what is restored is named in the question.
TEST(Recovery, RestorePacksTheNewerWorkingFolder) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("w.kpj"));
    const QString folder = ProjectFile::WorkFoldersFolder() + QStringLiteral("/DEADRUN");
    const QString key = DeadRunWithFolder(file, folder, {QStringLiteral("工程名称=工作文件夹")});
    ASSERT_FALSE(key.isEmpty());
    // As the dead run left it: unchanged since the save.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        SetTime(info.filePath(), QDateTime::currentDateTime().addSecs(-600));
    RecoveryEntry entry;
    ASSERT_TRUE(RecoveryEntries::Find(key, entry));
    // Packed in whatever the times say: every save is copied from it.
    EXPECT_EQ(RecoveryEntries::WorkFolderToPack(entry), folder);

    // A worksheet saved after the last project save; the file itself was
    // touched later still.
    const QDateTime later = QDateTime::currentDateTime().addSecs(60);
    {
        QFile cll(folder + QStringLiteral("/SAVED.cll"));
        ASSERT_TRUE(cll.open(QIODevice::WriteOnly));
        cll.write("saved with ctrl+s");
    }
    SetTime(folder + QStringLiteral("/SAVED.cll"), later);
    SetTime(file, later.addSecs(3600));
    EXPECT_EQ(RecoveryEntries::WorkFolderToPack(entry), folder);
    // What an earlier restore, killed on the way, left beside the working copy.
    const QString leftPack = QFileInfo(entry.tempFileName).path() + QStringLiteral("/.") +
                             QFileInfo(entry.tempFileName).fileName() + QStringLiteral(".~0123abcd");
    QFile(leftPack).open(QIODevice::WriteOnly);

    auto main = ShowMainWindow(home);
    EXPECT_TRUE(QFileInfo(folder).isDir()); // named by an entry: not swept at start
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 1);
    window->strgridProjects->selectRow(0);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("确定需要恢复工程\"工作文件夹\"?\n现有的工程文件\"") + file +
                                    QStringLiteral("\"将被覆盖。\n注意：现有的工程文件（保存于%1）比要恢复的内容更新。")
                                        .arg(later.addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
            .reply(mrYes);
        window->OKBtnClick();
        // The file on disk is newer: the question starts on 否.
        EXPECT_EQ(answers.questions().value(0).defaultButton, unsigned(mbNo));
    }
    EXPECT_TRUE(ArchiveEntries(file).contains(QStringLiteral("SAVED.cll")));
    EXPECT_EQ(ArchiveBytes(file, QStringLiteral("SAVED.cll")), QByteArray("saved with ctrl+s"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral(".pack*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(ProjectFile::WorkingCopiesFolder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".~")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(leftPack));
    ASSERT_EQ(main->centerController->IndexOfProject(file), 0);
    main->centerController->CloseAll();
}

// A working copy removed, emptied or overwritten after a crash: the restore
// takes the project file in its place, packs the dead run's folder into it
// and says so in its question; the lists and what the open left in the
// file come back with the newer workbook.
TEST(Recovery, ARestoreWithoutASoundWorkingCopyTakesTheProjectFile) {
    const struct {
        const char *name;
        bool (*harm)(const QString &copy);
    } cases[] = {
        {"removed", [](const QString &copy) { return QFile::remove(copy); }},
        {"emptied", [](const QString &copy) { return QFile(copy).resize(0); }},
        {"overwritten",
         [](const QString &copy) {
             QFile file(copy);
             return file.open(QIODevice::WriteOnly) && file.write(QByteArray(50000, 'x')) == 50000;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShellHome home;
        const QString file = home.file(QStringLiteral("c.kpj"));
        const QString folder = ProjectFile::WorkFoldersFolder() + QStringLiteral("/DEADRUN");
        const QString kept = QStringLiteral("notes-of-another-program.bin");
        const QString key =
            DeadRunWithFolder(file, folder, {QStringLiteral("工程名称=坏副本"), QStringLiteral("施工单位=甲")});
        ASSERT_FALSE(key.isEmpty());
        {
            TKArchiver writer;
            writer.FileName = file;
            writer.OpenArchive(KAR::fmOpenReadWrite);
            writer.AddFromString(kept, "kept byte for byte", 0x20);
            writer.CloseArchive();
        }
        RecoveryEntry entry;
        ASSERT_TRUE(RecoveryEntries::Find(key, entry));
        ASSERT_TRUE(TestHome::writeBytes(folder + QStringLiteral("/SAVED.cll"), "saved with ctrl+s"));
        ASSERT_TRUE(c.harm(entry.tempFileName));

        auto main = ShowMainWindow(home);
        TformRecoveryProject *window = main->RecoveryWindow();
        ASSERT_EQ(window->EntryCount(), 1);
        window->strgridProjects->selectRow(0);
        {
            ScriptedAnswerer answers;
            answers.expect(Modal::Kind::MessageDialog)
                .textContains(QStringLiteral("备份文件“%1”不见了或已损坏，将用工程文件“%2”和工作文件夹中的文件恢复。")
                                  .arg(entry.tempFileName, file))
                .reply(mrYes);
            window->OKBtnClick();
            EXPECT_EQ(answers.pending(), 0);
        }
        EXPECT_EQ(ArchiveBytes(file, QStringLiteral("SAVED.cll")), QByteArray("saved with ctrl+s"));
        EXPECT_EQ(ArchiveBytes(file, kept), QByteArray("kept byte for byte"));
        EXPECT_EQ(NameValueLines::Value(ArchiveList(file, QStringLiteral("properties")), QStringLiteral("施工单位")),
                  QStringLiteral("甲"));
        EXPECT_EQ(window->EntryCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(folder));
        main->centerController->CloseAll();
    }
}

// At start the working folders that no entry names and no running copy
// holds go, with the scratch folders of runs that ended; a folder an open
// project holds, one an entry names, and anything not named like a working
// folder stay.
TEST(Recovery, StartRemovesAbandonedWorkingFolders) {
    ShellHome home;
    const QString parent = ProjectFile::WorkFoldersFolder();
    auto open = std::make_unique<ProjectFile>(nullptr, nullptr);
    open->CreateNew();
    const QString named = parent + QStringLiteral("/NAMEDXX");
    const QString dead = parent + QStringLiteral("/DEADXXX");
    const QString bare = parent + QStringLiteral("/BAREXXX");
    const QString other = parent + QStringLiteral("/keep-me");
    for (const QString &folder : {named, dead, bare, other})
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    WriteEntry(QStringLiteral("NAMEDKEY"), QStringLiteral("有名"), QString(), home.file(QStringLiteral("x.kpt")));
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + QStringLiteral("\\NAMEDKEY"), false));
        reg.WriteString(QStringLiteral("WorkFolder"), named);
    }
    // The lock a killed run left: its process is gone.
    {
        QFile lock(dead + u'/' + ProjectFile::WorkFolderLockName());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999\npalven\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    EXPECT_TRUE(ProjectFile::IsWorkFolderHeld(open->workFolder));
    EXPECT_FALSE(ProjectFile::IsWorkFolderHeld(dead));
    // The plain copies of a print that a killed run left, and a scratch
    // folder this run uses.
    const QString printed = GetTempFolder() + QStringLiteral("print-Kil1ed");
    ASSERT_TRUE(QDir().mkpath(printed));
    QFile(printed + QStringLiteral("/1.cll")).open(QIODevice::WriteOnly);
    {
        QFile lock(printed + QStringLiteral("/.palven.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999\npalven\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    ScratchFolder inUse(QStringLiteral("outside-"));
    ASSERT_TRUE(inUse.isValid());

    auto main = ShowMainWindow(home);
    EXPECT_TRUE(QFileInfo(open->workFolder).isDir());
    EXPECT_TRUE(QFileInfo(named).isDir());
    EXPECT_TRUE(QFileInfo(other).isDir());
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_FALSE(QFileInfo::exists(bare));
    EXPECT_FALSE(QFileInfo::exists(printed));
    EXPECT_TRUE(QFileInfo(inUse.path()).isDir());
    main.reset();
    open->UnregisterOpenProject();
    open.reset();
}

// A name that ends in a line break is not one the program gives: such a
// working copy or working folder is not the program's to use or delete,
// and the start leaves the folder alone.
TEST(Recovery, NamesEndingInALineBreakAreNotTheProgramsOwn) {
    ShellHome home;
    QDir().mkpath(ProjectFile::WorkFoldersFolder());
    QDir().mkpath(ProjectFile::WorkingCopiesFolder());
    const QString copy = ProjectFile::WorkingCopiesFolder() + QStringLiteral("/~ABCDEFG.kpt\n");
    const QString folder = ProjectFile::WorkFoldersFolder() + QStringLiteral("/ABCDEFG\n");
    ASSERT_TRUE(TestHome::writeBytes(copy, "someone's"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(RecoveryEntries::IsOwnWorkingCopy(copy));
    EXPECT_FALSE(RecoveryEntries::IsOwnWorkFolder(folder));
    EXPECT_TRUE(RecoveryEntries::IsOwnWorkingCopy(ProjectFile::WorkingCopiesFolder() + QStringLiteral("/~ABCDEFG.kpt")));
    EXPECT_TRUE(RecoveryEntries::IsOwnWorkFolder(ProjectFile::WorkFoldersFolder() + QStringLiteral("/ABCDEFG")));
    RecoveryEntries::RemoveAbandonedWorkFolders();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The start-up tip waits for the recovery window, so neither covers the
// other; without anything to recover it comes at once.
TEST(Recovery, StartupTipWaitsForTheRecoveryWindow) {
    ShellHome home;
    LeaveProjectOpen(QStringLiteral("提示之前"));
    auto main = ShowMainWindow(home, true);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(main->StartupTipsWindow(), nullptr);
    window->CancelBtnClick();
    EXPECT_NE(main->StartupTipsWindow(), nullptr);

    ShellHome fresh;
    auto plain = ShowMainWindow(fresh, true);
    EXPECT_FALSE(plain->RecoveryWindow()->isVisible());
    EXPECT_NE(plain->StartupTipsWindow(), nullptr);
}

// Entries that name paths which are not the program's own (a folder of the
// clerk's, a link made to look like a working folder, a file outside the
// working-copy folder): 删除 and restore leave those paths alone, drop the
// entries and say so; an entry's own working copy is still restored.
TEST(Recovery, OnlyTheProgramsOwnFilesAreUsedOrDeleted) {
    ShellHome home;
    // The clerk's things: a folder named like a working folder beside the
    // working folders' folder, and a file.
    const QString victims = GetTempFolder() + QStringLiteral("VICTIMS");
    ASSERT_TRUE(QDir().mkpath(victims + QStringLiteral("/sub")));
    QFile(victims + QStringLiteral("/sub/资料.txt")).open(QIODevice::WriteOnly);
    const QString contract = home.file(QStringLiteral("合同.kpt"));
    QFile(contract).open(QIODevice::WriteOnly);
    QDir().mkpath(ProjectFile::WorkFoldersFolder());
    const QString linked = ProjectFile::WorkFoldersFolder() + QStringLiteral("/LINKEDX");
    ASSERT_TRUE(QFile::link(victims, linked));

    const QString file = home.file(QStringLiteral("own.kpj"));
    const LeftOpen own = LeaveProjectOpen(QStringLiteral("自己的"), file);
    const QByteArray saved = Contents(own.workingCopy);
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + own.key, false));
        reg.WriteString(QStringLiteral("WorkFolder"), linked);
    }
    const QString around = ProjectFile::WorkFoldersFolder() + QStringLiteral("/../VICTIMS");
    WriteEntry(QStringLiteral("FOREIGNA"), QStringLiteral("甲"), QString(), contract);
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + QStringLiteral("\\FOREIGNA"), false));
        reg.WriteString(QStringLiteral("WorkFolder"), around);
    }
    WriteEntry(QStringLiteral("FOREIGNB"), QStringLiteral("乙"), home.file(QStringLiteral("b.kpj")),
               ProjectFile::WorkingCopiesFolder() + QStringLiteral("/../合同.kpt"));

    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 3);
    const auto intact = [&] {
        EXPECT_TRUE(QFileInfo::exists(victims + QStringLiteral("/sub/资料.txt")));
        EXPECT_TRUE(QFileInfo::exists(contract));
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
    };

    // 删除: nothing of the entry's is the program's.
    window->strgridProjects->selectRow(RowOf(window, QStringLiteral("FOREIGNA")));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("确定将所选择的工程从列表中删除？\r\n删除后，这些没有正确保存的工程将不能恢复。"))
            .reply(mrYes);
        answers
            .expectMessageDialog(QStringLiteral("已成功将选择的工程从待恢复工程列表中删除。\n"
                                                "备份文件“%1”不在程序的工作副本文件夹中，没有使用，也没有删除。\n"
                                                "工作文件夹“%2”不在程序的临时文件夹中，没有使用，也没有删除。")
                                     .arg(contract, around))
            .reply(mrOk);
        window->btnRemoveFromListClick();
    }
    intact();
    RecoveryEntry entry;
    EXPECT_FALSE(RecoveryEntries::Find(QStringLiteral("FOREIGNA"), entry));

    // Restore from a working copy that is not the program's: refused.
    window->strgridProjects->clearSelection();
    window->strgridProjects->selectRow(RowOf(window, QStringLiteral("FOREIGNB")));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("恢复工程\"乙\"没有成功。")).reply(mrOk);
        window->OKBtnClick();
        EXPECT_EQ(answers.questions().last().detail,
                  QStringLiteral("错误原因：备份文件“%1”不在程序的工作副本文件夹中，没有使用，也没有删除。"
                                 "这个工程已从列表中删除。")
                      .arg(ProjectFile::WorkingCopiesFolder() + QStringLiteral("/../合同.kpt")));
    }
    intact();
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("b.kpj"))));
    EXPECT_FALSE(RecoveryEntries::Find(QStringLiteral("FOREIGNB"), entry));
    ASSERT_EQ(window->EntryCount(), 1);

    // The program's own working copy with a folder that is not: restored from
    // the copy alone, the folder left where it is.
    window->strgridProjects->selectRow(0);
    {
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("确定需要恢复工程\"自己的\"")).reply(mrYes);
        answers.expectMessageDialog(QStringLiteral("工作文件夹“%1”不在程序的临时文件夹中，没有使用，也没有删除。").arg(linked))
            .reply(mrOk);
        window->OKBtnClick();
    }
    intact();
    EXPECT_EQ(Contents(file), saved);
    EXPECT_FALSE(QFileInfo::exists(own.workingCopy));
    EXPECT_FALSE(RecoveryEntries::Find(own.key, entry));
    EXPECT_EQ(window->EntryCount(), 0);
    main->centerController->CloseAll();
    QFile::remove(linked);
}

namespace {

// The recovery entry of a run killed with this working copy and working
// folder (none: the folder is gone, as after a restart).
QString EntryOfKilledRun(const QString &file, const QString &copy, const QString &folder) {
    const QString key = RandomLetters(8);
    WriteEntry(key, QStringLiteral("自动保存"), file, copy);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + key, false));
    reg.WriteString(QStringLiteral("WorkFolder"), folder);
    return key;
}

} // namespace

// A run killed at each commit of an auto-save (before the first, after
// every one; a kill inside a commit leaves the archive as before it). A
// worksheet was saved after the last project save and a list changed, then
// the tick wrote the working copy. Whichever point the kill hit, the restore
// gives back the worksheet as last saved; with the working folder gone as
// well, the working copy alone is one whole save, the last one or this
// one, never a mix of the two.
TEST(Recovery, AKillAtAnyCommitOfAnAutoSaveRestoresTheNewestSave) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("auto.kpj"));
    auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
    project->properties << QStringLiteral("工程名称=自动保存");
    project->CreateNew();
    project->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
    const QString folder = project->workFolder;
    const QString sheet = QStringLiteral("SHEET.cll");
    const QString unit = QStringLiteral("施工单位");
    ASSERT_TRUE(TestHome::writeBytes(folder + u'/' + sheet, "last project save"));
    project->SetProperty(unit, QStringLiteral("旧"));
    {
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(file);
        ASSERT_EQ(project->Save(false), 1);
    }
    ASSERT_TRUE(TestHome::writeBytes(folder + u'/' + sheet, "saved since"));
    project->SetProperty(unit, QStringLiteral("新"));
    project->SetModified(true);

    // Each kill as the dead run leaves it: its working copy and folder, the
    // times of their files as they were.
    struct Killed {
        QString withFolder, withoutFolder; // entry keys
    };
    QList<Killed> kills;
    const auto kill = [&] {
        const QString copy = ProjectFile::WorkingCopiesFolder() + QStringLiteral("/~") + RandomLetters(7) + QStringLiteral(".kpt");
        const QString alone = ProjectFile::WorkingCopiesFolder() + QStringLiteral("/~") + RandomLetters(7) + QStringLiteral(".kpt");
        const QString left = ProjectFile::WorkFoldersFolder() + u'/' + RandomLetters(7);
        CopyFile(project->tempFileName, copy);
        CopyFile(project->tempFileName, alone);
        CopyTree(folder, left);
        QFile::remove(left + u'/' + ProjectFile::WorkFolderLockName());
        kills.append({EntryOfKilledRun(file, copy, left),
                      EntryOfKilledRun(file, alone, ProjectFile::WorkFoldersFolder() + u'/' + RandomLetters(7))});
    };
    kill();
    {
        struct Unwatch {
            ~Unwatch() { ProjectFile::WatchCommitsForTests({}); }
        } unwatch;
        const QString copy = project->tempFileName;
        ProjectFile::WatchCommitsForTests([&](const QString &archive) {
            if (IsSameFile(archive, copy))
                kill();
        });
        ASSERT_EQ(project->Save(true), 1);
    }
    ASSERT_GE(kills.size(), 2);
    const QString liveCopy = project->tempFileName;
    project->UnregisterOpenProject();
    project.reset();
    QFile::remove(liveCopy);

    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 2 * kills.size());
    const auto restore = [&](const QString &key) {
        window->strgridProjects->clearSelection();
        window->strgridProjects->selectRow(RowOf(window, key));
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("确定需要恢复工程\"自动保存\"")).reply(mrYes);
        window->OKBtnClick();
        main->centerController->CloseAll();
        return std::pair{ArchiveBytes(file, sheet), NameValueLines::Value(ArchiveList(file, QStringLiteral("properties")), unit)};
    };
    for (int k = 0; k < kills.size(); ++k) {
        SCOPED_TRACE(k);
        const auto [restoredSheet, restoredUnit] = restore(kills[k].withFolder);
        EXPECT_EQ(restoredSheet, "saved since");
        // The lists as the tick had written them when it was killed.
        if (k == 0) {
            EXPECT_EQ(restoredUnit, QStringLiteral("旧"));
        } else if (k == kills.size() - 1) {
            EXPECT_EQ(restoredUnit, QStringLiteral("新"));
        }

        const auto [aloneSheet, aloneUnit] = restore(kills[k].withoutFolder);
        EXPECT_TRUE((aloneSheet == "last project save" && aloneUnit == QStringLiteral("旧")) ||
                    (aloneSheet == "saved since" && aloneUnit == QStringLiteral("新")))
            << aloneSheet.toStdString() << " / " << aloneUnit.toStdString();
    }
    EXPECT_EQ(window->EntryCount(), 0);
    EXPECT_EQ(QDir(ProjectFile::WorkingCopiesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(ProjectFile::WorkFoldersFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}
