// One writer a project file: a copy that opens a project marks its file
// (".~<name>.lock" beside it); another copy is told who holds it and opens
// it read-only or not at all; a mark whose holder is gone is taken over; a
// save that finds the file changed since this copy read or wrote it asks
// (另存为, 覆盖, 取消) and never replaces it silently; auto-save asks
// nothing and writes the working copy alone.

#include "CoreTestSupport.h"

#include "EProjectError.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ReadOnlyFolder.h"
#include "ReplaceFile.h"
#include <QCoreApplication>
#include "ScriptedAnswerer.h"
#include "TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace coretest;

namespace {



QString userName() {
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}


// A mark as a copy writes it: process, program, machine name and identity,
// boot, then who and since when.
QByteArray markText(qint64 pid, const QByteArray &host, const QByteArray &hostId, const QByteArray &boot,
                    const QByteArray &user, const QByteArray &since) {
    return QByteArray::number(pid) + "\npalven\n" + host + '\n' + hostId + '\n' + boot + "\nuser=" + user +
           "\nsince=" + since + '\n';
}

const QString ReadOnlySave = QStringLiteral("本工程是只读打开的，不能保存到这个文件");

class OneWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
    }
    void TearDown() override { env.reset(); }

    // A project with one worksheet (its key in `worksheet`) saved as
    // files/<name>.kpj, then closed.
    QString savedProject(const QString &name) {
        ProjectFile *project = env->NewProject(name);
        worksheet = AddWorksheet(project, TjTemplateA, QStringLiteral("表1"));
        const QString path = files.filePath(name + QStringLiteral(".kpj"));
        answers.expectSaveFile().replyFile(path);
        EXPECT_EQ(project->Save(false), 1);
        EXPECT_EQ(env->controller->CloseProject(project), 1);
        return path;
    }

    // Another running copy's project on path, outside this copy's
    // controller; none when it did not open.
    static std::unique_ptr<ProjectFile> openAsAnotherCopy(const QString &path) {
        auto other = std::make_unique<ProjectFile>(nullptr, nullptr);
        other->SetFileName(path);
        other->ReadProperties();
        if (!other->Open())
            return nullptr;
        return other;
    }

    // Writes text into the worksheet's workbook and marks the project
    // modified; the workbook's entry name.
    QString edit(ProjectFile *project, const QByteArray &text) const {
        const QString file = WorksheetFile(project, worksheet);
        EXPECT_TRUE(ReplaceFile::Write(file, text));
        project->SetModified(true);
        return QFileInfo(file).fileName();
    }

    TestHome home;
    QTemporaryDir files;
    double worksheet = 0;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
};

} // namespace

// A second copy on a project the first holds is told who holds it (user,
// this machine, since when) and may open it read-only or not at all. Read-
// only, auto-save and the writers leave the file alone, and 保存工程 offers
// 另存为 only; the file the second copy saved as is its own from then on.
// When the first copy closes, its mark goes.
TEST_F(OneWriterTest, ASecondCopyIsToldWhoHoldsTheProjectAndOpensItReadOnlyOrNotAtAll) {
    const QString path = savedProject(QStringLiteral("共用"));
    // The first copy: another process of this program, holding the project.
    auto first = std::make_unique<RunningCopy>(path);
    const QString mark = MarkOf(path);
    ASSERT_EQ(PidInMark(mark), first->pid());
    const QByteArray saved = TestHome::readBytes(path);
    const auto heldQuestion = [&](int reply) {
        answers.expect(Modal::Kind::MessageDialog).handle([&, reply](const Modal::Question &q) {
            EXPECT_TRUE(q.text.startsWith(QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开：\n").arg(path))) << q.text.toStdString();
            EXPECT_TRUE(q.text.contains(QStringLiteral("用户：%1\n").arg(userName()))) << q.text.toStdString();
            EXPECT_TRUE(q.text.contains(QStringLiteral("电脑：%1（本机）\n").arg(QSysInfo::machineHostName()))) << q.text.toStdString();
            EXPECT_TRUE(q.text.contains(QStringLiteral("打开时间：") + QDateTime::currentDateTime().toString("yyyy-MM-dd")));
            EXPECT_TRUE(q.text.contains(QStringLiteral("可以只读打开这个工程（改动只能另存为其他文件），或者不打开。")));
            EXPECT_FALSE(q.text.contains(QStringLiteral("解除锁定"))) << "a live holder here is never taken over";
            EXPECT_EQ(q.buttons, unsigned(mbYes | mbCancel));
            Modal::Answer a;
            a.result = reply;
            return a;
        });
    };

    // 取消: nothing opens, nothing stays behind, the first copy keeps its mark.
    const QStringList folders = QDir(ProjectFile::WorkFoldersFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    heldQuestion(mrCancel);
    EXPECT_EQ(openAsAnotherCopy(path), nullptr);
    EXPECT_EQ(QDir(ProjectFile::WorkFoldersFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
    EXPECT_EQ(PidInMark(mark), first->pid());
    ASSERT_EQ(answers.pending(), 0);

    // 只读打开.
    heldQuestion(mrYes);
    std::unique_ptr<ProjectFile> second = openAsAnotherCopy(path);
    ASSERT_NE(second, nullptr);
    const QString entry = edit(second.get(), "the second copy's edit");
    EXPECT_EQ(second->Save(true), 1);
    second->WriteProperties(false);
    EXPECT_TRUE(second->modified);
    EXPECT_EQ(TestHome::readBytes(path), saved);
    answers.expect(Modal::Kind::MessageDialog).textContains(ReadOnlySave).reply(mrNo);
    EXPECT_EQ(second->Save(false), 0);
    EXPECT_EQ(TestHome::readBytes(path), saved);
    EXPECT_TRUE(second->modified);

    const QString other = files.filePath(QStringLiteral("另存.kpj"));
    answers.expect(Modal::Kind::MessageDialog).textContains(ReadOnlySave).reply(mrYes);
    answers.expectSaveFile().replyFile(other);
    EXPECT_EQ(second->Save(false), 1);
    EXPECT_EQ(TestHome::readBytes(path), saved);
    EXPECT_EQ(ArchiveBytes(other, entry), QByteArray("the second copy's edit"));
    EXPECT_EQ(PidInMark(MarkOf(other)), QCoreApplication::applicationPid());
    edit(second.get(), "saved again");
    EXPECT_EQ(second->Save(false), 1); // its own file now: no question
    EXPECT_EQ(ArchiveBytes(other, entry), QByteArray("saved again"));

    first.reset();
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(TestHome::readBytes(path), saved);
}

// A mark another machine left names its user, machine and time; the clerk
// opens the project read-only, not at all, or takes the mark over (the
// copy there being gone), and only that last makes the file this copy's.
TEST_F(OneWriterTest, AMarkOfAnotherMachineIsNamedAndTakenOverOnlyWhenTheClerkSaysSo) {
    const QString path = savedProject(QStringLiteral("远方"));
    const QString mark = MarkOf(path);
    const QByteArray foreign = markText(4242, "远方电脑", "0123456789abcdef0123456789abcdef", "boot-elsewhere", "张三",
                                        "2026-12-01T08:30:00Z");
    const QString since = QDateTime(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm");
    const QString question =
        QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开：\n用户：张三\n电脑：远方电脑\n打开时间：%2\n\n"
                       "可以只读打开这个工程（改动只能另存为其他文件），或者不打开。\n"
                       "如果确认那台电脑上的程序已经退出（例如那台电脑死机或断电），可以解除锁定，正常打开。")
            .arg(path, since);
    const struct {
        int reply;
        bool opens, ours;
    } cases[] = {{mrCancel, false, false}, {mrYes, true, false}, {mrNo, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        ASSERT_TRUE(TestHome::writeBytes(mark, foreign));
        const QByteArray saved = TestHome::readBytes(path);
        answers.expectMessageDialog(question).buttons(mbYes | mbNo | mbCancel).reply(c.reply);
        std::unique_ptr<ProjectFile> project = openAsAnotherCopy(path);
        ASSERT_EQ(project != nullptr, c.opens);
        EXPECT_EQ(TestHome::readBytes(mark) == foreign, !c.ours);
        if (!project)
            continue;
        const QString entry = edit(project.get(), "edited here");
        if (!c.ours)
            answers.expect(Modal::Kind::MessageDialog).textContains(ReadOnlySave).reply(mrNo);
        EXPECT_EQ(project->Save(false), c.ours ? 1 : 0);
        EXPECT_EQ(PidInMark(mark), c.ours ? QCoreApplication::applicationPid() : 4242);
        if (c.ours)
            EXPECT_EQ(ArchiveBytes(path, entry), QByteArray("edited here"));
        else
            EXPECT_EQ(TestHome::readBytes(path), saved);
    }
}

// A mark whose holder is gone from this machine (its process ended, or
// the machine started again since) is taken over without a word; a folder
// that takes no mark still opens its project.
TEST_F(OneWriterTest, AMarkWhoseHolderIsGoneIsTakenOverWithoutAWord) {
    const QString path = savedProject(QStringLiteral("遗留"));
    const QString mark = MarkOf(path);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray hostId = QSysInfo::machineUniqueId();
    const struct {
        const char *what;
        QByteArray text;
    } cases[] = {
        {"process ended", markText(EndedPid(), host, hostId, QSysInfo::bootUniqueId(), "李四", "2026-12-01T08:00:00Z")},
        {"machine restarted",
         markText(QCoreApplication::applicationPid(), host, hostId, "an-earlier-boot", "李四", "2026-12-01T08:00:00Z")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestHome::writeBytes(mark, c.text));
        ProjectFile *project = env->OpenProject(path);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(PidInMark(mark), QCoreApplication::applicationPid());
        const QString entry = edit(project, c.what);
        EXPECT_EQ(project->Save(false), 1);
        EXPECT_EQ(ArchiveBytes(path, entry), QByteArray(c.what));
        EXPECT_EQ(env->controller->CloseProject(project), 1);
        EXPECT_FALSE(QFileInfo::exists(mark));
    }

    // A folder that takes no mark (read-only) opens its project as before.
    ReadOnlyFolder readOnly(files.path());
    if (!readOnly.refuses())
        return;
    ProjectFile *project = env->OpenProject(path);
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(env->controller->CloseProject(project), 1);
}

// The project file replaced by another copy since this one opened it: the
// auto-save and the writers leave it alone without a question; 保存工程
// asks: 取消 leaves the other copy's file, 覆盖 replaces it (and the next
// save asks nothing), 另存为 writes another file.
TEST_F(OneWriterTest, ASaveFindingTheFileChangedSinceAsksAndNeverReplacesItSilently) {
    const QString theirs = savedProject(QStringLiteral("另一份"));
    const struct {
        int reply;
        int written;
    } cases[] = {{mrCancel, 0}, {mrNo, 1}, {mrYes, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        const QString name = QStringLiteral("改动%1").arg(c.reply);
        const QString path = savedProject(name);
        ProjectFile *project = env->OpenProject(path);
        ASSERT_NE(project, nullptr);
        const QString entry = edit(project, "this copy's edit");
        QString why;
        ASSERT_TRUE(ReplaceFile::Copy(theirs, path, &why)) << why.toStdString();
        const QByteArray replaced = TestHome::readBytes(path);

        EXPECT_EQ(project->Save(true), 1);
        project->WriteProperties(false);
        project->WriteAttachmentFolder(false);
        EXPECT_EQ(TestHome::readBytes(path), replaced);
        EXPECT_TRUE(project->modified);

        answers
            .expectMessageDialog(
                QStringLiteral("工程文件“%1”在本工程打开或上次保存之后已被其他程序改变，可能是另一台电脑或另一个程序保存了它。"
                               "如果覆盖，那些改动将会丢失。\n\n另存为：保存到其他文件，这个文件保持不变。\n"
                               "覆盖：用本工程现在的内容替换这个文件。\n取消：不保存。")
                    .arg(path))
            .buttons(mbYes | mbNo | mbCancel)
            .icon(mkWarning)
            .reply(c.reply);
        const QString saveAs = files.filePath(name + QStringLiteral("另存.kpj"));
        if (c.reply == mrYes)
            answers.expectSaveFile().replyFile(saveAs);
        EXPECT_EQ(project->Save(false), c.written);
        ASSERT_EQ(answers.pending(), 0);
        if (c.reply == mrNo) {
            EXPECT_EQ(ArchiveBytes(path, entry), QByteArray("this copy's edit"));
            edit(project, "and again");
            EXPECT_EQ(project->Save(false), 1);
            EXPECT_EQ(ArchiveBytes(path, entry), QByteArray("and again"));
        } else {
            EXPECT_EQ(TestHome::readBytes(path), replaced);
        }
        if (c.reply == mrYes) {
            EXPECT_EQ(project->GetFileName(), saveAs);
            EXPECT_EQ(ArchiveBytes(saveAs, entry), QByteArray("this copy's edit"));
        }
        EXPECT_EQ(project->modified, c.written == 0);
        project->SetModified(false);
        EXPECT_EQ(env->controller->CloseProject(project), 1);
    }
}

// Replaced by another copy while a save writes: the save fails with the
// reason and leaves that copy's file; the next save asks.
TEST_F(OneWriterTest, AFileChangedWhileTheSaveRunsIsNotReplaced) {
    const QString theirs = savedProject(QStringLiteral("另一份"));
    const QString path = savedProject(QStringLiteral("保存中"));
    ProjectFile *project = env->OpenProject(path);
    ASSERT_NE(project, nullptr);
    edit(project, "this copy's edit");
    ProjectFile::WatchReplacesForTests([&](const QString &file) {
        if (file == path) {
            QString why;
            EXPECT_TRUE(ReplaceFile::Copy(theirs, path, &why)) << why.toStdString();
        }
    });
    struct Unwatch {
        ~Unwatch() { ProjectFile::WatchReplacesForTests({}); }
    } unwatch;
    try {
        project->Save(false);
        ADD_FAILURE() << "the save replaced a file changed meanwhile";
    } catch (const EProjectError &e) {
        EXPECT_EQ(e.Cause(), QStringLiteral("工程文件“%1”在保存的过程中被其他程序改变了，没有替换它。").arg(path));
    }
    ProjectFile::WatchReplacesForTests({});
    EXPECT_EQ(TestHome::readBytes(path), TestHome::readBytes(theirs));
    EXPECT_TRUE(project->modified);
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("在本工程打开或上次保存之后已被其他程序改变")).reply(mrCancel);
    EXPECT_EQ(project->Save(false), 0);
    EXPECT_EQ(TestHome::readBytes(path), TestHome::readBytes(theirs));
}

// A copy whose mark another copy took (解除锁定 there) knows it before it
// writes: auto-save and the writers leave the file, 保存工程 says that the
// lock was released and who holds the file now, offering 另存为 only, and
// the close leaves the other copy's mark. A mark merely removed, with no
// holder since, is taken again and the save goes ahead.
TEST_F(OneWriterTest, ACopyThatLostItsMarkKnowsItBeforeItWrites) {
    const QString path = savedProject(QStringLiteral("失去锁定"));
    ProjectFile *project = env->OpenProject(path);
    ASSERT_NE(project, nullptr);
    const QString mark = MarkOf(path);

    ASSERT_TRUE(QFile::remove(mark));
    const QString entry = edit(project, "removed only");
    EXPECT_EQ(project->Save(false), 1);
    EXPECT_EQ(ArchiveBytes(path, entry), QByteArray("removed only"));
    EXPECT_EQ(PidInMark(mark), QCoreApplication::applicationPid());

    const QByteArray foreign = markText(4242, "远方电脑", "0123456789abcdef0123456789abcdef", "boot-elsewhere", "张三",
                                        "2026-12-01T08:30:00Z");
    ASSERT_TRUE(QFile::remove(mark));
    ASSERT_TRUE(TestHome::writeBytes(mark, foreign));
    const QByteArray saved = TestHome::readBytes(path);
    edit(project, "taken elsewhere");
    EXPECT_EQ(project->Save(true), 1);
    project->WriteProperties(false);
    EXPECT_EQ(TestHome::readBytes(path), saved);
    answers.expect(Modal::Kind::MessageDialog)
        .textContains(QStringLiteral("工程文件“%1”的锁定已被解除，现在在另一个运行中的程序中打开，本工程不能再保存到这个文件：\n用户：张三")
                          .arg(path))
        .reply(mrNo);
    EXPECT_EQ(project->Save(false), 0);
    EXPECT_EQ(TestHome::readBytes(path), saved);
    EXPECT_TRUE(project->IsOpenedReadOnly());
    EXPECT_TRUE(project->modified);
    project->SetModified(false);
    EXPECT_EQ(env->controller->CloseProject(project), 1);
    EXPECT_EQ(TestHome::readBytes(mark), foreign);
}

// A first save marks its file only once the file is there: when the file
// is written and about to take its name (where a kill would end the save)
// no mark lies beside it; a save that fails leaves neither; one that
// succeeds leaves the file marked this copy's.
TEST_F(OneWriterTest, AFirstSaveMarksItsFileOnlyOnceTheFileIsThere) {
    ProjectFile *project = env->NewProject(QStringLiteral("首次保存"));
    const QString path = files.filePath(QStringLiteral("首次保存.kpj"));
    bool failing = true;
    int commits = 0;
    ProjectFile::WatchReplacesForTests([&](const QString &file) {
        if (file != path)
            return;
        ++commits;
        EXPECT_FALSE(QFileInfo::exists(MarkOf(path)));
        if (failing)
            throw EProjectError(QStringLiteral("写入中断"));
    });
    struct Unwatch {
        ~Unwatch() { ProjectFile::WatchReplacesForTests({}); }
    } unwatch;
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failing" : "succeeding");
        failing = fails;
        commits = 0;
        answers.expectSaveFile().replyFile(path);
        if (fails) {
            EXPECT_THROW(project->Save(false), EProjectError);
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_FALSE(QFileInfo::exists(MarkOf(path)));
        } else {
            EXPECT_EQ(project->Save(false), 1);
            EXPECT_EQ(PidInMark(MarkOf(path)), QCoreApplication::applicationPid());
        }
        EXPECT_EQ(commits, 1);
    }
    ProjectFile::WatchReplacesForTests({});
    EXPECT_EQ(env->controller->CloseProject(project), 1);
    EXPECT_FALSE(QFileInfo::exists(MarkOf(path)));
}

// One file under two names (a hard link, a link to its folder): this copy
// finds the project it has open, and a project object on the other name is
// told that this copy has it open already, and opens nothing.
TEST_F(OneWriterTest, OneFileUnderTwoNamesIsOneOpenProject) {
    const QString path = savedProject(QStringLiteral("两个名字"));
    QTemporaryDir other;
    const QString hardLink = QDir(other.path()).filePath(QStringLiteral("别名.kpj"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString folderLink = QDir(other.path()).filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(files.path(), folderLink));
    ProjectFile *project = env->OpenProject(path);
    ASSERT_NE(project, nullptr);
    for (const QString &name : {hardLink, folderLink + QStringLiteral("/两个名字.kpj")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(env->OpenProject(name), project);
        answers.expectMessageDialog(QStringLiteral("工程文件“%1”已经在本程序中打开（可能是通过另一个路径或链接）。").arg(name))
            .reply(mrOk);
        EXPECT_EQ(openAsAnotherCopy(name), nullptr);
        ASSERT_EQ(answers.pending(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(MarkOf(hardLink)));
    EXPECT_EQ(env->controller->CloseProject(project), 1);
}
