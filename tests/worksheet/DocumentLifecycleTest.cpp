// Worksheet windows against the life of their project and tree: unreadable
// workbooks open nothing and stay untouched, recycling, deleting and
// emptying the bin close the windows first (a cancel changes nothing), tree
// rebuilds leave windows finding their node by key, and a project that goes
// first leaves no window pointing at it.

#include "WorksheetTestSupport.h"

#include "CenterController.h"
#include "CllCodec.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "EvaluationHook.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

QByteArray ReadBytes(const QString &path) { return TestHome::readBytes(path); }

void WriteBytes(const QString &path, const QByteArray &bytes) { ASSERT_TRUE(TestHome::writeBytes(path, bytes)); }

class DocumentLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
        file = coretest::WorksheetFile(project, worksheet);
        showRecycled = ShowRecycledDocs;
    }
    void TearDown() override { ShowRecycledDocs = showRecycled; }

    QString SavedText() const { return ReadWorkbook(file, GetDocumentPassword())->GetCellString(1, 1, 0); }

    bool RecordExists(double pt) {
        project->table->SetFiltered(false);
        return project->table->FindKey({pt});
    }

    void ExpectSaveQuestion(int answer) {
        answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(answer);
    }

    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    ProjectFile *project = nullptr;
    double worksheet = 0;
    QString file;
    bool showRecycled = false;
};

} // namespace

// A worksheet whose workbook is missing, cut, locked with another password
// or written by a newer version says why and opens no window; the file
// stays exactly as it was, and no evaluation marks are put into it.
TEST_F(DocumentLifecycleTest, AnUnreadableWorkbookOpensNoWindowAndStaysUntouched) {
    const QByteArray good = ReadBytes(file);
    ASSERT_FALSE(good.isEmpty());
    const QByteArray otherPassword = [&] {
        TCell cell;
        cell.S(1, 1, 0, QStringLiteral("张工"));
        cell.SetFilePassword(QStringLiteral("别的密码"));
        const QString other = file + QStringLiteral(".other");
        EXPECT_GT(cell.SaveFile(other, 0), 0);
        const QByteArray bytes = ReadBytes(other);
        QFile::remove(other);
        return bytes;
    }();
    const struct {
        const char *name;
        QByteArray bytes; // empty: no file at all
        QString reason;
    } cases[] = {
        {"missing", QByteArray(), QStringLiteral("工作表文件不存在。")},
        {"cut", good.left(good.size() / 2), QStringLiteral("工作表文件已经损坏。")},
        {"password", otherPassword, QStringLiteral("工作表文件的密码不正确。")},
        {"newer", QByteArray("PALVCLL\x1A\x09\x00\x00\x00", 12) + QByteArray(40, 'x'),
         QStringLiteral("较新版本")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.isEmpty())
            QFile::remove(file);
        else
            WriteBytes(file, c.bytes);
        answers.expect(Modal::Kind::MessageDialog).textContains(c.reason).reply(mrOk);
        EXPECT_EQ(env.Open(project, worksheet), nullptr);
        EXPECT_TRUE(answers.questions().last().text.contains(QStringLiteral("土方开挖一段")));
        WorksheetEnvironment::FlushDeletes();
        EXPECT_TRUE(project->documents.isEmpty());
        EXPECT_TRUE(env.controller->windowButtons.isEmpty());
        EXPECT_EQ(QFileInfo::exists(file), !c.bytes.isEmpty());
        EXPECT_EQ(ReadBytes(file), c.bytes);
    }

    // The single-click preview shows nothing of it either.
    WriteBytes(file, good.left(good.size() / 2));
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("工作表文件已经损坏。")).reply(mrOk);
    TformDocument *preview = env.Preview(project, 3, worksheet);
    EXPECT_FALSE(preview->loaded);
    EXPECT_EQ(ReadBytes(file), good.left(good.size() / 2));

    // Once the file is whole again the worksheet opens as ever.
    WriteBytes(file, good);
    TformDocument *doc = env.Open(project, worksheet);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->loaded);
}

// Recycling (bin hidden), deleting and emptying the bin close a modified
// window first with its save question while record and node are still
// there; 是 saves it, 取消 stops the command with nothing changed.
TEST_F(DocumentLifecycleTest, RemovingAWorksheetClosesItsWindowFirstAndACancelChangesNothing) {
    enum Command { Recycle, Delete, Empty };
    const auto run = [&](Command command) {
        switch (command) {
        case Recycle:
            ShowRecycledDocs = false;
            return project->MoveToRecycleBin(FindNodeByKey(project->treeView, worksheet));
        case Delete:
            return project->DeleteDocument(FindNodeByKey(project->treeView, worksheet));
        case Empty:
            return project->EmptyRecycleBin() >= 1;
        }
        return false;
    };
    // With a file of its own, 是 saves the worksheet alone.
    QTemporaryDir files;
    answers.expectSaveFile().replyFile(files.filePath(QStringLiteral("滨江花园.kpj")));
    ASSERT_EQ(project->Save(false), 1);
    for (const Command command : {Recycle, Delete, Empty}) {
        SCOPED_TRACE(int(command));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("表%1").arg(int(command)));
        file = coretest::WorksheetFile(project, worksheet);
        if (command == Empty) {
            // In the bin, shown there, with its window still open.
            ShowRecycledDocs = true;
            ASSERT_TRUE(project->MoveToRecycleBin(FindNodeByKey(project->treeView, worksheet)));
        }
        QPointer<TformDocument> doc = env.Open(project, worksheet);
        ASSERT_NE(doc, nullptr);
        EditFirstCell(doc, QStringLiteral("未保存"));
        const bool recycled = command == Empty;

        ExpectSaveQuestion(mrCancel);
        EXPECT_FALSE(run(command));
        WorksheetEnvironment::FlushDeletes();
        ASSERT_FALSE(doc.isNull());
        EXPECT_TRUE(doc->modified);
        EXPECT_NE(FindNodeByKey(project->treeView, worksheet), nullptr);
        ASSERT_TRUE(RecordExists(worksheet));
        EXPECT_EQ(project->table->FieldByName("Deleted")->AsBoolean(), recycled);

        ExpectSaveQuestion(mrYes);
        EXPECT_TRUE(run(command));
        WorksheetEnvironment::FlushDeletes();
        EXPECT_TRUE(doc.isNull());
        EXPECT_TRUE(project->documents.isEmpty());
        EXPECT_EQ(FindNodeByKey(project->treeView, worksheet), nullptr);
        EXPECT_EQ(RecordExists(worksheet), command == Recycle);
        // Saved while its record was still there: no "没有定位到工作表节点。".
        EXPECT_EQ(SavedText(), QStringLiteral("未保存"));
        EXPECT_TRUE(QFileInfo::exists(file));
    }
}

// Tree rebuilds free every node; a window looks its node up by key, so a
// save after a rebuild still finds its template and re-runs the evaluation.
TEST_F(DocumentLifecycleTest, AWindowFindsItsNodeByKeyAfterTreeRebuilds) {
    int runs = 0;
    const EvaluationHook::Function before = EvaluationHook::Set([&](ProjectFile *) { ++runs; });
    const double measured = env.AddWorksheet(project, 3204, QStringLiteral("实测实量"));
    // Another node selected while it opens: the window still has its own.
    project->treeView->setCurrentItem(FindNodeByKey(project->treeView, worksheet));
    TformDocument *doc = env.Open(project, measured);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->OwnTreeNode(), FindNodeByKey(project->treeView, measured));
    EXPECT_EQ(doc->TemplateKey(), 3204.0);

    for (int i = 0; i < 3; ++i)
        project->RefreshTree();
    QTreeWidgetItem *node = FindNodeByKey(project->treeView, measured);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(doc->OwnTreeNode(), node);
    EditFirstCell(doc, QStringLiteral("重建后"));
    EXPECT_EQ(doc->SaveDocument(false), 1);
    EXPECT_EQ(runs, 1);

    // A tree that no longer shows the worksheet: no node, and the save
    // still writes the workbook.
    project->treeView->clear();
    EXPECT_EQ(doc->OwnTreeNode(), nullptr);
    EditFirstCell(doc, QStringLiteral("无节点"));
    EXPECT_EQ(doc->SaveDocument(false), 1);
    EvaluationHook::Set(before);
}

// A project freed while the preview window (listed nowhere) still shows one
// of its worksheets leaves the preview without a project, not with a
// dangling one.
TEST_F(DocumentLifecycleTest, AProjectThatGoesFirstDetachesThePreviewAndItsWindows) {
    TformDocument *preview = env.Preview(project, 3, worksheet);
    ASSERT_EQ(preview->projectFile, project);
    QPointer<TformDocument> doc = env.Open(project, worksheet);
    ASSERT_NE(doc, nullptr);
    FreeTreeData(project->treeView);
    env.controller->RemoveProject(project);
    EXPECT_EQ(preview->projectFile, nullptr);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc->projectFile, nullptr);
    EXPECT_EQ(doc->OwnTreeNode(), nullptr);
    delete doc->GetWindow();
    delete preview->GetWindow();
}
