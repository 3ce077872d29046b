// The auto-save while a person is typing into a cell: whatever the mode,
// the tick writes the worksheet as it was before the open edit and leaves
// the editor, its text and its cursor alone; nothing typed is committed,
// judged or asked about until the person ends the edit. The person's own
// save still commits the edit.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "CellEditor.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "KeyTyping.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "SavedFiles.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TTable.h"
#include "TIniFile.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

using namespace worksheettest;

namespace {

const QString Company = QStringLiteral("施工单位");

class AutoSaveTest : public BlankWorksheetTest {
protected:
    void SetUp() override {
        OpenWorksheet(true);
        if (HasFatalFailure())
            return;
        QApplication::setActiveWindow(env.main.widget.get());
        doc->autoFillSigned = false;
        ASSERT_EQ(env.main.ActiveEditWindow(), static_cast<IEditWindow *>(doc));
    }

    void SetMode(int mode) {
        TIniFile ini(AppFolder::settingsFile());
        ini.WriteBool(QStringLiteral("AutoSave"), QStringLiteral("UseAutoSave"), true);
        ini.WriteInteger(QStringLiteral("AutoSave"), QStringLiteral("AutoSaveMode"), mode);
    }

    // A person's committed entry elsewhere, so that the tick has something to save.
    void CommitElsewhere(int c, int r, const QString &text) {
        StartTyping(S, c, r, text);
        QTest::keyClick(Editor(), Qt::Key_Return);
        ASSERT_FALSE(cell->isEditing());
        ASSERT_TRUE(doc->modified);
    }

    // Starts typing into (c, r) of sheet s as a person does: the first key opens the editor.
    void StartTyping(int s, int c, int r, const QString &text) {
        cell->SetCurSheet(s);
        cell->MoveToCell(c, r);
        TypeText(cell, text.left(1));
        ASSERT_TRUE(cell->isEditing());
        if (text.size() > 1)
            TypeText(Editor(), text.mid(1));
    }

    CellEditor *Editor() const { return cell->findChild<CellEditor *>(); }
    QString Saved(int s, int c, int r) const {
        return ReadWorkbook(doc->documentPath, project->GetWorksheetPassword())->GetCellString(c, r, s);
    }
    // The editor open with text, the cursor after it, the keys going to it.
    void ExpectEditorUntouched(const QString &text) {
        ASSERT_TRUE(cell->isEditing());
        CellEditor *editor = Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->cellText(), text);
        EXPECT_EQ(editor->textCursor().position(), text.size());
        EXPECT_EQ(QApplication::focusWidget(), editor);
    }
};

// "1" typed, a tick in each mode, then "3" and Enter: the cell holds 13, and
// the file written by the tick holds the cell as it was before the edit.
TEST_F(AutoSaveTest, ATickLeavesTheOpenEditAsItWas) {
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        CommitElsewhere(1, 1, QStringLiteral("已填") + QString::number(mode));
        StartTyping(S, 2, 2 + mode, QStringLiteral("1"));

        env.controller->OnAutoSaveTimer();
        EXPECT_TRUE(answers.questions().isEmpty());
        ExpectEditorUntouched(QStringLiteral("1"));
        EXPECT_EQ(Saved(S, 1, 1), QStringLiteral("已填") + QString::number(mode));
        EXPECT_EQ(Saved(S, 2, 2 + mode), QString());
        EXPECT_EQ(cell->GetCellString(2, 2 + mode, S), QString());

        TypeText(Editor(), QStringLiteral("3"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        EXPECT_FALSE(cell->isEditing());
        EXPECT_EQ(cell->GetCellString(2, 2 + mode, S), QStringLiteral("13"));
        EXPECT_TRUE(doc->modified);
    }
}

// A value far above its maximum is questioned when the person ends the
// edit, never by the timer.
TEST_F(AutoSaveTest, AValueAboveItsMaximumIsNotQuestionedByTheTimer) {
    cell->SetCellNote(2, 5, S, QStringLiteral("max=[10]"));
    CommitElsewhere(1, 1, QStringLiteral("已填"));
    StartTyping(S, 2, 5, QStringLiteral("100"));

    env.controller->OnAutoSaveTimer();
    EXPECT_TRUE(answers.questions().isEmpty());
    ExpectEditorUntouched(QStringLiteral("100"));
    EXPECT_EQ(Saved(S, 1, 1), QStringLiteral("已填"));
    EXPECT_EQ(GetCellNoteValue(cell, S, 2, 5, QStringLiteral("qualified")), QString());

    answers.expectMessageDialog(QStringLiteral("你输入的数字100超过最大值10 1.5倍，是否确定录入？")).reply(mrYes);
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(cell->GetCellString(2, 5, S), QStringLiteral("100"));
    EXPECT_EQ(GetCellNoteValue(cell, S, 2, 5, QStringLiteral("qualified")), QStringLiteral("false"));
}

// A cell bound to a project property being typed: the timer asks neither
// the property question nor the lock question, and the property keeps its
// value, with the information dialogs shown or switched off.
TEST_F(AutoSaveTest, ABoundCellBeingTypedChangesNoProperty) {
    BoundCell company{0, 0, 0, QString()};
    for (const BoundCell &b : BoundCells(cell))
        if (b.name == Company && company.name.isEmpty())
            company = b;
    ASSERT_FALSE(company.name.isEmpty());
    const QString before = project->GetProperty(Company);
    ASSERT_FALSE(before.isEmpty());

    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        env.main.informationShown = shown;
        CommitElsewhere(1, 1, shown ? QStringLiteral("一") : QStringLiteral("二"));
        StartTyping(company.sheet, company.col, company.row, QStringLiteral("某某建"));

        env.controller->OnAutoSaveTimer();
        EXPECT_TRUE(answers.questions().isEmpty());
        ExpectEditorUntouched(QStringLiteral("某某建"));
        EXPECT_EQ(project->GetProperty(Company), before);
        EXPECT_EQ(cell->GetCellString(company.col, company.row, company.sheet), before);
        EXPECT_EQ(Saved(company.sheet, company.col, company.row), before);
        EXPECT_FALSE(IsCellLocked(cell, company.sheet, company.col, company.row));

        QTest::keyClick(Editor(), Qt::Key_Escape);
        ASSERT_FALSE(cell->isEditing());
        EXPECT_EQ(cell->GetCellString(company.col, company.row, company.sheet), before);
    }
}

// The person's own save (Ctrl+S) commits the open edit and writes it.
TEST_F(AutoSaveTest, ThePersonsSaveCommitsTheOpenEdit) {
    StartTyping(S, 2, 2, QStringLiteral("12"));
    ASSERT_FALSE(doc->modified);
    doc->docSaveAction->trigger();
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("12"));
    EXPECT_EQ(Saved(S, 2, 2), QStringLiteral("12"));
    EXPECT_FALSE(doc->modified);
}

// A tick writes the worksheet for the working copy only: the window closed
// without saving puts back the workbook and the verdict the person saved.
TEST_F(AutoSaveTest, AWindowClosedWithoutSavingUndoesTheTicks) {
    ASSERT_EQ(doc->SaveDocument(false), 1);
    ASSERT_TRUE(RecordField(project, worksheet, QStringLiteral("Jj")).toBool());
    CommitElsewhere(2, 2, QStringLiteral("12"));
    doc->qualified = false;
    doc->docSaveActionExecute(nullptr);
    ASSERT_FALSE(Saved(S, 2, 2).isEmpty());
    ASSERT_FALSE(RecordField(project, worksheet, QStringLiteral("Jj")).toBool());
    ASSERT_TRUE(doc->modified);

    const QString path = doc->documentPath;
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrNo);
    ASSERT_TRUE(doc->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    EXPECT_TRUE(ReadWorkbook(path, project->GetWorksheetPassword())->GetCellString(2, 2, S).isEmpty());
    EXPECT_TRUE(RecordField(project, worksheet, QStringLiteral("Jj")).toBool());
    EXPECT_EQ(NodeImageIndex(FindNodeByKey(project->treeView, worksheet)), 2);
}

// Keeps SavedFiles from keeping any file aside while it lives.
struct KeepFailure {
    explicit KeepFailure(int errorNumber) { SavedFiles::SetKeepFailureForTests(errorNumber); }
    ~KeepFailure() { SavedFiles::SetKeepFailureForTests(0); }
};

// A tick that cannot keep the workbook as last saved aside writes nothing
// of it: it asks nothing but the auto-save's one message, the status bar
// says why, the window keeps its changes, and a close without saving finds
// the person's last save.
TEST_F(AutoSaveTest, ATickThatCannotKeepTheLastSaveAsideLeavesTheWorkbook) {
    SetMode(0);
    CommitElsewhere(1, 1, QStringLiteral("已保存"));
    ASSERT_EQ(doc->SaveDocument(false), 1);
    CommitElsewhere(1, 1, QStringLiteral("没保存"));
    {
        const KeepFailure failure(ENOSPC);
        answers.expect(Modal::Kind::MessageDialog)
            .caption(QStringLiteral("自动保存失败"))
            .textContains(QStringLiteral("工作表“%1”没有自动保存：不能保留它上次保存的版本。\n磁盘空间不足")
                              .arg(doc->windowTitle()))
            .reply(mrOk);
        env.controller->OnAutoSaveTimer();
    }
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(Saved(S, 1, 1), QStringLiteral("已保存"));
    ASSERT_FALSE(env.main.progress.isEmpty());
    EXPECT_TRUE(env.main.progress.last().contains(QStringLiteral("自动保存失败：磁盘空间不足")))
        << env.main.progress.last().toStdString();
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(cell->GetCellString(1, 1, S), QStringLiteral("没保存"));

    const QString path = doc->documentPath;
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrNo);
    ASSERT_TRUE(doc->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    EXPECT_EQ(ReadWorkbook(path, project->GetWorksheetPassword())->GetCellString(1, 1, S), QStringLiteral("已保存"));
}

// A verdict the project's table cannot take during a tick asks nothing but
// the auto-save's one message: the status bar says why at every tick, and
// the window keeps its mark, also in the mode whose save would clear it.
TEST_F(AutoSaveTest, AVerdictTheTableCannotTakeIsToldAsTheTicksFailure) {
    // Without its record the worksheet's verdict has nowhere to go.
    project->table->SetFiltered(false);
    ASSERT_TRUE(project->table->FindKey({worksheet}));
    project->table->Delete();
    bool first = true;
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        CommitElsewhere(1, 1, QStringLiteral("模式") + QString::number(mode));
        if (std::exchange(first, false))
            answers.expect(Modal::Kind::MessageDialog)
                .caption(QStringLiteral("自动保存失败"))
                .textContains(QStringLiteral("保存工作表“%1”没有完成。\n工程里没有这个工作表的记录")
                                  .arg(doc->windowTitle()))
                .reply(mrOk);
        env.controller->OnAutoSaveTimer();
        EXPECT_EQ(answers.pending(), 0);
        ASSERT_FALSE(env.main.progress.isEmpty());
        EXPECT_TRUE(env.main.progress.last().endsWith(
            QStringLiteral("自动保存失败：工程里没有这个工作表的记录，不能记下它的评定结果。")))
            << env.main.progress.last().toStdString();
        EXPECT_TRUE(doc->modified);
        EXPECT_EQ(Saved(S, 1, 1), QStringLiteral("模式") + QString::number(mode));
    }
}

// A workbook that cannot be put back at the close keeps its saved version
// aside: the message names the worksheet and the place of that version,
// which holds the person's save; the verdict stays the one of the file in
// place.
TEST_F(AutoSaveTest, AWorkbookThatCannotBePutBackSaysWhereItsSavedVersionIs) {
    ASSERT_EQ(doc->SaveDocument(false), 1);
    CommitElsewhere(2, 2, QStringLiteral("12"));
    doc->qualified = false;
    doc->docSaveActionExecute(nullptr);
    ASSERT_TRUE(doc->modified);

    // The workbook's name is taken by a folder: the saved version cannot
    // go back there.
    const QString path = doc->documentPath;
    const QString title = doc->GetTitle();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in the way")));
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrNo);
    answers.expect(Modal::Kind::MessageDialog).caption(QStringLiteral("错误")).reply(mrOk);
    ASSERT_TRUE(doc->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    ASSERT_EQ(answers.pending(), 0);

    const QString text = answers.questions().last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("工作表“%1”没能全部恢复到上次保存的样子：\n不能恢复文件“%2”：")
                                    .arg(title, path)))
        << text.toStdString();
    static const QRegularExpression kept(QStringLiteral("保存的版本留在“(.+)”。$"));
    const QRegularExpressionMatch m = kept.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const std::unique_ptr<TCell> saved = ReadWorkbook(m.captured(1), project->GetWorksheetPassword());
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->GetCellString(2, 2, S).isEmpty());
    EXPECT_FALSE(RecordField(project, worksheet, QStringLiteral("Jj")).toBool());
}

} // namespace
