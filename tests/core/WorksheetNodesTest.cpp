// Windows on worksheet and outside-file nodes, renaming, the recycle bin and
// deleting.

#include "CoreTestSupport.h"

#include "DbTreeView.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"
#include "TestHome.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

// Each test starts with a fresh library and one new project. The modified flag is cleared so a
// test can see whether an operation set it.
class WorksheetNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
        project = env->NewProject(QStringLiteral("节点"));
        project->SetModified(false);
    }
    // Destroying the environment here frees the projects and any remaining fake windows, and
    // restores the globals and TMPDIR, before the fixture's own members are destroyed.
    void TearDown() override { env.reset(); }

    // Makes the node current for the operations that act on the selection, and returns it for
    // those that take a node. A key with no node sets a null current item and returns null.
    QTreeWidgetItem *select(double pt) {
        QTreeWidgetItem *node = FindNode(project->treeView, pt);
        project->treeView->setCurrentItem(node);
        return node;
    }

    // Clears the filter first so records hidden by a filter are still found. After a hit, the
    // table stays on the record so the caller can read its fields.
    bool recordExists(double pt) {
        project->table->SetFiltered(false);
        return project->table->FindKey({pt});
    }

    TestHome home;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
    ProjectFile *project = nullptr;
};

TEST_F(WorksheetNodesTest, AnOpenWindowIsBroughtForwardInsteadOfASecondOne) {
    const double ws = AddWorksheet(project, TjTemplateA, QStringLiteral("表"));
    select(ws);
    // The first open should create exactly one window through the factory. It is loaded once, kind
    // 1, titled from the record, at index 0, with its Excel action enabled.
    project->OpenSelectedDocument();
    ASSERT_EQ(project->documents.size(), 1);
    auto *window = dynamic_cast<FakeDocumentWindow *>(project->documents.first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDocKind(), 1);
    EXPECT_EQ(window->loads, 1);
    EXPECT_EQ(window->GetTitle(), QStringLiteral("表"));
    EXPECT_TRUE(window->excelAction->isEnabled());
    EXPECT_EQ(window->GetProjectIndex(), 0);
    EXPECT_EQ(env->main.frozen, 0);

    // Opening the same worksheet again must not create a window (factory.created stays at 1). The
    // listed window is shown again instead, so shows goes to 2.
    project->OpenSelectedDocument();
    EXPECT_EQ(project->documents.size(), 1);
    EXPECT_EQ(env->factory.created, 1);
    EXPECT_EQ(window->shows, 2);

    // Folders and templates open nothing.
    select(TjTemplateA);
    project->OpenSelectedDocument();
    EXPECT_EQ(env->factory.created, 1);
}

// A worksheet whose workbook cannot be read gets no window: none is kept,
// listed or put on the bar.
TEST_F(WorksheetNodesTest, AWindowWhoseWorkbookCannotBeReadIsNotKept) {
    const double ws = AddWorksheet(project, TjTemplateA, QStringLiteral("坏"));
    // FailLoads is a process-wide static, so it is switched off straight after the call. Left on,
    // every later load would fail, in this test and in the tests after it.
    FakeDocumentWindow::FailLoads() = true;
    EXPECT_EQ(project->OpenDocument(ws, nullptr, ntWorksheet), nullptr);
    FakeDocumentWindow::FailLoads() = false;
    // A window was created but its LoadDocument returned false. An empty Alive set means it was
    // deleted, and no bar button exists because a window adds its button only after the FailLoads
    // check.
    EXPECT_EQ(env->factory.created, 1);
    EXPECT_TRUE(FakeDocumentWindow::Alive().isEmpty());
    EXPECT_TRUE(project->documents.isEmpty());
    EXPECT_TRUE(env->controller->windowButtons.isEmpty());
    // With the switch off, the same key opens normally, so the failed attempt left nothing
    // blocking it.
    EXPECT_NE(project->OpenDocument(ws, nullptr, ntWorksheet), nullptr);
}

TEST_F(WorksheetNodesTest, ClosingAWindowRenumbersTheOthers) {
    QList<IEditWindow *> windows;
    for (const char *title : {"一", "二", "三"})
        windows.append(project->OpenDocument(AddWorksheet(project, TjTemplateA, QString::fromUtf8(title)), nullptr, 0));
    // Kind 53 opens an outside-file window for key 4242, which has no record. It is listed after
    // the three worksheets (index 3) and is not a document window.
    IEditWindow *outside = project->OpenDocument(4242, nullptr, 53);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->GetProjectFile(), project);
    EXPECT_EQ(outside->GetProjectIndex(), 3);
    EXPECT_EQ(outside->AsDocument(), nullptr);

    // Closing goes through Closing(), which calls RemoveDocument with the window's index. Every
    // window after it moves down one place: 0, 2, 3 become 0, 1, 2.
    windows[1]->CloseWindow();
    EXPECT_EQ(project->documents, (QList<IEditWindow *>{windows[0], windows[2], outside}));
    EXPECT_EQ(windows[0]->GetProjectIndex(), 0);
    EXPECT_EQ(windows[2]->GetProjectIndex(), 1);
    EXPECT_EQ(outside->GetProjectIndex(), 2);
    // Index 7 is past the three listed windows.
    project->RemoveDocument(7); // out of range: nothing
    EXPECT_EQ(project->documents.size(), 3);
}

TEST_F(WorksheetNodesTest, RecyclingHidesOrKeepsTheNodeByTheSwitch) {
    const double hidden = AddWorksheet(project, TjTemplateA, QStringLiteral("藏"));
    const double shown = AddWorksheet(project, TjTemplateA, QStringLiteral("显"));
    // A QPointer becomes null once its widget is deleted, which shows whether recycling closed the
    // window.
    QPointer<QWidget> hiddenWindow = project->OpenDocument(hidden, nullptr, 0)->GetWindow();
    QPointer<QWidget> shownWindow = project->OpenDocument(shown, nullptr, 0)->GetWindow();
    project->SetModified(false);

    // With the global switch off, recycling removes the node and closes the window. The record
    // stays, with Deleted set, and the workbook file stays too.
    ShowRecycledDocs = false;
    project->MoveToRecycleBin(select(hidden));
    EXPECT_EQ(FindNode(project->treeView, hidden), nullptr);
    EXPECT_TRUE(hiddenWindow.isNull());
    EXPECT_TRUE(project->modified);
    ASSERT_TRUE(recordExists(hidden));
    EXPECT_TRUE(project->table->FieldByName("Deleted")->AsBoolean());
    EXPECT_TRUE(QFileInfo::exists(WorksheetFile(project, hidden)));

    // With the switch on, the same node stays in the tree with image 6 and its Deleted flag set,
    // and the open window is left alone.
    ShowRecycledDocs = true;
    QTreeWidgetItem *node = select(shown);
    project->MoveToRecycleBin(node);
    EXPECT_EQ(FindNode(project->treeView, shown), node);
    EXPECT_EQ(NodeImageIndex(node), 6);
    EXPECT_TRUE(GetNodeRec(node)->Deleted);
    EXPECT_FALSE(shownWindow.isNull());

    // Restored with its verdict: a worksheet that is not qualified shows 11
    // at once, as the next build does.
    ASSERT_TRUE(recordExists(shown));
    // Jj is changed only in the record, while the node still holds the old value. The image 11 and
    // Jj false expected after the restore can therefore only come from reading the record.
    project->table->Edit();
    project->table->FieldByName("Jj")->SetAsBoolean(false);
    project->table->Post();
    select(shown);
    project->RestoreSelectedDocument();
    EXPECT_EQ(NodeImageIndex(node), 11);
    EXPECT_FALSE(GetNodeRec(node)->Jj);
    EXPECT_FALSE(GetNodeRec(node)->Deleted);
    ASSERT_TRUE(recordExists(shown));
    EXPECT_FALSE(project->table->FieldByName("Deleted")->AsBoolean());
    project->RefreshTree();
    EXPECT_EQ(NodeImageIndex(FindNode(project->treeView, shown)), 11);
    // A null node is passed last, and nothing is checked after it; the call only has to return.
    project->MoveToRecycleBin(nullptr);
}

// The recycled worksheets' sketches go with them, the working folder
// listed once for all of them.
TEST_F(WorksheetNodesTest, EmptyingTheRecycleBinRemovesRecordsAndNodes) {
    // The switch is on so the recycled nodes stay in the tree until the bin is emptied.
    ShowRecycledDocs = true;
    const double a = AddWorksheet(project, TjTemplateA, QStringLiteral("甲"));
    const double b = AddWorksheet(project, TjTemplateA, QStringLiteral("乙"));
    const double kept = AddWorksheet(project, TjTemplateB, QStringLiteral("丙"));
    const double c = AddWorksheet(project, TjTemplateB, QStringLiteral("丁"));
    // Each of the four worksheets gets a sketch file named by SketchNames::FileName for cell
    // "0!B2". Only the one for kept should survive.
    for (const double pt : {a, b, kept, c})
        ASSERT_TRUE(TestHome::writeBytes(
            project->GetWorkFolder() + u'/' + SketchNames::FileName(pt, QStringLiteral("0!B2")), "sketch"));
    project->MoveToRecycleBin(select(a));
    project->MoveToRecycleBin(select(b));
    project->MoveToRecycleBin(select(c));
    const QString fileA = WorksheetFile(project, a);
    project->SetModified(false);

    // ListingsForTests counts listings of a folder. A difference of 1 means the three recycled
    // worksheets' sketches were found with a single listing.
    const int listings = SketchNames::ListingsForTests();
    // The return value is the number of records removed: a, b and c.
    EXPECT_EQ(project->EmptyRecycleBin(), 3);
    EXPECT_EQ(SketchNames::ListingsForTests() - listings, 1);
    EXPECT_EQ(SketchNames::FilesIn(project->GetWorkFolder()),
              QStringList{SketchNames::FileName(kept, QStringLiteral("0!B2"))});
    EXPECT_FALSE(recordExists(a));
    EXPECT_FALSE(recordExists(b));
    EXPECT_TRUE(recordExists(kept));
    EXPECT_EQ(FindNode(project->treeView, a), nullptr);
    EXPECT_EQ(FindNode(project->treeView, b), nullptr);
    EXPECT_NE(FindNode(project->treeView, kept), nullptr);
    EXPECT_TRUE(QFileInfo::exists(fileA)); // the workbook stays in the working folder
    EXPECT_FALSE(project->table->Filtered());
    EXPECT_TRUE(project->modified);

    project->SetModified(false);
    // An empty bin returns 0 but still sets the modified flag.
    EXPECT_EQ(project->EmptyRecycleBin(), 0);
    EXPECT_TRUE(project->modified);
}

TEST_F(WorksheetNodesTest, RenameAndDelete) {
    const double ws = AddWorksheet(project, TjTemplateA, QStringLiteral("旧名"));
    QPointer<QWidget> window = project->OpenDocument(ws, nullptr, 0)->GetWindow();
    project->SetModified(false);
    // Renaming writes the new Title into the record and marks the project modified.
    project->RenameDocument(ws, QStringLiteral("新名"));
    ASSERT_TRUE(recordExists(ws));
    EXPECT_EQ(project->table->FieldByName("Title")->AsString(), QStringLiteral("新名"));
    EXPECT_TRUE(project->modified);

    // A key with no record changes nothing, and the test expects no error.
    project->RenameDocument(123456, QStringLiteral("无")); // no record: nothing
    const QString file = WorksheetFile(project, ws);
    project->SetModified(false);
    // Deleting removes the record and the node and closes the open window, but the workbook file
    // stays in the work folder.
    project->DeleteDocument(select(ws));
    EXPECT_FALSE(recordExists(ws));
    EXPECT_EQ(FindNode(project->treeView, ws), nullptr);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(project->modified);
    EXPECT_TRUE(QFileInfo::exists(file));
}

// Windows still listed when a project is deleted lose their project.
TEST_F(WorksheetNodesTest, TheProjectLetsGoOfItsWindowsWhenDeleted) {
    // The window is still alive after RemoveProject and is deleted later by the CoreEnvironment
    // destructor through the Alive set.
    auto *window = dynamic_cast<FakeDocumentWindow *>(
        project->OpenDocument(AddWorksheet(project, TjTemplateA, QStringLiteral("表")), nullptr, 0));
    env->controller->RemoveProject(project);
    EXPECT_EQ(window->GetProjectFile(), nullptr);
}

} // namespace
