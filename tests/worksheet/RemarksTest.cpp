// The remark library of a worksheet: the remarks dialog (its tabs, ordering,
// editing and saving), choosing a remark for a cell, and cell-bound remarks
// set on a selection in the worksheet and in its template.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "DocumentPassword.h"
#include "KeyText.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "TTable.h"
#include "TformCellRemarks.h"
#include "TformDocument.h"
#include "TformMultiCellRemark.h"
#include "Utility.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// The note "name" value the remark commands write; the tests compare cell notes in the worksheet
// and in its template against it.
const QString RemarkName = QStringLiteral("评语");

// Each test starts on a freshly opened blank worksheet and works against the library's remark.db,
// keyed by the worksheet's template.
class RemarksTest : public BlankWorksheetTest {
protected:
    void SetUp() override {
        OpenWorksheet(false);
        // If opening aborted with a fatal failure, project and worksheet may be unusable, so the
        // key is not read.
        if (HasFatalFailure())
            return;
        // The worksheet record's OriginPt is the template's library key; own remark rows store it
        // as templatePt, and the dialogs are built with it.
        key = RecordField(project, worksheet, QStringLiteral("OriginPt")).toDouble();
    }

    // Adds a remark row; type 2 rows are bound to (key, col, row).
    static void AddRow(int type, const QString &text, const QString &verdict, double key = 0, int col = 0, int row = 0) {
        TQuery q;
        q.SetDatabaseName(AppFolder() + LibFolderName);
        q.SQL().Add(type == 1 ? QStringLiteral("insert into remark.db (type,qualified,remarks) values (1,:q,:r)")
                              : QStringLiteral("insert into remark.db (type,qualified,remarks,templatePt,col,row) "
                                               "values (2,:q,:r,:k,:c,:w)"));
        q.ParamByName(QStringLiteral("q"))->SetAsString(verdict);
        q.ParamByName(QStringLiteral("r"))->SetAsString(text);
        // Only the type 2 statement names :k, :c and :w, so they are bound only for that
        // statement; AddRow(2, text, "合格", key, 3, 4) binds a row to column 3, row 4 of that
        // template.
        if (type == 2) {
            q.ParamByName(QStringLiteral("k"))->SetAsFloat(key);
            q.ParamByName(QStringLiteral("c"))->SetAsInteger(col);
            q.ParamByName(QStringLiteral("w"))->SetAsInteger(row);
        }
        q.ExecSQL();
    }

    // "type|qualified|templatePt|col|row" of every row with the text.
    static QStringList Rows(const QString &text) {
        TQuery q;
        q.SetDatabaseName(AppFolder() + LibFolderName);
        // Ordering by col,row puts the strings in cell order, which the multi-cell test relies on
        // when it builds its expected list row by row.
        q.SQL().Add(QStringLiteral("select * from remark.db where remarks=:r order by col,row"));
        q.ParamByName(QStringLiteral("r"))->SetAsString(text);
        q.Open();
        QStringList found;
        for (q.First(); !q.Eof(); q.Next())
            found << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(q.FieldByName(QStringLiteral("type"))->AsString(),
                              q.FieldByName(QStringLiteral("qualified"))->AsString(),
                              q.FieldByName(QStringLiteral("templatePt"))->AsString(),
                              q.FieldByName(QStringLiteral("col"))->AsString(),
                              q.FieldByName(QStringLiteral("row"))->AsString());
        return found;
    }

    // Counts every row of remark.db whatever its type, so a before/after difference shows whether
    // anything was written at all.
    static int RowCount() {
        TQuery q;
        q.SetDatabaseName(AppFolder() + LibFolderName);
        q.SQL().Add(QStringLiteral("select sn from remark.db"));
        q.Open();
        return q.RecordCount();
    }

    // Reads the first grid column top to bottom, i.e. the remark texts of whichever tab the dialog
    // is showing.
    static QStringList GridTexts(const TformCellRemarks &dialog) {
        QStringList texts;
        for (int r = 0; r < dialog.dbgrdRemarks->rowCount(); ++r)
            texts << dialog.dbgrdRemarks->item(r, 0)->text();
        return texts;
    }

    // The template's workbook file in the library.
    QString TemplatePath() {
        TTable library;
        library.SetDatabaseName(AppFolder() + LibFolderName);
        library.SetTableName(SysTemplateTable);
        library.SetIndexFieldNames(QStringLiteral("Pt"));
        library.Open();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(library.FindKey({key}));
        return AppFolder() + LibFolderName + u'/' + library.FieldByName(QStringLiteral("FileName"))->AsString() +
               QStringLiteral(".cll");
    }

    // Stays 0 until SetUp reads it from the worksheet record.
    double key = 0;
};

TEST_F(RemarksTest, OpensOnTheCellsOwnRemarksElseTheGeneralOnes) {
    AddRow(2, QStringLiteral("本格专用"), QStringLiteral("合格"), key, 3, 4);
    AddRow(2, QStringLiteral("别的格"), QStringLiteral("合格"), key, 3, 5);
    TformCellRemarks own(nullptr, key, 3, 4);
    EXPECT_EQ(own.tbc1->currentIndex(), 0);
    EXPECT_EQ(GridTexts(own), QStringList{QStringLiteral("本格专用")});

    // Column 3, row 6 has no rows of its own (the other row is at row 5), so the dialog opens on
    // the general tab 1.
    TformCellRemarks general(nullptr, key, 3, 6);
    EXPECT_EQ(general.tbc1->currentIndex(), 1);
    EXPECT_GT(general.dbgrdRemarks->rowCount(), 0);
    EXPECT_FALSE(GridTexts(general).contains(QStringLiteral("本格专用")));
    // Switching to "专用" without changes asks nothing.
    general.tbc1->setCurrentIndex(0);
    // Tab 0 for (3,6) is empty: rows bound to other cells of the same template are not listed.
    EXPECT_EQ(general.dbgrdRemarks->rowCount(), 0);
}

TEST_F(RemarksTest, OrderingFollowsTheSetting) {
    struct Case {
        const char *stored; // null: absent
        const char *clause;
        int written;
    };
    // Each case gives the stored setting, the clause the dialog must build and the value written
    // back afterwards. For example, "4" builds " order by frequency" and is rewritten as 1, while
    // "-1" builds no clause and stays -1.
    const Case cases[] = {
        {nullptr, " order by LastUseTime desc", 0},
        {"0", " order by LastUseTime desc", 0},
        {"1", " order by frequency", 1},
        {"4", " order by frequency", 1},
        {"-1", "", -1},
    };
    const QString section = QStringLiteral("SysProperty"), ident = QStringLiteral("评语排序方式");
    AddRow(2, QStringLiteral("排序"), QStringLiteral("合格"), key, 2, 2);
    cell->MoveToCell(2, 2);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.stored ? k.stored : "absent");
        {
            TIniFile ini(AppFolder::settingsFile());
            if (k.stored)
                ini.WriteString(section, ident, QString::fromLatin1(k.stored));
            else
                ini.DeleteKey(section, ident);
        }
        answers.expectForm(QStringLiteral("TformCellRemarks")).withForm<TformCellRemarks>([&](TformCellRemarks *form) {
            EXPECT_EQ(form->orderClause, QString::fromLatin1(k.clause));
            return 1;
        });
        // Opens the dialog for the current cell (2,2), which MoveToCell set, so the row added
        // above is available to it.
        doc->btnRemarksClick(nullptr);
        // A new TIniFile is read so the check sees what the command wrote back, not a cached
        // value.
        EXPECT_EQ(TIniFile(AppFolder::settingsFile()).ReadString(section, ident, QString()),
                  QString::number(k.written));
    }
}

TEST_F(RemarksTest, RowsAddedOnTheOwnTabStayWithTheCell) {
    // The text holds single quotes; Rows looks it up through a bound parameter, so it is found
    // only if it is stored exactly as typed.
    const QString text = QStringLiteral("混凝土强度'符合'要求");
    {
        TformCellRemarks dialog(nullptr, key, 2, 3);
        dialog.tbc1->setCurrentIndex(0);
        dialog.btnAppendClick();
        dialog.dbgrdRemarks->item(0, 0)->setText(text);
        dialog.dbgrdRemarks->item(0, 1)->setText(QStringLiteral("不合格"));
        // The edited grid reports unsaved changes before the save, and btnSaveClick returns true
        // when the save succeeds.
        EXPECT_TRUE(dialog.PendingChanges());
        EXPECT_TRUE(dialog.btnSaveClick());
        EXPECT_EQ(GridTexts(dialog), QStringList{text});
    }
    // The row is type 2, keeps the verdict typed into column 1 and is bound to the key and cell
    // (2,3); KeyText::FromDouble renders the key the way templatePt reads back as a string.
    EXPECT_EQ(Rows(text), QStringList{QStringLiteral("2|不合格|%1|2|3").arg(KeyText::FromDouble(key))});
    // Another cell, and the same cell of another template, do not see it.
    TformCellRemarks neighbour(nullptr, key, 2, 4);
    EXPECT_EQ(neighbour.tbc1->currentIndex(), 1);
    EXPECT_FALSE(GridTexts(neighbour).contains(text));
    // key + 1 is a template with no own rows, so even the same cell opens on the general tab.
    TformCellRemarks other(nullptr, key + 1, 2, 3);
    EXPECT_EQ(other.tbc1->currentIndex(), 1);
    TformCellRemarks again(nullptr, key, 2, 3);
    EXPECT_EQ(GridTexts(again), QStringList{text});
}

TEST_F(RemarksTest, LeavingATabAsksAboutChanges) {
    const int before = RowCount();
    struct Case {
        int answer;
        int added;
        int tab; // the tab shown afterwards
    };
    // Replies in order: 7 discards the new row and moves to tab 1; 2 stays on tab 0 and writes
    // nothing; 6 saves the one row and then moves to tab 1.
    for (const Case &k : {Case{7, 0, 1}, Case{2, 0, 0}, Case{6, 1, 1}}) {
        SCOPED_TRACE(k.answer);
        TformCellRemarks dialog(nullptr, key, 5, 5);
        dialog.tbc1->setCurrentIndex(0);
        dialog.btnAppendClick();
        dialog.dbgrdRemarks->item(0, 0)->setText(QStringLiteral("换页%1").arg(k.answer));
        answers.expectMessageDialog(QStringLiteral("是否保存所作的改动？")).reply(k.answer);
        dialog.tbc1->setCurrentIndex(1);
        EXPECT_EQ(dialog.tbc1->currentIndex(), k.tab);
        // Counting the whole table confirms that only reply 6 writes, and only one row.
        EXPECT_EQ(RowCount(), before + (k.answer == 6 ? 1 : 0));
        EXPECT_EQ(Rows(QStringLiteral("换页%1").arg(k.answer)).size(), k.added);
    }
}

TEST_F(RemarksTest, DeletingAsksAndWritesOnlyOnSave) {
    AddRow(2, QStringLiteral("要删的"), QStringLiteral("合格"), key, 6, 6);
    TformCellRemarks dialog(nullptr, key, 6, 6);
    // Reply 2 to the confirmation keeps the row; reply 1 below removes it from the grid.
    answers.expectMessageDialog(QStringLiteral("确实删除当前记录？")).caption(QStringLiteral("删除确认")).reply(2);
    dialog.btnDeleteClick();
    EXPECT_EQ(dialog.dbgrdRemarks->rowCount(), 1);
    answers.expectMessageDialog(QStringLiteral("确实删除当前记录？")).reply(1);
    dialog.btnDeleteClick();
    EXPECT_EQ(dialog.dbgrdRemarks->rowCount(), 0);
    // Deleting only changes the grid; the table keeps the row until btnSaveClick.
    EXPECT_EQ(Rows(QStringLiteral("要删的")).size(), 1);
    EXPECT_TRUE(dialog.btnSaveClick());
    EXPECT_TRUE(Rows(QStringLiteral("要删的")).isEmpty());
}

TEST_F(RemarksTest, ChoosingARemarkFillsTheCell) {
    // The dialog keys on the template's library key, whatever the parent.
    SetRecordField(project, worksheet, QStringLiteral("Fpt"), key + 1000);
    // Each of the two cells gets one own row, one with the verdict "不合格" and one with "/".
    AddRow(2, QStringLiteral("不符合设计要求"), QStringLiteral("不合格"), key, 2, 2);
    AddRow(2, QStringLiteral("符合设计要求"), QStringLiteral("/"), key, 2, 3);
    struct Case {
        int row;
        QString text;
        bool qualified;
    };
    // "/" counts as qualified; "不合格" makes the worksheet not qualified.
    for (const Case &k : {Case{3, QStringLiteral("符合设计要求"), true}, Case{2, QStringLiteral("不符合设计要求"), false}}) {
        SCOPED_TRACE(k.row);
        // Cleared per case so the later check shows that this choice, not an earlier one, marked
        // the document.
        doc->SetDocModified(false);
        cell->MoveToCell(2, k.row);
        // The own tab holds exactly one row here, so OK hands back that row's text.
        answers.expectForm(QStringLiteral("TformCellRemarks")).withForm<TformCellRemarks>([&](TformCellRemarks *form) {
            EXPECT_EQ(form->tbc1->currentIndex(), 0);
            EXPECT_EQ(GridTexts(*form), QStringList{k.text});
            return 1;
        });
        // Row 3 runs first and row 2 second, so Jj goes true and then false: one "不合格" remark
        // makes the worksheet not qualified.
        doc->btnRemarksClick(nullptr);
        EXPECT_EQ(cell->GetCellString(2, k.row, S), k.text);
        EXPECT_EQ(GetCellNoteValue(cell, S, 2, k.row, QStringLiteral("qualified")), k.qualified ? "true" : "false");
        EXPECT_EQ(GetCellNoteValue(cell, S, 2, k.row, QStringLiteral("name")), RemarkName);
        EXPECT_TRUE(doc->IsDocModified());
        EXPECT_EQ(RecordField(project, worksheet, QStringLiteral("Jj")).toBool(), k.qualified);
    }
}

TEST_F(RemarksTest, OkOnAnEmptyListOrCancelLeavesTheCell) {
    cell->MoveToCell(4, 4);
    cell->S(4, 4, S, QStringLiteral("原文"));
    doc->SetDocModified(false);
    answers.expectForm(QStringLiteral("TformCellRemarks")).withForm<TformCellRemarks>([](TformCellRemarks *form) {
        form->tbc1->setCurrentIndex(0);
        EXPECT_EQ(form->dbgrdRemarks->rowCount(), 0);
        return 1;
    });
    // Both scripted answers are queued before the two clicks: OK on the empty own tab, then a
    // cancel (2); neither may touch the cell or the modified flag.
    answers.expectForm(QStringLiteral("TformCellRemarks")).reply(2);
    doc->btnRemarksClick(nullptr);
    doc->btnRemarksClick(nullptr);
    EXPECT_EQ(cell->GetCellString(4, 4, S), QStringLiteral("原文"));
    EXPECT_TRUE(GetCellNoteValue(cell, S, 4, 4, QStringLiteral("name")).isEmpty());
    EXPECT_FALSE(doc->IsDocModified());
}

TEST_F(RemarksTest, SetRemarkMarksTheCellsInWorksheetAndTemplate) {
    const QString path = TemplatePath();
    cell->SetCurSheet(0);
    // Three cells of a column, none of them merged.
    const auto single = [&](int c, int r) {
        int c1, r1, c2, r2;
        cell->GetMergeRange(c, r, c1, r1, c2, r2);
        return c1 == c && c2 == c && r1 == r && r2 == r;
    };
    int c = 0, r = 0;
    // Scans sheet 0 from column 1 and row 1 for the first column with three stacked unmerged
    // cells; the loop conditions stop once c is set, so if (1,1) to (1,3) qualify, c = 1 and r =
    // 1.
    for (int cc = 1; c == 0 && cc < cell->GetCols(0); ++cc)
        for (int rr = 1; c == 0 && rr + 2 < cell->GetRows(0); ++rr)
            if (single(cc, rr) && single(cc, rr + 1) && single(cc, rr + 2)) {
                c = cc;
                r = rr;
            }
    // Column 0 is never tried, so c stays 0 only when no such run exists.
    ASSERT_GT(c, 0);
    cell->MoveToCell(c, r);
    cell->SetSelectRange(c, r, c, r + 2);
    doc->SetDocModified(false);
    const QString text = QStringLiteral("经检查'符合'要求");
    answers.expectForm(QStringLiteral("TformMultiCellRemark"))
        .withForm<TformMultiCellRemark>([&](TformMultiCellRemark *form) {
            form->mmo1->setPlainText(text);
            // With button id 2 checked, the rows are expected to be stored with the verdict "/".
            form->rg1Items->button(2)->setChecked(true);
            return 1;
        });
    doc->actSetSpecRemarksExecute(nullptr);
    const QString k = KeyText::FromDouble(key);
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        expected << QStringLiteral("2|/|%1|%2|%3").arg(k).arg(c).arg(r + i);
    EXPECT_EQ(Rows(text), expected);
    // The template is read back from disk with the document password, so its notes show what was
    // saved to the file.
    const auto templ = ReadWorkbook(path, GetDocumentPassword());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetCellNoteValue(cell, 0, c, r + i, QStringLiteral("name")), RemarkName);
        EXPECT_EQ(GetCellNoteValue(templ.get(), 0, c, r + i, QStringLiteral("name")), RemarkName);
    }
    EXPECT_TRUE(doc->IsDocModified());
    // The library record's stored workbook is the new file.
    TTable library;
    library.SetDatabaseName(AppFolder() + LibFolderName);
    library.SetTableName(SysTemplateTable);
    library.SetIndexFieldNames(QStringLiteral("Pt"));
    library.Open();
    ASSERT_TRUE(library.FindKey({key}));
    // The library record's content blob must equal the rewritten template file byte for byte.
    EXPECT_EQ(static_cast<TBlobField *>(library.FieldByName(QStringLiteral("content")))->AsBytes(),
              TestHome::readBytes(path));
}

TEST_F(RemarksTest, SetRemarkLeavesATemplateThatDoesNotOpen) {
    const QString path = TemplatePath();
    // Bytes that cannot be read as a workbook make the command show the "无法读取模板文件" message.
    const QByteArray garbage("not a workbook");
    ASSERT_TRUE(TestHome::writeBytes(path, garbage));
    const int before = RowCount();
    cell->SetCurSheet(0);
    cell->MoveToCell(1, 1);
    cell->SetSelectRange(1, 1, 1, 2);
    doc->SetDocModified(false);
    answers.expectForm(QStringLiteral("TformMultiCellRemark")).reply(1);
    answers.expectMessageDialog(QStringLiteral("无法读取模板文件“%1”。").arg(path)).reply(1);
    doc->actSetSpecRemarksExecute(nullptr);
    // After the failure nothing has changed: the file bytes, the number of remark rows, the cell
    // note and the modified flag.
    EXPECT_EQ(TestHome::readBytes(path), garbage);
    EXPECT_EQ(RowCount(), before);
    EXPECT_TRUE(GetCellNoteValue(cell, 0, 1, 1, QStringLiteral("name")).isEmpty());
    EXPECT_FALSE(doc->IsDocModified());
}

} // namespace
