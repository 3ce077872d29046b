// Printing the current sheet, the print preview of the selected cells, and
// the overprint setup ("套打设置") over a copy of the workbook.

#include "WorksheetTestSupport.h"

#include "MessageBoxFlags.h"
#include "PdfInfo.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformCellTaodaSetup.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

constexpr int White = 0xFFFFFF;
constexpr int LightGrey = 0xEEEEEE;
constexpr int Yellow = 0x00FFFF;
constexpr int DarkGrey = 0x999999;
constexpr int Red = 0x0000FF;
// Object name that the scripted answers match to catch the preview dialog of the selected cells.
const QString PreviewForm = QStringLiteral("CellPreviewDialog");
// Object name of the state menu that the overprint setup offers on a right-button release.
const QString StateMenu = QStringLiteral("TformCellTaodaSetup.pm1");
// Note key that holds a cell's overprint state. Its values "0" to "3" are set by the menu items s1
// to s4.
const QString PrintVisible = QStringLiteral("PrintVisible");

// The text of a PDF file.
QString PdfText(const QString &pdf) {
    // Runs pdftotext with -layout and "-" as the output, so the text arrives on standard output
    // and no file is left behind.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A timeout after 30 s or a nonzero exit returns a marker text instead of output, so callers
    // still get a string to search.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Everything of a workbook that a print command could change: sheets,
// labels, texts, notes, input styles, borders, backgrounds, print flags,
// heading and tab visibility and the read-only switch, one line a cell.
QStringList Snapshot(TCell *cell) {
    // The first line holds the read-only switch. Every later line is a sheet or a cell, so two
    // snapshots compare line by line with QStringList equality.
    QStringList lines{QStringLiteral("readonly %1").arg(cell->WorkbookReadonly())};
    for (int s = 0; s < cell->GetTotalSheets(); ++s) {
        const Sheet *sheet = cell->workbook().sheet(s);
        // The three label flags are joined with no separator, so a sheet showing all three reads
        // like "111" after its label.
        lines << QStringLiteral("sheet %1 %2 %3%4%5").arg(s).arg(cell->GetSheetLabel(s))
                     .arg(sheet->showTopLabel).arg(sheet->showSideLabel).arg(sheet->showSheetLabel);
        // Columns are the outer loop and rows the inner one, over every sheet. The order is fixed,
        // so equal workbooks give equal lists.
        for (int c = 0; c < cell->GetCols(s); ++c)
            for (int r = 0; r < cell->GetRows(s); ++r) {
                QString borders;
                // The four side styles are written as one digit string. Each side of the SetUp
                // borders gives "2222" at 2,2 and "3333" at 5,5.
                for (int side = 0; side < 4; ++side)
                    borders += QString::number(cell->GetCellBorder(c, r, s, side));
                // The background is written as a colour value, not a palette index. A cell with no
                // background (index below zero) is written as -1.
                const int back = cell->GetCellBackColor(c, r, s);
                lines << QStringLiteral("%1,%2 [%3] [%4] in%5 b%6 bg%7 hide%8")
                             .arg(c).arg(r).arg(cell->GetCellString(c, r, s), cell->GetCellNote(c, r, s))
                             .arg(cell->GetCellInput(c, r, s)).arg(borders)
                             .arg(back < 0 ? -1 : cell->GetColor(back)).arg(cell->GetCellPrintHide(c, r, s));
            }
    }
    return lines;
}

// Colour of a cell's background as GetColor resolves its palette index. Returns -1 when the cell
// has no background index.
int BackColor(TCell *cell, int sheet, int col, int row) {
    const int index = cell->GetCellBackColor(col, row, sheet);
    return index < 0 ? -1 : cell->GetColor(index);
}

class SheetPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the template library no worksheet can open, so the whole fixture stops here.
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        w = OpenBlankWorksheet(env);
        ASSERT_NE(w.doc, nullptr);
        // A small sheet of our own: texts, borders, a background, a
        // read-only cell and a cell hidden from printing.
        TCell *cell = w.cell;
        // Column and row come first, then the sheet. C3 and D4 fall in the selection set below; F6
        // and G7 stay outside it.
        cell->SetCellString(2, 2, w.sheet, QStringLiteral("选中甲"));
        cell->SetCellString(3, 3, w.sheet, QStringLiteral("选中乙"));
        cell->SetCellString(5, 5, w.sheet, QStringLiteral("未选丙"));
        cell->SetCellString(6, 6, w.sheet, QStringLiteral("只读丁"));
        // Input style 5 is the one these tests use for a read-only cell.
        cell->SetCellInput(6, 6, w.sheet, 5);
        for (int side = 0; side < 4; ++side) {
            // 2,2 gets style 2 on all four sides and 5,5 gets style 3, so the preview copy can be
            // checked for changed borders.
            cell->SetCellBorder(2, 2, w.sheet, side, 2);
            cell->SetCellBorder(5, 5, w.sheet, side, 3);
        }
        // The red background is looked up as a palette index, because SetCellBackColor takes an
        // index and not a colour.
        cell->SetCellBackColor(5, 5, w.sheet, cell->FindColorIndex(Red, 1));
        // 7,7 starts hidden from printing, so the snapshots hold one cell with the print-hide flag
        // on.
        cell->SetCellPrintHide(7, 7, w.sheet, 1);
        // Selects columns 2 to 3 and rows 2 to 3. It covers the two "选中" texts and neither the
        // "未选" nor the "只读" one.
        cell->SetSelectRange(2, 2, 3, 3);
        // Clears the modified mark after the setup edits, so later tests can check that a print
        // command leaves it unset.
        w.doc->SetDocModified(false);
    }

    QStringList Jobs() const { return printed.Jobs(); }
    QString Job(int i) const { return printed.Job(i); }
    QStringList TempCopies() const {
        // Returns file names only, from the temp folder, for comparing before and after a preview.
        return QDir(GetTempFolder()).entryList({QStringLiteral("*.cll")}, QDir::Files);
    }

    // Runs the overprint setup; inside, fill gets the dialog and answers its result.
    void RunSetup(const std::function<int(TformCellTaodaSetup *)> &fill) {
        answers.expectForm(QStringLiteral("TformCellTaodaSetup")).withForm<TformCellTaodaSetup>(fill);
        w.doc->mnuCellPrintSetupClick(nullptr);
    }

    // Members are built in this order and destroyed in reverse, so w goes first and answers goes
    // last.
    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    PrintFolder printed;
    BlankWorksheet w;
};

TEST_F(SheetPrintTest, TheCurrentSheetPrintsAloneAtThePrintZoom) {
    // This text is on sheet 0 and must be absent from the PDF, so the test relies on w.sheet being
    // a different sheet.
    w.cell->SetCellString(1, 1, 0, QStringLiteral("首页文字"));
    w.doc->SetPrintZoom(0.8);
    w.doc->actPrintCurSheetExecute(nullptr);
    ASSERT_EQ(Jobs().size(), 1);
    const QString text = PdfText(Job(0));
    EXPECT_TRUE(text.contains(QStringLiteral("选中甲"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("只读丁")));
    EXPECT_FALSE(text.contains(QStringLiteral("首页文字")));
    // The zoom set on the window must end up as the workbook's print scale.
    EXPECT_DOUBLE_EQ(w.cell->workbook().print.scale, 0.8);
    // The read-only cells are shown light grey again once the print is done.
    EXPECT_EQ(w.cell->RdonlyCellColor(), LightGrey);
}

TEST_F(SheetPrintTest, APreviewWindowPrintsItsCurrentSheetWhiteAndTurnsItGreyAgain) {
    // Opens a preview window of the worksheet's template. That window has its own TCell, checked
    // below.
    TformDocument *preview = env.Preview(w.project, 3, w.pt);
    ASSERT_NE(preview, nullptr);
    TCell *cell = preview->docCell;
    ASSERT_GT(cell->GetTotalSheets(), 0);
    preview->actPrintCurSheetExecute(nullptr);
    EXPECT_EQ(Jobs().size(), 1);
    // After printing, cell 1,1 of the current sheet has a light grey background again.
    EXPECT_EQ(BackColor(cell, cell->GetCurSheet(), 1, 1), LightGrey);
    // Recolouring for the print leaves no undo step behind.
    EXPECT_EQ(cell->GetUndoState(), 0);
}

TEST_F(SheetPrintTest, TheSelectedRangePreviewPrintsTheSelectionAloneAndLeavesTheWorkbookAlone) {
    const QStringList before = Snapshot(w.cell);
    // The preview dialog's parent widget is the TCell being previewed. It has to be a copy and not
    // the window's own cell.
    answers.expectForm(PreviewForm).withForm([&](QDialog *dialog) {
        auto *copy = qobject_cast<TCell *>(dialog->parentWidget());
        EXPECT_NE(copy, nullptr);
        EXPECT_NE(copy, w.cell);
        // Stops before reading a missing cell, or before reading the window's cell in place of the
        // copy.
        if (!copy || copy == w.cell)
            return 0;
        // In the copy, read-only cells are white and only the selection is printable. 5,5 is
        // hidden, the border at 2,2 drops from 2 to 1, and the red background is white.
        EXPECT_EQ(copy->RdonlyCellColor(), White);
        EXPECT_EQ(copy->GetCellPrintHide(2, 2, w.sheet), 0);
        EXPECT_EQ(copy->GetCellPrintHide(3, 3, w.sheet), 0);
        EXPECT_EQ(copy->GetCellPrintHide(5, 5, w.sheet), 1);
        EXPECT_EQ(copy->GetCellBorder(2, 2, w.sheet, 0), 1);
        EXPECT_EQ(BackColor(copy, w.sheet, 5, 5), White);
        // Prints from inside the modal dialog, by invoking the method by name. Returning 0 then
        // closes the dialog.
        QMetaObject::invokeMethod(dialog, "printAll");
        return 0;
    });
    w.doc->actPrintSelectRangeExecute(nullptr);

    ASSERT_EQ(Jobs().size(), 1);
    const QString text = PdfText(Job(0));
    EXPECT_TRUE(text.contains(QStringLiteral("选中甲"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("选中乙")));
    EXPECT_FALSE(text.contains(QStringLiteral("未选丙")));
    EXPECT_FALSE(text.contains(QStringLiteral("只读丁")));
    // Texts, borders, backgrounds and print flags are as they were.
    EXPECT_EQ(Snapshot(w.cell), before);
    EXPECT_EQ(w.cell->RdonlyCellColor(), LightGrey);
    EXPECT_FALSE(w.doc->IsDocModified());
}

// Every print job of a worksheet, from its window, its preview or a copy of
// its selected cells, is named by the worksheet's title: the PDF's title is
// neither the workbook's internal file name nor the program's.
TEST_F(SheetPrintTest, EveryPrintJobCarriesTheWorksheetsTitle) {
    const QString title = w.doc->GetTitle();
    ASSERT_FALSE(title.isEmpty());
    // Registers one answer that prints from the next preview dialog. The two preview-based entries
    // call it just before their command.
    const auto printFromPreview = [&] {
        answers.expectForm(PreviewForm).withForm([](QDialog *dialog) {
            QMetaObject::invokeMethod(dialog, "printAll");
            return 0;
        });
    };
    const struct {
        const char *how;
        std::function<void()> print;
    } prints[] = {
        {"the worksheet", [&] { w.doc->docPrintActionExecute(nullptr); }},
        {"the current sheet", [&] { w.doc->actPrintCurSheetExecute(nullptr); }},
        {"the preview", [&] { printFromPreview(); w.doc->docPrintPreviewExecute(nullptr); }},
        {"the selected range", [&] { printFromPreview(); w.doc->actPrintSelectRangeExecute(nullptr); }},
    };
    for (const auto &p : prints) {
        SCOPED_TRACE(p.how);
        // Counts the jobs before each command, so Job(jobs) is the PDF that this command produced.
        const qsizetype jobs = Jobs().size();
        p.print();
        ASSERT_EQ(Jobs().size(), jobs + 1);
        EXPECT_EQ(ReadPdfInfo(Job(int(jobs))).title, title);
    }
}

TEST_F(SheetPrintTest, AnotherActiveProjectLeavesTheWorkbookWhole) {
    // The worksheet's own project has a password, and the newly active project below has none.
    ASSERT_FALSE(w.project->GetWorksheetPassword().isEmpty());
    ProjectFile *active = env.NewProject(QStringLiteral("无密码"));
    active->SetSysProperty(QStringLiteral("HasPassword"), QString());
    // The new project's page is now the active one, so the active document password is empty.
    ASSERT_EQ(env.navigator.ActivePageIndex(), 1);
    ASSERT_TRUE(GetActiveDocumentPassword().isEmpty());
    const QStringList before = Snapshot(w.cell);

    // Replying 0 closes the preview without printing. Its copy is still written, and it makes up
    // one of the two temp files counted below.
    answers.expectForm(PreviewForm).reply(0);
    w.doc->actPrintSelectRangeExecute(nullptr);
    RunSetup([&](TformCellTaodaSetup *form) {
        // The dialog shows the worksheet itself.
        EXPECT_EQ(form->cell->GetCellString(6, 6, w.sheet), QStringLiteral("只读丁"));
        return 1;
    });

    EXPECT_EQ(Snapshot(w.cell), before);
    // The copies are written and read with the window's own password.
    ASSERT_EQ(w.doc->tempFiles.size(), 2);
    for (const QString &file : std::as_const(w.doc->tempFiles)) {
        TCell plain;
        // Opening a copy with an empty password must fail with -5.
        EXPECT_EQ(plain.OpenFile(file, QString()), -5) << file.toStdString();
        // Reading the copy with the worksheet's own password gives back the selected text, so the
        // copy was written with that password.
        EXPECT_EQ(ReadWorkbook(file, w.project->GetWorksheetPassword())->GetCellString(2, 2, w.sheet),
                  QStringLiteral("选中甲"));
    }
    // The worksheet saves whole, still with its own password.
    ASSERT_EQ(w.doc->SaveDocument(false), 1);
    auto saved = ReadWorkbook(w.doc->documentPath, w.project->GetWorksheetPassword());
    EXPECT_EQ(saved->GetCellString(3, 3, w.sheet), QStringLiteral("选中乙"));
}

// The copies written for printing leave a worksheet with unsaved changes
// unsaved: its mark stays, and closing still asks.
TEST_F(SheetPrintTest, CopiesForPrintingLeaveUnsavedChangesUnsaved) {
    w.cell->SetCellString(2, 2, w.sheet, QStringLiteral("未保存"));
    // Marks the edit as unsaved, as if the user had typed it.
    w.doc->SetDocModified(true);
    answers.expectForm(PreviewForm).reply(0);
    w.doc->actPrintSelectRangeExecute(nullptr);
    RunSetup([](TformCellTaodaSetup *) { return 2; });
    EXPECT_TRUE(w.doc->IsDocModified());
    // Closing asks about the unsaved changes. Cancel keeps the window open and keeps the mark.
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrCancel);
    EXPECT_FALSE(w.doc->CloseWindow());
    EXPECT_TRUE(w.doc->IsDocModified());
}

TEST_F(SheetPrintTest, TemporaryCopiesLiveInThePrivateFolderUntilTheWindowGoes) {
    answers.expectForm(PreviewForm).reply(0);
    w.doc->actPrintSelectRangeExecute(nullptr);
    RunSetup([](TformCellTaodaSetup *) { return 2; });
    // Taken by value, because the window and its list are deleted by the close below.
    const QStringList files = w.doc->tempFiles;
    ASSERT_EQ(files.size(), 2);
    for (const QString &file : files) {
        EXPECT_TRUE(file.startsWith(GetTempFolder())) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".cll")));
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    // A QPointer becomes null once the window is deleted, which shows that the close really
    // destroyed it.
    QPointer<TformDocument> doc = w.doc;
    ASSERT_TRUE(doc->CloseWindow());
    // Processes the deferred deletes, so the window's destructor has run before the files are
    // checked.
    WorksheetEnvironment::FlushDeletes();
    EXPECT_TRUE(doc.isNull());
    for (const QString &file : files)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

TEST_F(SheetPrintTest, AWorkbookThatFailedToOpenIsNeitherPreviewedNorSetUp) {
    // What a failed open leaves: an empty workbook that must not be copied.
    ASSERT_LT(w.cell->OpenFile(QDir(env.temp.path()).filePath(QStringLiteral("无此文件.cll")), QString()), 0);
    const struct {
        const char *name;
        // Pointer to the TformDocument command, called through ->* below.
        void (TformDocument::*command)(QObject *);
        QString message;
    } cases[] = {
        {"selected range", &TformDocument::actPrintSelectRangeExecute, QStringLiteral("选择区域不能打印")},
        {"overprint setup", &TformDocument::mnuCellPrintSetupClick, QStringLiteral("不能进行套打设置")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each command must show an error dialog captioned "错误" that contains its own message.
        answers.expect(Modal::Kind::MessageDialog).textContains(c.message).caption(QStringLiteral("错误")).reply(mrOk);
        (w.doc->*c.command)(nullptr);
        // No answer left pending means that the error dialog was really shown.
        EXPECT_EQ(answers.pending(), 0);
    }
    EXPECT_FALSE(w.doc->IsDocModified());
    EXPECT_TRUE(Jobs().isEmpty());
}

// --- Overprint setup ---------------------------------------------------------------

TEST_F(SheetPrintTest, TheSetupShowsEveryCellInTheColourOfItsState) {
    TCell *cell = w.cell;
    // A red background on a cell with an out-of-range state. The setup must leave it as it is.
    cell->SetCellBackColor(4, 8, w.sheet, cell->FindColorIndex(Red, 1));
    const struct {
        int col, row;
        bool readOnly;
        QString note;
        int colour;
    } cases[] = {
        {2, 8, true, QString(), LightGrey}, // read-only without a state: hidden in overprinting
        {3, 8, false, QString(), White},
        {4, 8, false, QStringLiteral("7"), Red}, // not a state: left as it was
        {2, 9, true, QStringLiteral("0"), White},
        {3, 9, false, QStringLiteral("1"), LightGrey},
        {4, 9, false, QStringLiteral("2"), Yellow},
        {5, 9, true, QStringLiteral("3"), DarkGrey},
    };
    for (const auto &c : cases) {
        // Input style 5 makes the case read-only. A case with a note gets that value under
        // PrintVisible.
        if (c.readOnly)
            cell->SetCellInput(c.col, c.row, w.sheet, 5);
        if (!c.note.isEmpty())
            SetCellNoteValue(cell, w.sheet, c.col, c.row, PrintVisible, c.note);
    }
    RunSetup([&](TformCellTaodaSetup *form) {
        for (const auto &c : cases)
            EXPECT_EQ(BackColor(form->cell, w.sheet, c.col, c.row), c.colour) << c.col << "," << c.row;
        // The workbook inside the setup dialog is read-only, with its headings and tabs hidden.
        EXPECT_EQ(form->cell->WorkbookReadonly(), 1);
        const Sheet *sheet = form->cell->workbook().sheet(w.sheet);
        EXPECT_FALSE(sheet->showTopLabel || sheet->showSideLabel || sheet->showSheetLabel);
        // Returning 2 closes the setup without OK. These tests treat this as not applying it.
        return 2;
    });
}

TEST_F(SheetPrintTest, AStateChosenFromTheMenuMarksEverySelectedCell) {
    RunSetup([&](TformCellTaodaSetup *form) {
        TCell *cell = form->cell;
        cell->SetCurSheet(w.sheet);
        // Selects columns 2 to 3 and rows 2 to 4, six cells in all.
        cell->SetSelectRange(2, 2, 3, 4);
        // The press opens nothing; the release offers the menu.
        form->cellMouseRClick(2, 2, 0);
        // Picking menu item s4 sets state "3", which is shown dark grey.
        answers.expect(Modal::Kind::Custom).named(StateMenu).replyText(QStringLiteral("s4"));
        form->cellMouseRClick(2, 2, 1);
        for (int c = 2; c <= 3; ++c)
            for (int r = 2; r <= 4; ++r) {
                EXPECT_EQ(GetCellNoteValue(cell, w.sheet, c, r, PrintVisible), QStringLiteral("3"));
                EXPECT_EQ(BackColor(cell, w.sheet, c, r), DarkGrey);
            }
        // 5,5 lies outside the selection and gets no note.
        EXPECT_EQ(GetCellNoteValue(cell, w.sheet, 5, 5, PrintVisible), QString());
        // Another state replaces it.
        cell->SetSelectRange(2, 2, 2, 2);
        answers.expect(Modal::Kind::Custom).named(StateMenu).replyText(QStringLiteral("s3"));
        form->cellMouseRClick(2, 2, 1);
        // The new state replaces the old value. The note holds a single PrintVisible line and not
        // two.
        EXPECT_EQ(cell->GetCellNote(2, 2, w.sheet), QStringLiteral("PrintVisible=2\r\n"));
        EXPECT_EQ(BackColor(cell, w.sheet, 2, 2), Yellow);
        return 2;
    });
    // The second question recorded, after the setup form itself, is the first menu. Its text gives
    // one item per line as code, tab and label, and a bare tab is the separator.
    const QStringList menu = answers.questions().at(1).text.split(u'\n');
    EXPECT_EQ(menu, QStringList({QStringLiteral("s1\t设为总是打印"), QStringLiteral("s2\t设为套打时隐藏"),
                                 QStringLiteral("s3\t设为打印时隐藏"), QStringLiteral("s4\t设为总是隐藏"),
                                 QStringLiteral("\t"), QStringLiteral("N5\t打印选择区域")}));
}

TEST_F(SheetPrintTest, OkBringsBackTheStatesAloneAndTheWorksheetStaysEditable) {
    const QStringList before = Snapshot(w.cell);
    RunSetup([&](TformCellTaodaSetup *form) {
        form->cell->SetCurSheet(w.sheet);
        form->cell->SetSelectRange(5, 5, 6, 6);
        answers.expect(Modal::Kind::Custom).named(StateMenu).replyText(QStringLiteral("s4"));
        // Sets state "3" on the four cells F6 to G7 before OK is clicked.
        form->cellMouseRClick(5, 5, 1);
        EXPECT_TRUE(ScriptedAnswerer::click(form, QStringLiteral("btnOk")));
        // Returns the result that the OK button set, so the setup applies it as it would for a
        // user.
        return form->result();
    });
    EXPECT_TRUE(w.doc->IsDocModified());
    TCell *cell = w.cell;
    for (int c = 5; c <= 6; ++c)
        for (int r = 5; r <= 6; ++r)
            EXPECT_EQ(GetCellNoteValue(cell, w.sheet, c, r, PrintVisible), QStringLiteral("3"));
    // Apart from those notes, the workbook is as it was: still writable, with
    // its headings, tabs and backgrounds.
    for (int c = 5; c <= 6; ++c)
        for (int r = 5; r <= 6; ++r)
            DeleteCellNoteValue(cell, w.sheet, c, r, PrintVisible);
    EXPECT_EQ(Snapshot(cell), before);
    // The workbook stays writable even though the setup showed it read-only.
    EXPECT_EQ(cell->WorkbookReadonly(), 0);
    for (int c = 5; c <= 6; ++c)
        for (int r = 5; r <= 6; ++r)
            SetCellNoteValue(cell, w.sheet, c, r, PrintVisible, QStringLiteral("3"));

    // The states are saved with the worksheet.
    ASSERT_EQ(w.doc->SaveDocument(false), 1);
    auto saved = ReadWorkbook(w.doc->documentPath, w.project->GetWorksheetPassword());
    // The saved file is read with the worksheet's password, and it keeps the state note.
    EXPECT_EQ(GetCellNoteValue(saved.get(), w.sheet, 6, 6, PrintVisible), QStringLiteral("3"));
    EXPECT_EQ(saved->WorkbookReadonly(), 0);
}

TEST_F(SheetPrintTest, CancelChangesNothing) {
    const QStringList before = Snapshot(w.cell);
    RunSetup([&](TformCellTaodaSetup *form) {
        form->cell->SetCurSheet(w.sheet);
        form->cell->SetSelectRange(2, 2, 2, 2);
        // Triggers the s4 action directly, so a state is set without going through the menu.
        form->s4->trigger();
        EXPECT_TRUE(ScriptedAnswerer::click(form, QStringLiteral("btnCancel")));
        return form->result();
    });
    EXPECT_EQ(Snapshot(w.cell), before);
    EXPECT_FALSE(w.doc->IsDocModified());
}

TEST_F(SheetPrintTest, TheSetupIsNotOfferedInAPreview) {
    // The first menu of the window's main menu bar, the one holding the setup command.
    QMenu *fileMenu = w.doc->MainMenu1().value(0);
    ASSERT_NE(fileMenu, nullptr);
    // Sends aboutToShow by hand, so the menu updates which commands are visible.
    emit fileMenu->aboutToShow();
    EXPECT_TRUE(w.doc->mnuCellPrintSetup->isVisible());

    TformDocument *preview = env.Preview(w.project, 3, w.pt);
    ASSERT_NE(preview, nullptr);
    emit preview->MainMenu1().value(0)->aboutToShow();
    // A preview window hides the setup command.
    EXPECT_FALSE(preview->mnuCellPrintSetup->isVisible());
    // Run anyway, it asks nothing (no question is scripted) and copies nothing.
    preview->mnuCellPrintSetupClick(nullptr);
    EXPECT_TRUE(preview->tempFiles.isEmpty());
    EXPECT_FALSE(preview->IsDocModified());
}

TEST_F(SheetPrintTest, TheSetupPreviewsItsSelectionAndDropsItsCopyAtOnce) {
    RunSetup([&](TformCellTaodaSetup *form) {
        form->cell->SetCurSheet(w.sheet);
        form->cell->SetSelectRange(5, 5, 5, 5);
        // The copies on disk just before the preview, taken inside the setup dialog.
        const QStringList copiesBefore = TempCopies();
        // Picking menu item N5 prints the selection, which opens a preview of a further copy.
        answers.expect(Modal::Kind::Custom).named(StateMenu).replyText(QStringLiteral("N5"));
        answers.expectForm(PreviewForm).withForm([&](QDialog *dialog) {
            auto *copy = qobject_cast<TCell *>(dialog->parentWidget());
            EXPECT_TRUE(copy && copy != form->cell);
            if (copy && copy != form->cell) {
                // In that copy only the selection F6 is printable, 2,2 is hidden, and the
                // background is white.
                EXPECT_EQ(copy->GetCellPrintHide(5, 5, w.sheet), 0);
                EXPECT_EQ(copy->GetCellPrintHide(2, 2, w.sheet), 1);
                EXPECT_EQ(BackColor(copy, w.sheet, 5, 5), White);
            }
            return 0;
        });
        form->cellMouseRClick(5, 5, 1);
        // The copy's file is removed as soon as the preview returns.
        EXPECT_EQ(TempCopies(), copiesBefore);
        // The dialog's own cells keep their state colours and flags.
        EXPECT_EQ(form->cell->GetCellPrintHide(2, 2, w.sheet), 0);
        EXPECT_EQ(BackColor(form->cell, w.sheet, 5, 5), White);
        return 2;
    });
    // Every scripted answer, both the menu and the preview, was used.
    EXPECT_EQ(answers.pending(), 0);
}

} // namespace
