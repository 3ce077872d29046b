// The open-project registry: the window bar, finding windows, saving and
// closing all projects, auto-save, the reference contents, and operations
// that arrive while a project is busy.

#include "CoreTestSupport.h"

#include "AppFolder.h"
#include "Gb18030.h"
#include "KeyText.h"
#include "LongWork.h"
#include "ProjectFile.h"
#include "ProjectIdentity.h"
#include "QxSpeedButton.h"
#include "RegistryKeys.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TestHome.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

class CenterControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
    }
    void TearDown() override { env.reset(); }

    // A saved project with one open worksheet window.
    ProjectFile *savedProject(const QString &name, FakeDocumentWindow **window = nullptr) {
        ProjectFile *project = env->NewProject(name);
        const double ws = AddWorksheet(project, TjTemplateA, name + QStringLiteral("表"));
        answers.expectSaveFile().replyFile(files.filePath(name));
        EXPECT_EQ(project->Save(false), 1);
        auto *opened = dynamic_cast<FakeDocumentWindow *>(project->OpenDocument(ws, nullptr, 0));
        if (window)
            *window = opened;
        return project;
    }

    void setAutoSave(bool on, int mode, int interval = 2) {
        TIniFile ini(AppFolder::settingsFile());
        ini.WriteBool("AutoSave", "UseAutoSave", on);
        ini.WriteInteger("AutoSave", "AutoSaveMode", mode);
        ini.WriteInteger("AutoSave", "Interval", interval);
    }

    TestHome home;
    QTemporaryDir files;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
};

TEST_F(CenterControllerTest, BarButtonsAreLaidOutLeftToRight) {
    ProjectFile *project = env->NewProject(QStringLiteral("窗口"));
    const double a = AddWorksheet(project, TjTemplateA, QStringLiteral("ab"));
    // 19 bytes: a cut after 18 bytes would split the ninth character.
    const QString longTitle = QStringLiteral("x一二三四五六七八九十十一十二");
    const double b = AddWorksheet(project, TjTemplateB, longTitle);
    project->OpenDocument(a, nullptr, 0);
    project->OpenDocument(b, nullptr, 0);
    CenterController &c = *env->controller;
    ASSERT_EQ(c.windowButtons.size(), 2);
    const QFontMetrics metrics(env->main.panelDocs->font());

    QxSpeedButton *first = c.windowButtons.at(0);
    QxSpeedButton *second = c.windowButtons.at(1);
    EXPECT_EQ(first->parentWidget(), env->main.panelDocs);
    EXPECT_EQ(first->geometry(), QRect(1, 1, metrics.horizontalAdvance(QStringLiteral("ab")) + 38, 22));
    EXPECT_EQ(first->Tag, 0);
    ASSERT_GT(metrics.horizontalAdvance(longTitle), 160);
    EXPECT_EQ(second->geometry(), QRect(first->geometry().right() + 2, 1, 160, 22));
    EXPECT_EQ(second->Tag, 1);
    EXPECT_EQ(second->text(), QStringLiteral("x一二三四五六七八...")); // 17 bytes, whole characters
    EXPECT_EQ(second->toolTip(), longTitle);
    EXPECT_EQ(env->main.panelDocs->minimumWidth(), second->geometry().right() + 2);

    // A layout after the first keeps the same widths.
    c.LayoutWindowButtons();
    EXPECT_EQ(second->geometry().width(), 160);
    EXPECT_EQ(second->text(), QStringLiteral("x一二三四五六七八..."));

    // Closing the first window moves the second to the front.
    dynamic_cast<FakeDocumentWindow *>(c.GetButtonWindow(0))->CloseWindow();
    ASSERT_EQ(c.windowButtons.size(), 1);
    EXPECT_EQ(c.windowButtons.at(0)->geometry().left(), 1);
    EXPECT_EQ(c.windowButtons.at(0)->Tag, 0);
}

TEST_F(CenterControllerTest, LookupsByPathKeyAndIndex) {
    ProjectFile *project = env->NewProject(QStringLiteral("查找"));
    const double ws = AddWorksheet(project, TjTemplateA, QStringLiteral("表"));
    IEditWindow *window = project->OpenDocument(ws, nullptr, 0);
    IEditWindow *outside = project->OpenDocument(9999, nullptr, 52);
    CenterController &c = *env->controller;

    EXPECT_EQ(c.IndexOfProject(project->GetFileName()), 0);
    EXPECT_EQ(c.IndexOfProject(project->GetFileName().toUpper()), -1);
    EXPECT_EQ(c.GetProject(0), project);
    EXPECT_EQ(c.GetProject(1), nullptr);
    EXPECT_EQ(c.FindDocumentWindow(project->GetFileName(), KeyText::FromDouble(ws)), window);
    EXPECT_EQ(c.FindDocumentWindow(project->GetFileName(), QStringLiteral("9999")), outside);
    EXPECT_EQ(c.FindDocumentWindow(project->GetFileName() + u'x', KeyText::FromDouble(ws)), nullptr);
    EXPECT_EQ(c.FindDocumentWindow(project->GetFileName(), QStringLiteral("not a key")), nullptr);
    EXPECT_EQ(c.GetButtonWindow(0), window);
    EXPECT_EQ(c.GetButtonDocument(0), window->AsDocument());
    EXPECT_EQ(c.GetButtonWindow(1), outside);
    EXPECT_EQ(c.GetButtonDocument(1), nullptr);
    EXPECT_EQ(c.GetButtonWindow(2), nullptr);
    EXPECT_EQ(c.GetButtonWindow(-1), nullptr);
}

TEST_F(CenterControllerTest, BarButtonClicksBringForwardAndClose) {
    ProjectFile *project = env->NewProject(QStringLiteral("按钮"));
    auto *a = dynamic_cast<FakeDocumentWindow *>(project->OpenDocument(AddWorksheet(project, TjTemplateA, "a"), nullptr, 0));
    auto *b = dynamic_cast<FakeDocumentWindow *>(project->OpenDocument(AddWorksheet(project, TjTemplateA, "b"), nullptr, 0));
    QxSpeedButton *buttonA = a->button;
    QxSpeedButton *buttonB = b->button;
    buttonA->click();
    EXPECT_EQ(a->maximizes, 1);
    EXPECT_TRUE(buttonA->IsDown());
    buttonB->click();
    EXPECT_TRUE(buttonB->IsDown());
    EXPECT_FALSE(buttonA->IsDown());
    EXPECT_EQ(env->main.popupTag, 1);
    EXPECT_EQ(env->main.frozen, 0);
    buttonA->ButtonMouseUp(Qt::RightButton, QPoint(2, 2));
    EXPECT_EQ(env->main.popupTag, 0);

    QPointer<QxSpeedButton> guard(buttonA);
    buttonA->ButtonDblClick();
    EXPECT_EQ(project->documents.size(), 2); // closed once the click has finished
    QCoreApplication::processEvents();
    EXPECT_EQ(project->documents.size(), 1);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(b->GetProjectIndex(), 0);
}

// Saving all goes on past projects with nothing to write, and stops only
// where the user cancels a first-save dialog.
TEST_F(CenterControllerTest, SaveAllGoesOnPastUnmodifiedProjects) {
    ProjectFile *clean = savedProject(QStringLiteral("干净"));
    ProjectFile *changed = savedProject(QStringLiteral("已改"));
    ASSERT_FALSE(clean->modified);
    changed->SetModified(true);
    EXPECT_EQ(env->controller->SaveAll(false), 1);
    EXPECT_FALSE(changed->modified);
    // The project is named, not its file's whole path.
    EXPECT_TRUE(env->main.progress.contains(QStringLiteral("50 正在保存工程“已改”"))) << env->main.progress.join(u'|').toStdString();
    EXPECT_EQ(env->main.progress.last(), QStringLiteral("0 已保存全部工程。"));

    ProjectFile *unnamed = env->NewProject(QStringLiteral("新"));
    ProjectFile *after = savedProject(QStringLiteral("其后"));
    after->SetModified(true);
    answers.expectSaveFile().cancel();
    EXPECT_EQ(env->controller->SaveAll(false), 0);
    EXPECT_TRUE(unnamed->modified);
    EXPECT_TRUE(after->modified); // saving stopped at the cancelled dialog
}

TEST_F(CenterControllerTest, CloseAllStopsAtTheFirstRefusal) {
    savedProject(QStringLiteral("一"));
    ProjectFile *refusing = savedProject(QStringLiteral("二"));
    ProjectFile *last = savedProject(QStringLiteral("三"));
    refusing->SetModified(true);
    answers.expectMessageDialog(ProjectIdentity(refusing) + QStringLiteral("还没有保存，是否保存？")).reply(mrCancel);
    EXPECT_EQ(env->controller->CloseAll(), 0);
    EXPECT_EQ(env->controller->Projects(), (QList<ProjectFile *>{refusing, last}));
    refusing->SetModified(false);
    EXPECT_EQ(env->controller->CloseAll(), 1);
    EXPECT_TRUE(env->controller->Projects().isEmpty());
}

// Projects freed without being closed (the main window going with projects
// open, or a controller going with projects listed) take their working
// folders along and leave their recovery entries, as a run that did not
// close them does; their windows lose the project.
TEST_F(CenterControllerTest, ProjectsFreedWithoutClosingKeepTheirRecoveryEntries) {
    const auto entryExists = [](const QString &key) {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        return reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + key, false);
    };
    FakeDocumentWindow *window = nullptr;
    ProjectFile *saved = savedProject(QStringLiteral("一"), &window);
    ProjectFile *created = env->NewProject(QStringLiteral("二"));
    const QStringList folders{saved->GetWorkFolder(), created->GetWorkFolder()};
    const QStringList keys{saved->recoveryKey, created->recoveryKey};
    env->controller->FreeProjects();
    EXPECT_TRUE(env->controller->Projects().isEmpty());
    EXPECT_EQ(window->GetProjectFile(), nullptr);
    for (const QString &folder : folders)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const QString &key : keys)
        EXPECT_TRUE(entryExists(key)) << key.toStdString();

    QString folder;
    {
        CenterController other;
        ProjectFile *project = other.AddProject(std::make_unique<ProjectFile>(nullptr, nullptr));
        project->CreateNew();
        folder = project->GetWorkFolder();
        ASSERT_TRUE(QFileInfo(folder).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(CenterControllerTest, AutoSaveTimerFollowsTheSettings) {
    CenterController &c = *env->controller;
    // A fresh install saves every 6 minutes, as the auto-save dialog shows.
    c.SetupAutoSave();
    ASSERT_NE(c.autoSaveTimer(), nullptr);
    EXPECT_EQ(c.autoSaveTimer()->interval(), 6 * 60000);
    setAutoSave(false, 0);
    c.SetupAutoSave();
    EXPECT_EQ(c.autoSaveTimer(), nullptr);
    setAutoSave(true, 0, 5);
    c.SetupAutoSave();
    ASSERT_NE(c.autoSaveTimer(), nullptr);
    EXPECT_EQ(c.autoSaveTimer()->interval(), 5 * 60000);
    EXPECT_TRUE(c.autoSaveTimer()->isActive());
    setAutoSave(true, 0, 0); // no interval of zero minutes
    c.SetupAutoSave();
    EXPECT_EQ(c.autoSaveTimer()->interval(), 60000);
    setAutoSave(false, 0);
    c.SetupAutoSave();
    EXPECT_EQ(c.autoSaveTimer(), nullptr);
}

TEST_F(CenterControllerTest, AutoSaveModes) {
    FakeDocumentWindow *windowA = nullptr, *windowB = nullptr;
    ProjectFile *a = savedProject(QStringLiteral("甲"), &windowA);
    ProjectFile *b = savedProject(QStringLiteral("乙"), &windowB);
    const QDateTime aWritten = QFileInfo(a->tempFileName).lastModified();

    // Mode 0: every modified project into its working copy; they stay modified.
    a->SetModified(true);
    b->SetModified(true);
    windowA->SetDocModified(true);
    const QDateTime fileA = QFileInfo(a->GetFileName()).lastModified();
    setAutoSave(true, 0);
    QThread::msleep(10);
    env->controller->OnAutoSaveTimer();
    EXPECT_TRUE(a->modified);
    EXPECT_TRUE(b->modified);
    EXPECT_GT(QFileInfo(a->tempFileName).lastModified(), aWritten);
    EXPECT_EQ(QFileInfo(a->GetFileName()).lastModified(), fileA);
    EXPECT_TRUE(FakeDocumentWindow::Log().contains(QStringLiteral("save 甲表")));
    EXPECT_TRUE(windowA->IsDocModified()); // a working-copy save keeps the mark
    EXPECT_EQ(windowA->autoSaves, 1);      // the program's own save: a cell being typed stays open

    // Mode 1: the active project only (the second page).
    const QDateTime before = QFileInfo(a->tempFileName).lastModified();
    setAutoSave(true, 1);
    QThread::msleep(10);
    env->controller->OnAutoSaveTimer();
    EXPECT_EQ(QFileInfo(a->tempFileName).lastModified(), before);

    // Mode 2: the active worksheet window, as its save action would (clearing the mark).
    setAutoSave(true, 2);
    FakeDocumentWindow::Log().clear();
    env->main.activeWindow = windowA;
    env->controller->OnAutoSaveTimer();
    EXPECT_EQ(FakeDocumentWindow::Log(), QStringList{QStringLiteral("save 甲表")});
    EXPECT_EQ(windowA->autoSaves, 2);
    EXPECT_FALSE(windowA->IsDocModified());
    IEditWindow *outside = a->OpenDocument(77, nullptr, 50);
    env->main.activeWindow = outside;
    windowA->SetDocModified(true);
    env->controller->OnAutoSaveTimer();
    EXPECT_EQ(FakeDocumentWindow::Log().size(), 1);

    // Switched off: the tick does nothing.
    setAutoSave(false, 0);
    env->main.activeWindow = windowA;
    env->controller->OnAutoSaveTimer();
    EXPECT_EQ(FakeDocumentWindow::Log().size(), 1);
    env->main.activeWindow = nullptr;
}

// A tick inside long work, of any project or of none (another project's
// import, a command's question), saves nothing; the next tick after it does.
TEST_F(CenterControllerTest, ATickInsideLongWorkWaitsForTheNext) {
    FakeDocumentWindow *window = nullptr;
    ProjectFile *editing = savedProject(QStringLiteral("甲"), &window);
    ProjectFile *importing = savedProject(QStringLiteral("乙"));
    editing->SetModified(true);
    window->SetDocModified(true);
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        setAutoSave(true, mode);
        env->main.activeWindow = window;
        env->navigator.pages->setCurrentIndex(env->navigator.PageIndexOf(editing->tabSheet));
        {
            const ProjectFile::BusyScope busy(importing);
            env->controller->OnAutoSaveTimer();
        }
        {
            const LongWork work;
            env->controller->OnAutoSaveTimer();
        }
        EXPECT_EQ(window->autoSaves, 0);
    }
    env->controller->OnAutoSaveTimer();
    EXPECT_EQ(window->autoSaves, 1);
    env->main.activeWindow = nullptr;
}

// A save, close or auto-save that arrives while a save or close of the same
// project lets messages run is skipped, never run inside it; a skipped
// close tells the clerk.
TEST_F(CenterControllerTest, OperationsArrivingDuringASaveOrCloseAreSkipped) {
    FakeDocumentWindow *window = nullptr;
    ProjectFile *project = savedProject(QStringLiteral("忙"), &window);
    project->SetModified(true);
    window->SetDocModified(true);
    setAutoSave(true, 0);

    int nestedClose = -1;
    int nestedAutoSaves = -1;
    ProjectFile::SaveOutcome nestedSave = ProjectFile::SaveOutcome::Written;
    window->duringSave = [&] {
        env->controller->OnAutoSaveTimer();
        nestedAutoSaves = window->autoSaves;
        project->Save(true);
        nestedSave = project->LastSaveOutcome();
        nestedClose = env->controller->CloseProject(project);
    };
    // The close is refused, and says so.
    answers.expectMessageDialog(ProjectIdentity(project) +
                                QStringLiteral("正在进行其他操作，现在不能关闭。请等操作完成后再关闭工程。"))
        .reply(mrOk);
    EXPECT_EQ(project->Save(false), 1);
    EXPECT_EQ(nestedAutoSaves, 0);
    EXPECT_EQ(nestedSave, ProjectFile::SaveOutcome::Busy);
    EXPECT_EQ(nestedClose, 0);
    EXPECT_EQ(project->LastSaveOutcome(), ProjectFile::SaveOutcome::Written);
    EXPECT_FALSE(project->modified);
    EXPECT_TRUE(env->controller->Projects().contains(project));

    // During Close's question an auto-save of the project is skipped too.
    project->SetModified(true);
    int nestedResult = -1;
    answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？")).handle([&](const Modal::Question &) {
        nestedResult = project->Save(true);
        Modal::Answer answer;
        answer.result = mrNo;
        return answer;
    });
    EXPECT_EQ(env->controller->CloseProject(project), 1);
    EXPECT_EQ(nestedResult, 0);
}

TEST_F(CenterControllerTest, ReferenceContentsComeFromAndGoBackToTheSettings) {
    const QString section = QStringLiteral("工作表参照内容");
    {
        TIniFile ini(AppFolder::settingsFile());
        ini.WriteString(section, QStringLiteral("施工单位"), QStringLiteral("一建"));
        ini.WriteString(section, QStringLiteral("监理"), QString());
    }
    auto controller = std::make_unique<CenterController>();
    EXPECT_EQ(controller->cellRefContents, (QStringList{QStringLiteral("施工单位=一建"), QStringLiteral("监理=")}));
    // Lines the file cannot hold are passed over; the others are written.
    controller->cellRefContents = {QStringLiteral("甲=1"), QStringLiteral("=无名"), QStringLiteral("[坏=1"),
                                   QStringLiteral("甲=2"), QStringLiteral("两行=a\nb"), QStringLiteral("乙=x=y")};
    controller.reset();
    TIniFile ini(AppFolder::settingsFile());
    QStringList lines;
    ini.ReadSectionValues(section, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("甲=1"), QStringLiteral("乙=x=y")}));

    ini.WriteBool("SysProperty", "SaveCellRefFields", false);
    controller = std::make_unique<CenterController>();
    controller->cellRefContents = {QStringLiteral("丙=3")};
    controller.reset();
    ini.ReadSectionValues(section, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("甲=1"), QStringLiteral("乙=x=y")}));
}

} // namespace
