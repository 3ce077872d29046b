// Every road that opens a project meets the mark another running copy left
// beside its file: the open command, the recent list and the command line
// name the holder to the clerk, and a project opened read-only is saved only
// as another file. A restore from the recovery window never replaces a file
// another copy holds.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TformMain.h"
#include "TformRecoveryProject.h"
#include "WorksheetFactory.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>

using namespace shelltest;

namespace {

QString markOf(const QString &project) {
    const QFileInfo info(project);
    return info.absolutePath() + QStringLiteral("/.~") + info.fileName() + QStringLiteral(".lock");
}

qint64 pidIn(const QString &mark) { return Bytes(mark).split('\n').value(0).toLongLong(); }

// The mark of a copy on another machine.
const QByteArray ForeignMark = "4242\npalven\n远方电脑\n0123456789abcdef0123456789abcdef\nboot-elsewhere\n"
                               "user=张三\nsince=2026-12-01T08:30:00Z\n";

QString foreignHolder() {
    return QStringLiteral("用户：张三\n电脑：远方电脑\n打开时间：") +
           QDateTime(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// Open command, recent list and command line: each puts the holder to the
// clerk (只读打开, 解除锁定, 取消). Read-only, 保存工程 offers 另存为 and the
// file stays, and 工程另存为 writes only a file no other copy holds; 取消
// opens nothing; 解除锁定 makes the file this copy's until it closes.
TEST(OneWriterRoads, EveryRoadThatOpensAProjectMeetsTheMarkOfAnotherCopy) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("共用.kpj"));
    {
        Workbench bench;
        bench.SaveAs(bench.NewProject(QStringLiteral("共用"), 0x1), file);
    }
    QByteArray saved = Bytes(file);
    const QString question =
        QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开：\n%2\n\n"
                       "可以只读打开这个工程（改动只能另存为其他文件），或者不打开。\n"
                       "如果确认那台电脑上的程序已经退出（例如那台电脑死机或断电），可以解除锁定，正常打开。")
            .arg(file, foreignHolder());
    enum Road { OpenCommand, RecentList, CommandLine };
    const struct {
        Road road;
        int reply;
    } cases[] = {{OpenCommand, mrYes}, {RecentList, mrCancel}, {CommandLine, mrNo}, {RecentList, mrYes}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.road << ' ' << c.reply);
        ASSERT_TRUE(TestHome::writeBytes(markOf(file), ForeignMark));
        const auto factory = std::make_unique<WorksheetFactory>();
        std::unique_ptr<TformMain> main;
        {
            ScriptedAnswerer answers;
            if (c.road == OpenCommand)
                answers.expectOpenFile().replyFile(file);
            answers.expectMessageDialog(question).buttons(mbYes | mbNo | mbCancel).reply(c.reply);
            if (c.road == CommandLine) {
                home.setSetting(QStringLiteral("View"), QStringLiteral("启动时显示提示"), QStringLiteral("0"));
                main = std::make_unique<TformMain>();
                main->SetCommandLine({file});
                main->SetRecoveryWindow(new TformRecoveryProject(main.get(), main.get()));
                main->show();
                QCoreApplication::processEvents();
            } else {
                main = ShowMainWindow(home);
                if (c.road == OpenCommand) {
                    main->FileOpenAction->trigger();
                } else {
                    QAction item(file);
                    item.setData(file);
                    main->RecentProjectClick(&item);
                }
            }
        }
        const int index = main->centerController->IndexOfProject(file);
        ASSERT_EQ(index >= 0, c.reply != mrCancel);
        EXPECT_EQ(Bytes(markOf(file)) == ForeignMark, c.reply != mrNo);
        if (index < 0)
            continue;
        ProjectFile *project = main->centerController->GetProject(index);
        EXPECT_EQ(project->IsOpenedReadOnly(), c.reply == mrYes);
        if (c.reply == mrNo)
            EXPECT_EQ(pidIn(markOf(file)), QCoreApplication::applicationPid());
        project->SetModified(true);
        if (c.reply == mrYes) {
            ScriptedAnswerer answers;
            answers
                .expectMessageDialog(QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开，本工程是只读打开的，"
                                                    "不能保存到这个文件：\n%2\n\n是否另存为其他文件？")
                                         .arg(file, foreignHolder()))
                .reply(mrNo);
            main->FileSaveAction->trigger();
            EXPECT_EQ(Bytes(file), saved);
            EXPECT_EQ(Bytes(markOf(file)), ForeignMark);

            // 工程另存为: never onto a file another copy holds; another file
            // is this copy's from then on.
            const QString held = home.file(QStringLiteral("占用%1.kpj").arg(c.road));
            const QString free = home.file(QStringLiteral("另存%1.kpj").arg(c.road));
            ASSERT_TRUE(TestHome::writeBytes(held, "held elsewhere"));
            ASSERT_TRUE(TestHome::writeBytes(markOf(held), ForeignMark));
            answers.expectSaveFile().replyFile(held);
            answers
                .expectMessageDialog(QStringLiteral("文件“%1”已经在另一个运行中的程序中打开，不能保存到这个文件：\n%2\n\n"
                                                    "请另存为其他文件。")
                                         .arg(held, foreignHolder()))
                .reply(mrOk);
            main->FileSaveAsAction->trigger();
            EXPECT_EQ(Bytes(held), QByteArray("held elsewhere"));
            EXPECT_EQ(project->GetFileName(), file);
            answers.expectSaveFile().replyFile(free);
            main->FileSaveAsAction->trigger();
            EXPECT_EQ(project->GetFileName(), free);
            EXPECT_FALSE(project->modified);
            EXPECT_EQ(pidIn(markOf(free)), QCoreApplication::applicationPid());
            EXPECT_EQ(Bytes(file), saved);
        } else {
            main->FileSaveAction->trigger();
            EXPECT_FALSE(project->modified);
            saved = Bytes(file);
        }
        ScriptedAnswerer answers;
        answers.always(Modal::Kind::MessageDialog).reply(mrNo);
        main->centerController->CloseAll();
        EXPECT_EQ(Bytes(markOf(file)) == ForeignMark, c.reply != mrNo);
    }
}

// A restore onto a file another copy holds says who holds it and leaves the
// file, the entry and its working copy as they were; once that copy is gone
// the restore goes ahead and the restored project is this copy's.
TEST(OneWriterRoads, ARestoreNeverReplacesAFileAnotherCopyHolds) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("别处打开.kpj"));
    QString workingCopy;
    {
        auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
        project->properties << QStringLiteral("工程名称=别处打开");
        project->CreateNew();
        project->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(file);
        ASSERT_EQ(project->Save(false), 1);
        workingCopy = project->tempFileName;
        // dropped without a close: its entry stays behind, as after a crash
    }
    ASSERT_TRUE(TestHome::writeBytes(file, "the other copy's save"));
    ASSERT_TRUE(TestHome::writeBytes(markOf(file), ForeignMark));
    const QByteArray left = Bytes(workingCopy);

    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 1);
    window->strgridProjects->selectRow(0);
    {
        ScriptedAnswerer answers;
        answers
            .expectMessageDialog(QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开，不能恢复到这个文件：\n%2")
                                     .arg(file, foreignHolder()))
            .reply(mrOk);
        window->OKBtnClick();
    }
    EXPECT_EQ(Bytes(file), QByteArray("the other copy's save"));
    EXPECT_EQ(Bytes(markOf(file)), ForeignMark);
    EXPECT_EQ(window->EntryCount(), 1);
    EXPECT_EQ(Bytes(workingCopy), left);
    EXPECT_EQ(main->centerController->IndexOfProject(file), -1);

    ASSERT_TRUE(QFile::remove(markOf(file)));
    {
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("确定需要恢复工程")).reply(mrYes);
        window->OKBtnClick();
    }
    EXPECT_EQ(window->EntryCount(), 0);
    EXPECT_EQ(main->centerController->IndexOfProject(file), 0);
    EXPECT_EQ(pidIn(markOf(file)), QCoreApplication::applicationPid());
    main->centerController->CloseAll();
    EXPECT_FALSE(QFileInfo::exists(markOf(file)));
}

// A copy that opened a project read-only (another copy held it), changed
// it and ended without closing it is offered for recovery, but restores
// only to another file: the holder's saved file stays as it was, and the
// restored project opens from the file the clerk named.
TEST(OneWriterRoads, ARestoreOfAReadOnlySessionGoesOnlyToAnotherFile) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("试运行.kpj"));
    {
        Workbench bench;
        bench.SaveAs(bench.NewProject(QStringLiteral("试运行"), 0x1), file);
    }
    ASSERT_TRUE(TestHome::writeBytes(markOf(file), ForeignMark));
    {
        auto project = std::make_unique<ProjectFile>(nullptr, nullptr);
        project->SetFileName(file);
        project->ReadProperties();
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("已经在另一个运行中的程序中打开")).reply(mrYes);
        ASSERT_TRUE(project->Open());
        ASSERT_TRUE(project->IsOpenedReadOnly());
        project->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("17"));
        project->SetModified(true);
        ASSERT_EQ(project->Save(true), 1);
        // dropped without a close: its entry stays behind, as after a crash
    }
    ASSERT_TRUE(QFile::remove(markOf(file))); // the holder ended
    const QByteArray held = Bytes(file);

    auto main = ShowMainWindow(home);
    TformRecoveryProject *window = main->RecoveryWindow();
    ASSERT_EQ(window->EntryCount(), 1);
    window->strgridProjects->selectRow(0);
    const QString other = home.file(QStringLiteral("试运行（恢复）.kpj"));
    {
        ScriptedAnswerer answers;
        answers
            .expectMessageDialog(QStringLiteral("工程\"试运行\"当时是只读打开的（工程文件“%1”由另一个运行中的程序打开），"
                                                "不能恢复到这个文件。\n\n是否恢复到其他文件？")
                                     .arg(file))
            .reply(mrYes);
        answers.expectSaveFile().replyFile(file);
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("请指定其他文件名")).reply(mrOk);
        answers.expectSaveFile().replyFile(other);
        window->OKBtnClick();
    }
    EXPECT_EQ(Bytes(file), held);
    EXPECT_EQ(window->EntryCount(), 0);
    const int index = main->centerController->IndexOfProject(other);
    ASSERT_GE(index, 0);
    EXPECT_EQ(main->centerController->GetProject(index)->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("17"));
    EXPECT_EQ(main->centerController->IndexOfProject(file), -1);
    ScriptedAnswerer answers;
    answers.always(Modal::Kind::MessageDialog).reply(mrNo);
    main->centerController->CloseAll();
}
