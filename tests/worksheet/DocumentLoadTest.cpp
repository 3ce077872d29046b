// Opening worksheets of a project made from the shipped template library in
// each window kind: the record, the workbook and its password, the tips,
// the bound cells, the evaluation marks, the sheet labels and what each
// kind allows.

#include "WorksheetTestSupport.h"

#include "CenterController.h"
#include "CllCodec.h"
#include "DocumentPassword.h"
#include "EvaluationHook.h"
#include "FileLook.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "TTable.h"
#include "TestHome.h"
#include "TformDocument.h"
#include "AppFolder.h"
#include "Utility.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTime>
#include <QThread>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Each test gets its own environment with the template library, a project named 滨江花园 and one
// worksheet made from the template that binds project properties; answers scripts every modal
// dialog the code under test raises.
class DocumentLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        // Several tests check cells bound to project properties, so the library must have a
        // template that binds the project's name; a zero key means it has none.
        ASSERT_NE(env.boundTemplate, 0) << "no template binds the project's name";
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
    }

    // Every cell of every sheet has the background colour rgb.
    static bool AllCellsColoured(TCell *cell, int rgb) {
        // Walks sheets, then columns, then rows, from index 0 up to the counts the control
        // reports; GetCellBackColor's value is turned into rgb by GetColor before the comparison,
        // and the first mismatch ends the walk.
        for (int s = 0; s < cell->GetTotalSheets(); ++s)
            for (int c = 0; c < cell->GetCols(s); ++c)
                for (int r = 0; r < cell->GetRows(s); ++r)
                    if (cell->GetColor(cell->GetCellBackColor(c, r, s)) != rgb)
                        return false;
        // A workbook with no sheets also passes, since no cell is checked.
        return true;
    }

    // Declared before env, so it is built before the environment and destroyed after it; any
    // dialog raised while env is set up or torn down finds it in place.
    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    ProjectFile *project = nullptr;
    // The worksheet's key in the project's tree table, kept as a double because the table keys its
    // records that way.
    double worksheet = 0;
};

// Opens the fixture worksheet through the environment and checks what the editing window sets up:
// title, file, list entry, bar button, read-only state and tips.
TEST_F(DocumentLoadTest, AWorksheetOpensForEditingWithItsRecordWorkbookAndBarButton) {
    TformDocument *doc = env.Open(project, worksheet);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->loaded);
    // Kind 1 is the editing window; the previews in this file are built with kind 2 for a template
    // and kind 3 for a worksheet.
    EXPECT_EQ(doc->GetDocKind(), 1);
    EXPECT_EQ(doc->title, QStringLiteral("土方开挖一段"));
    EXPECT_EQ(doc->windowTitle(), doc->title);
    EXPECT_EQ(doc->editTitle->text(), doc->title);
    // documentPath is the project's own copy of the workbook, as the support helper derives it
    // from project and key.
    EXPECT_EQ(doc->documentPath, coretest::WorksheetFile(project, worksheet));
    // Kind 1 keeps its file; the project lists the window.
    EXPECT_EQ(doc->docCell->GetFileName(), doc->documentPath);
    // The editing window is the only entry in the project's list, and projectIndex 0 is its place
    // in that list.
    EXPECT_EQ(project->documents, QList<IEditWindow *>{doc});
    EXPECT_EQ(doc->projectIndex, 0);
    ASSERT_NE(doc->windowButton, nullptr);
    EXPECT_TRUE(env.controller->windowButtons.contains(doc->windowButton));
    // Nothing has changed yet, so the bar button shows the saved-state icon.
    EXPECT_TRUE(ShowsIcon(doc->windowButton, QStringLiteral(":/SaveIcon")));
    EXPECT_FALSE(doc->modified);
    EXPECT_TRUE(doc->docSaveAction->isEnabled());
    EXPECT_EQ(doc->docCell->WorkbookReadonly(), 0);
    // The shipped templates carry tips.
    EXPECT_EQ(doc->pnlBottom->maximumHeight(), 100);
    EXPECT_FALSE(doc->redtTips->toPlainText().isEmpty());
    // Limited editing: no headings.
    for (int s = 0; s < doc->docCell->GetTotalSheets(); ++s) {
        EXPECT_FALSE(doc->docCell->workbook().sheet(s)->showTopLabel);
        EXPECT_FALSE(doc->docCell->workbook().sheet(s)->showSideLabel);
    }
    // 0xEEEEEE is the colour read-only cells get; both previews below paint every cell with it.
    EXPECT_EQ(doc->docCell->RdonlyCellColor(), 0xEEEEEE);
    // Undo starts empty: the window's own filling cannot be taken back.
    EXPECT_FALSE(doc->actionUndo->isEnabled());
    // Opening it again brings the same window forward.
    EXPECT_EQ(env.Open(project, worksheet), doc);
    EXPECT_EQ(project->documents.size(), 1);
}

TEST_F(DocumentLoadTest, BoundCellsShowTheProjectsProperties) {
    // Set before opening, so the load fills the bound cells from this value.
    project->SetProperty(QStringLiteral("施工单位"), QStringLiteral("江南建工"));
    TformDocument *doc = env.Open(project, worksheet);
    // BoundCells lists the cells that carry a property name; the checks need at least one.
    const QList<BoundCell> bound = BoundCells(doc->docCell);
    ASSERT_FALSE(bound.isEmpty());
    for (const BoundCell &b : bound)
        EXPECT_EQ(doc->docCell->GetCellString(b.col, b.row, b.sheet), project->GetProperty(b.name))
            << b.name.toStdString();

    // A locked cell keeps its text; a refresh follows the properties.
    const BoundCell first = bound.first();
    // The Locked note goes on the first bound cell, and a hand-typed value then replaces what the
    // load put there.
    SetCellNoteValue(doc->docCell, first.sheet, first.col, first.row, QStringLiteral("Locked"), QStringLiteral("true"));
    doc->docCell->SetCellString(first.col, first.row, first.sheet, QStringLiteral("手写"));
    // Two properties change after the window was filled; the refresh must take the new values into
    // every bound cell except the locked one.
    project->SetProperty(QStringLiteral("工程名称"), QStringLiteral("滨江花园二期"));
    project->SetProperty(QStringLiteral("施工单位"), QStringLiteral("江北建工"));
    doc->RefreshPropertyCells();
    EXPECT_EQ(doc->docCell->GetCellString(first.col, first.row, first.sheet), QStringLiteral("手写"));
    for (const BoundCell &b : bound.mid(1))
        EXPECT_EQ(doc->docCell->GetCellString(b.col, b.row, b.sheet), project->GetProperty(b.name));
    // Filling cells from properties is not an edit: the window stays unmodified.
    EXPECT_FALSE(doc->modified);
}

TEST_F(DocumentLoadTest, TheWorksheetPreviewHoldsNoFileAndIsReadOnly) {
    // Kind 3 shows a worksheet in the single preview window.
    TformDocument *preview = env.Preview(project, 3, worksheet);
    ASSERT_TRUE(preview->loaded);
    // The preview reads the workbook but keeps no file name, while documentPath still names the
    // worksheet's file.
    EXPECT_TRUE(preview->docCell->GetFileName().isEmpty());
    EXPECT_EQ(preview->documentPath, coretest::WorksheetFile(project, worksheet));
    // No bar button and no entry in the project's list: the preview is registered nowhere.
    EXPECT_EQ(preview->windowButton, nullptr);
    EXPECT_TRUE(project->documents.isEmpty());
    EXPECT_FALSE(preview->docSaveAction->isEnabled());
    // WorkbookReadonly gives 1 here and 0 in the editing window.
    EXPECT_EQ(preview->docCell->WorkbookReadonly(), 1);
    // No cell input toolbar is put up for a preview.
    EXPECT_FALSE(env.main.cellInputToolBar);
    EXPECT_TRUE(AllCellsColoured(preview->docCell, 0xEEEEEE));
    for (const BoundCell &b : BoundCells(preview->docCell))
        EXPECT_EQ(preview->docCell->GetCellString(b.col, b.row, b.sheet), project->GetProperty(b.name));
    // The file is still there after the preview has read it.
    EXPECT_TRUE(QFileInfo::exists(preview->documentPath));
}

TEST_F(DocumentLoadTest, TheTemplatePreviewOpensTheLibraryWorkbook) {
    // Kind 2 shows a template by its library key, so there is no worksheet path at all.
    TformDocument *preview = env.Preview(project, 2, env.boundTemplate);
    ASSERT_TRUE(preview->loaded);
    EXPECT_TRUE(preview->docCell->GetFileName().isEmpty());
    EXPECT_TRUE(preview->documentPath.isEmpty());
    EXPECT_GT(preview->docCell->GetTotalSheets(), 0);
    EXPECT_EQ(preview->docCell->WorkbookReadonly(), 1);
    EXPECT_FALSE(preview->docSaveAction->isEnabled());
    EXPECT_TRUE(AllCellsColoured(preview->docCell, 0xEEEEEE));
    // Templates show their cells unfilled.
    for (const BoundCell &b : BoundCells(preview->docCell))
        EXPECT_TRUE(preview->docCell->GetCellString(b.col, b.row, b.sheet).isEmpty());

    // The same window shows a worksheet next.
    EXPECT_EQ(env.Preview(project, 3, worksheet), preview);
    EXPECT_EQ(preview->GetDocKind(), 3);
    EXPECT_FALSE(BoundCells(preview->docCell).isEmpty());
}

TEST_F(DocumentLoadTest, AProjectWithoutPasswordKeepsItsWorksheetsPlain) {
    // The password follows the window's own project, not the active page.
    ProjectFile *plain = env.NewProject(QStringLiteral("无密码工程"));
    // An empty HasPassword marks this project as one that keeps its workbooks unprotected.
    plain->SetSysProperty(QStringLiteral("HasPassword"), QString());
    const double pt = env.AddWorksheet(plain, env.boundTemplate, QStringLiteral("表一"));
    // The copied template is protected; store it plain, as this project keeps its worksheets.
    const QString file = coretest::WorksheetFile(plain, pt);
    {
        // The copy is read with the document password, its password cleared and the workbook saved
        // back to the same file.
        auto cell = ReadWorkbook(file, GetDocumentPassword());
        cell->SetFilePassword(QString());
        ASSERT_GT(cell->SaveFile(file, 0), 0);
    }
    // Page 0 belongs to the first, protected project; the window must still follow plain's setting
    // and not the active page's.
    env.navigator.pages->setCurrentIndex(0); // the protected project is active
    TformDocument *doc = env.Open(plain, pt);
    EXPECT_GT(doc->docCell->GetTotalSheets(), 0);
    doc->docCell->SetCellString(1, 1, 0, QStringLiteral("改动"));
    doc->SetDocModified(true);
    // A save that succeeds returns 1; opening the file again with an empty password shows it
    // stayed unprotected.
    ASSERT_EQ(doc->SaveDocument(false), 1);
    TCell reread;
    EXPECT_GT(reread.OpenFile(file, QString()), 0);
    EXPECT_EQ(reread.GetCellString(1, 1, 0), QStringLiteral("改动"));
}

TEST_F(DocumentLoadTest, TipsFollowTheTemplateRecordAndTheTipsSwitch) {
    // Clears the tips blob of the bound template in the library table itself: Locate by Pt, Edit,
    // SetAsBytes, Post.
    TTable library;
    library.SetDatabaseName(AppFolder() + LibFolderName);
    library.SetTableName(SysTemplateTable);
    library.Open();
    ASSERT_TRUE(library.Locate(QStringLiteral("Pt"), env.boundTemplate));
    library.Edit();
    static_cast<TBlobField *>(library.FieldByName(QStringLiteral("tips")))->SetAsBytes(QByteArray());
    library.Post();
    library.Close();

    TformDocument *doc = env.Open(project, worksheet);
    // With no tips the text shows a placeholder and the panel shrinks to 20.
    EXPECT_EQ(doc->redtTips->toPlainText(), QStringLiteral("（没有提示）"));
    EXPECT_EQ(doc->pnlBottom->maximumHeight(), 20);
    // Closed and flushed, so the next Open builds a new window that reads the switch instead of
    // returning this one.
    doc->CloseWindow();
    WorksheetEnvironment::FlushDeletes();

    // With the tips switch off the panel is hidden at height 0.
    env.main.tipsShown = false;
    doc = env.Open(project, worksheet);
    EXPECT_EQ(doc->pnlBottom->maximumHeight(), 0);
}

TEST_F(DocumentLoadTest, AMissingTemplateRecordIsReportedAndTheWorksheetStillOpens) {
    // OriginPt now points to a library key with no record; the box is answered, and the workbook
    // still loads from the project's own file.
    SetRecordField(project, worksheet, QStringLiteral("OriginPt"), 987654.0);
    answers.expectMessageBox(QStringLiteral("没有找到模板")).reply(1);
    TformDocument *doc = env.Open(project, worksheet);
    EXPECT_TRUE(doc->loaded);
    EXPECT_GT(doc->docCell->GetTotalSheets(), 0);
    EXPECT_EQ(answers.questions().value(0).icon, 0x40);
}

TEST_F(DocumentLoadTest, AMissingTreeRecordLeavesTheWindowEmpty) {
    // Built straight through the factory with a key that has no tree record, without going through
    // Open.
    auto *doc = dynamic_cast<TformDocument *>(env.factory->CreateDocument(project->tabSheet, 1, 424242.0, project));
    ASSERT_NE(doc, nullptr);
    doc->LoadDocument();
    // Nothing loads, no button, the default title, no file and no dialog: a missing record gives a
    // silent empty window.
    EXPECT_FALSE(doc->loaded);
    EXPECT_EQ(doc->windowButton, nullptr);
    EXPECT_EQ(doc->windowTitle(), QStringLiteral("文档"));
    EXPECT_TRUE(doc->docCell->GetFileName().isEmpty());
    EXPECT_TRUE(answers.questions().isEmpty());
    // The test frees this window itself.
    doc->DestroyWindow();
}

// A damaged workbook is read once: the preview of a worksheet and then its
// window read the file twice (seconds each for a large one). The failure is
// kept while the file stays as it is, told again when the clerk asks for the
// window but not when a preview shows the worksheet again; a file that
// changes is read again.
TEST_F(DocumentLoadTest, ADamagedWorkbookIsReadOnceAndReportedOnce) {
    // Checks how often a damaged file is read and reported, using the codec's load counter and the
    // number of dialogs answered.
    const QString file = coretest::WorksheetFile(project, worksheet);
    const QByteArray good = TestHome::readBytes(file);
    ASSERT_GT(good.size(), 16);
    QByteArray damaged = good;
    // XOR with 0x5A on the last byte changes the content and keeps the size.
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x5A);
    // Opens ReadWrite without truncating and sets a fixed modification time, so two writes of the
    // same length leave the same size and time.
    const auto write = [&file](const QByteArray &bytes, const QDateTime &modified) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.write(bytes) == bytes.size() && f.flush());
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    // A minute back, so the set time cannot match a write made now.
    const QDateTime then = QDateTime::currentDateTime().addSecs(-60);
    write(damaged, then);
    // Answers every dialog with exactly this caption and text, so the count of questions tells how
    // often the failure was reported.
    answers.always(Modal::Kind::MessageDialog)
        .caption(QStringLiteral("错误"))
        .text(QStringLiteral("不能打开工作表“土方开挖一段”：工作表文件已经损坏。"))
        .reply(mrOk);

    TformDocument *preview = env.Preview(project, 3, worksheet);
    EXPECT_FALSE(preview->loaded);
    // One report, from the preview.
    EXPECT_EQ(answers.questions().size(), 1);
    // The counter is read after the first failed read; later requests on the unchanged file must
    // not read it again.
    const int loads = CllCodec::loadsForTests();
    // Open reports again (count 2) but loads nothing.
    EXPECT_EQ(env.Open(project, worksheet), nullptr);
    EXPECT_EQ(answers.questions().size(), 2);
    // A second preview neither reports nor reads.
    EXPECT_EQ(env.Preview(project, 3, worksheet)->loaded, false);
    EXPECT_EQ(answers.questions().size(), 2);
    EXPECT_EQ(CllCodec::loadsForTests(), loads);

    // A file that changes is read again, even when its size and
    // modification time stay as they were.
    write(good, then);
    TformDocument *doc = env.Open(project, worksheet);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->loaded);
    EXPECT_EQ(answers.questions().size(), 2);

    // A workbook declaring more than any may hold is told by name.
    QByteArray huge("PALVCLL\x1A\x02\0\0\0\xC0\xFF\xFF\x1F\0\0\0\0x\x9C\x03\0\0\0\0\x01", 28);
    // Removed first: write does not truncate, so the 28 bytes alone would leave the tail of the
    // good file behind.
    ASSERT_TRUE(QFile::remove(file));
    write(huge, then);
    answers.always(Modal::Kind::MessageDialog)
        .text(QStringLiteral("不能打开工作表“土方开挖一段”：工作表文件有 28 字节，它或其中的内容大于 64 MB，不能读取。"))
        .reply(mrOk);
    // The changed file is read again and told as a third report, this time from a preview.
    EXPECT_FALSE(env.Preview(project, 3, worksheet)->loaded);
    EXPECT_EQ(answers.questions().size(), 3);
}

// On a file system of one-second times, a damaged workbook unpacked by the
// open (an old modification time, a fresh change time) and put right in
// place within the same second, its size and time given back, looks as it
// did: its failure is not kept by that look alone, and the good file opens.
TEST_F(DocumentLoadTest, AFailureIsNotKeptByALookThatIsNotSettled) {
    const QString file = coretest::WorksheetFile(project, worksheet);
    const QByteArray good = TestHome::readBytes(file);
    ASSERT_GT(good.size(), 16);
    QByteArray damaged = good;
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x5A);
    // An hour back, used as the modification time of both writes.
    const QDateTime then = QDateTime::currentDateTime().addSecs(-3600);
    const auto write = [&file, &then](const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.write(bytes) == bytes.size() && f.flush());
        ASSERT_TRUE(f.setFileTime(then, QFileDevice::FileModificationTime));
    };
    // Whole-second file times for this test only; Restore switches them off again on any way out
    // of the test.
    FileLook::WholeSecondsForTests(true);
    struct Restore {
        ~Restore() { FileLook::WholeSecondsForTests(false); }
    } restore;
    // Both writes in one second of the clock, however slow the machine.
    for (int tries = 0; tries < 5; ++tries) {
        // Sleeps to 20 ms past the next second boundary, so both writes and the preview between
        // them fall in one second: with msec 300 it sleeps 720 ms.
        QThread::msleep(1000 - QTime::currentTime().msec() + 20);
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        write(damaged);
        answers.always(Modal::Kind::MessageDialog).text(QStringLiteral("不能打开工作表“土方开挖一段”：工作表文件已经损坏。")).reply(mrOk);
        EXPECT_FALSE(env.Preview(project, 3, worksheet)->loaded);
        write(good);
        // If the clock moved on to another second, the round is tried again, five times at most.
        if (QDateTime::currentSecsSinceEpoch() == second)
            break;
    }
    // Reports made so far; the Open must add none, which shows the damaged result was not reused.
    const int told = int(answers.questions().size());
    TformDocument *doc = env.Open(project, worksheet);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->loaded);
    EXPECT_EQ(answers.questions().size(), told);
}

TEST_F(DocumentLoadTest, SheetsWithoutLabelsAreNumbered) {
    const QString file = coretest::WorksheetFile(project, worksheet);
    {
        auto cell = ReadWorkbook(file, GetDocumentPassword());
        // The first label is blanked and two sheets are inserted at index 1, giving three sheets
        // labelled "", 附页 and "".
        cell->SetSheetLabel(0, QString());
        cell->InsertSheet(1, 2);
        cell->SetSheetLabel(1, QStringLiteral("附页"));
        cell->SetSheetLabel(2, QString());
        // Saved again under the document password before the window opens it.
        cell->SetFilePassword(GetDocumentPassword());
        ASSERT_GT(cell->SaveFile(file, 0), 0);
    }
    TformDocument *doc = env.Open(project, worksheet);
    ASSERT_EQ(doc->docCell->GetTotalSheets(), 3);
    // A blank label becomes 第N页 with N the one-based position, so index 2 reads 第3页.
    EXPECT_EQ(doc->docCell->GetSheetLabel(0), QStringLiteral("第1页"));
    EXPECT_EQ(doc->docCell->GetSheetLabel(1), QStringLiteral("附页"));
    EXPECT_EQ(doc->docCell->GetSheetLabel(2), QStringLiteral("第3页"));
}

TEST_F(DocumentLoadTest, EvaluationMarksAreInstalledOnceAndReadBackFromTheCornerNote) {
    TIniFile ini(AppFolder::settingsFile());
    // Depth 5 makes circle5.wmf the circle picture, as the comparison below checks.
    ini.WriteInteger(QStringLiteral("自动评估"), QStringLiteral("圆颜色深度"), 5);
    TformDocument *doc = env.Open(project, worksheet);
    // Picture count after the first open, before any save.
    const int pictures = int(doc->docCell->workbook().pictures().size());
    ASSERT_GE(doc->circleImageIndex, 0);
    ASSERT_GE(doc->triangleImageIndex, 0);
    EXPECT_NE(doc->circleImageIndex, doc->triangleImageIndex);
    EXPECT_EQ(GetCellNoteValue(doc->docCell, 0, 0, 0, QStringLiteral("ImageIndexCircle")),
              QString::number(doc->circleImageIndex));
    EXPECT_EQ(GetCellNoteValue(doc->docCell, 0, 0, 0, QStringLiteral("ImageIndexTrangle")),
              QString::number(doc->triangleImageIndex));
    const QByteArray circle5 = [] {
        QFile f(AppFolder() + QStringLiteral("img/circle5.wmf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(doc->docCell->workbook().pictures().at(doc->circleImageIndex).data(), circle5);

    // Saved with a change, the marks travel with the workbook.
    doc->SetDocModified(true);
    ASSERT_EQ(doc->SaveDocument(false), 1);
    const int circle = doc->circleImageIndex;
    doc->CloseWindow();
    WorksheetEnvironment::FlushDeletes();
    doc = env.Open(project, worksheet);
    EXPECT_EQ(doc->circleImageIndex, circle);
    // The reopened window reads the indexes back from the corner note and adds no picture.
    EXPECT_EQ(int(doc->docCell->workbook().pictures().size()), pictures);
}

TEST_F(DocumentLoadTest, SettingsAreReadAtConstruction) {
    TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("自动评估");
    // All settings are written before the window exists; the window reads them when it is built.
    ini.WriteInteger(section, QStringLiteral("合格"), -1);
    ini.WriteInteger(section, QStringLiteral("不合格"), 1);
    ini.WriteBool(section, QStringLiteral("警告限制"), false);
    ini.WriteFloat(section, QStringLiteral("警告倍数限制"), 3.0);
    ini.WriteInteger(section, QStringLiteral("临界数字颜色"), 0x00FF00);
    ini.WriteBool(QStringLiteral("自动填数字"), QStringLiteral("Signed"), false);
    ini.WriteString(QStringLiteral("SysProperty"), QStringLiteral("LastSelectedDate"), QStringLiteral("2012-03-05"));
    TformDocument *doc = env.Open(project, worksheet);
    EXPECT_EQ(doc->qualifiedMark, -1);
    EXPECT_EQ(doc->unqualifiedMark, 1);
    // warnMultiple is 0 while the warning switch is off, even with 3.0 stored.
    EXPECT_EQ(doc->warnMultiple, 0.0);
    EXPECT_EQ(doc->borderlineColor, 0x00FF00);
    EXPECT_EQ(doc->failColor, 255);
    EXPECT_FALSE(doc->autoFillSigned);
    EXPECT_TRUE(doc->autoFillSignNewLine);
    EXPECT_EQ(doc->calPicker->selectedDate(), QDate(2012, 3, 5));

    // Changed after the first window: only a window built afterwards sees them.
    ini.WriteBool(section, QStringLiteral("警告限制"), true);
    ini.WriteString(QStringLiteral("SysProperty"), QStringLiteral("LastSelectedDate"), QStringLiteral("下周三"));
    TformDocument *second = env.Open(project, env.AddWorksheet(project, env.boundTemplate, QStringLiteral("二段")));
    EXPECT_EQ(second->warnMultiple, 3.0);
    // A date that does not parse falls back to today.
    EXPECT_EQ(second->calPicker->selectedDate(), QDate::currentDate());
}

TEST_F(DocumentLoadTest, CellSampleIndexRowsOutsideTheWorkbookAreIgnored) {
    // OriginPt names the library template, the key the CellSampleIndex rows are stored under.
    const double templatePt = RecordField(project, worksheet, QStringLiteral("OriginPt")).toDouble();
    TQuery insert;
    insert.SetDatabaseName(AppFolder() + LibFolderName);
    insert.SQL().Add(QStringLiteral("insert into CellSampleIndex.db (TemplateId, Sheet, Col, Row, SampleId) "
                                    "values (:t, :s, :c, :r, 1)"));
    const auto add = [&](int s, int c, int r) {
        insert.ParamByName(QStringLiteral("t"))->SetAsFloat(templatePt);
        insert.ParamByName(QStringLiteral("s"))->SetAsInteger(s);
        insert.ParamByName(QStringLiteral("c"))->SetAsInteger(c);
        insert.ParamByName(QStringLiteral("r"))->SetAsInteger(r);
        insert.ExecSQL();
    };
    // One row inside the workbook, one at column 9999, one on sheet 7; only the first fits.
    add(0, 2, 3);
    add(0, 9999, 1);
    add(7, 1, 1);
    TformDocument *doc = env.Open(project, worksheet);
    EXPECT_TRUE(doc->SampleFlag(0, 2, 3));
    // Rows outside the workbook are dropped, so exactly one flag is kept.
    EXPECT_EQ(doc->sampleFlags.size(), 1u);
}

TEST_F(DocumentLoadTest, TheTemplatePreviewFindsSampleSheetsByTheLibraryKey) {
    // A template with sample sheets, and one without.
    TQuery q;
    q.SetDatabaseName(AppFolder() + LibFolderName);
    // Any template that has sample sheets.
    q.SQL().Add(QStringLiteral("select TemplateId from SysSample.db"));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    const double withSamples = q.Fields(0)->AsFloat();
    q.Close();
    double without = 0;
    // Looks for a template with no SysSample row and stops at the first one found.
    for (const WorksheetEnvironment::Template &t : std::as_const(env.templates)) {
        q.SQL().Clear();
        q.SQL().Add(QStringLiteral("select TemplateId from SysSample.db where TemplateId=:t"));
        q.ParamByName(QStringLiteral("t"))->SetAsFloat(t.pt);
        q.Open();
        if (q.IsEmpty()) {
            without = t.pt;
            break;
        }
    }
    ASSERT_NE(without, 0);
    // The sample button stays disabled when the library has no samples for the record's template.
    EXPECT_FALSE(env.Preview(project, 2, without)->btnViewSample->isEnabled());
    // The node's record names the library template, whatever the node's key.
    SetRecordField(project, without, QStringLiteral("OriginPt"), withSamples);
    EXPECT_TRUE(env.Preview(project, 2, without)->btnViewSample->isEnabled());
}

} // namespace
