// Single worksheets in and out of a project as ".kwt" archives:
// "导出工作表(&E)..." and "导入工作表(&I)...".

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "ExchangeArchive.h"
#include "IDocumentWindow.h"
#include "KArchiver.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

using namespace shelltest;

namespace {


// A workbook file with text in A1, saved with password.
QByteArray SavedWorkbook(const QString &path, const QString &text, const QString &password) {
    TCell cell;
    cell.SetCellString(1, 1, 0, text);
    cell.SetFilePassword(password);
    EXPECT_GT(cell.SaveFile(path, 0), 0);
    return Bytes(path);
}

// A1 of a workbook opened with password; empty when it does not open.
QString TextOf(const QString &path, const QString &password) {
    TCell cell;
    return cell.OpenFile(path, password) == 1 ? cell.GetCellString(1, 1, 0) : QString();
}

class WorksheetExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = bench.NewProject(QStringLiteral("交换"), 0x1);
        ASSERT_NE(project, nullptr);
        sheet = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("基槽"));
        ASSERT_NE(sheet, 0);
        password = project->GetWorksheetPassword();
        ASSERT_FALSE(password.isEmpty());
    }

    IDocumentWindow *WindowOf(double pt) {
        IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
        return window ? window->AsDocument() : nullptr;
    }
    void CloseWindowOf(double pt) {
        if (IDocumentWindow *window = WindowOf(pt)) {
            ASSERT_TRUE(window->CloseWindow());
        }
    }
    QString FileOf(double pt) {
        return project->GetWorkFolder() + u'/' + RecordField(project, pt, QStringLiteral("FileName")).toString() +
               QStringLiteral(".cll");
    }

    // Exports node pt, the dialog answered with chosen.
    void Export(double pt, const QString &chosen) {
        ASSERT_TRUE(bench.Select(pt));
        answers.expectSaveFile().replyFile(chosen);
        answers.expectMessageDialog(QStringLiteral("成功导出工作表。")).caption(QStringLiteral("成功")).reply(mrOk);
        bench.navigator()->mnuExportCellClick();
    }
    // Starts an import of file into node pt; the caller scripts the questions that follow.
    void Import(double pt, const QString &file) {
        ASSERT_TRUE(bench.Select(pt));
        answers.expectOpenFile().replyFile(file);
    }

    // An archive written by hand: the workbook and the "property" text as given.
    QString HandMadeArchive(const QString &name, const QByteArray &workbook, const QByteArray &property) {
        const QString path = bench.home.file(name);
        TKArchiver archive;
        archive.FileName = path;
        archive.OpenArchive(KAR::fmCreate);
        archive.AddFromString(QStringLiteral("1234.cll"), workbook, 0x20);
        archive.AddFromString(QStringLiteral("property"), property, 0x20);
        archive.CloseArchive();
        return path;
    }

    Workbench bench;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    double sheet = 0;
    QString password;
};

} // namespace

// The popup offers both items on a worksheet, and import on a template.
TEST_F(WorksheetExchangeTest, PopupOffersTheCommands) {
    TformContent *nav = bench.navigator();
    ASSERT_TRUE(bench.Select(sheet));
    nav->projectPopupPopup();
    EXPECT_TRUE(nav->mnuExportCell->isVisible() && nav->mnuExportCell->isEnabled());
    EXPECT_TRUE(nav->mnuImportCell->isVisible() && nav->mnuImportCell->isEnabled());
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->projectPopupPopup();
    EXPECT_FALSE(nav->mnuExportCell->isVisible());
    EXPECT_TRUE(nav->mnuImportCell->isVisible() && nav->mnuImportCell->isEnabled());
}

// With the window open and unsaved edits, the archive holds the edits; the
// window keeps showing them, and its next save writes them to its own file.
TEST_F(WorksheetExchangeTest, ExportWithTheWindowOpenTakesItsContent) {
    IDocumentWindow *window = WindowOf(sheet);
    ASSERT_NE(window, nullptr);
    const QByteArray saved = Bytes(FileOf(sheet));
    window->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("未保存的修改"));
    window->SetDocModified(true);

    const QString kwt = bench.home.file(QStringLiteral("基槽.kwt"));
    Export(sheet, kwt);
    ASSERT_EQ(answers.pending(), 0);

    QByteArray workbook;
    ExchangeProperty property;
    ASSERT_TRUE(ExchangeArchive::Read(kwt, ExchangeArchive::WorksheetMask, workbook, property));
    EXPECT_EQ(property.title, QStringLiteral("基槽"));
    EXPECT_EQ(property.parent, ExcavationTemplate);
    EXPECT_EQ(property.origin, ExcavationTemplate);
    const QString copy = bench.home.file(QStringLiteral("copy.cll"));
    ASSERT_TRUE(TestHome::writeBytes(copy, workbook));
    EXPECT_EQ(TextOf(copy, password), QStringLiteral("未保存的修改"));

    EXPECT_EQ(Bytes(FileOf(sheet)), saved);
    EXPECT_EQ(window->GetDocCell()->GetCellString(1, 1, 0), QStringLiteral("未保存的修改"));
    EXPECT_TRUE(window->IsDocModified());
    EXPECT_EQ(window->SaveDocument(false), 1);
    EXPECT_EQ(TextOf(FileOf(sheet), password), QStringLiteral("未保存的修改"));
    // No temporary copy stays behind.
    EXPECT_TRUE(QDir(GetTempFolder()).entryList({QStringLiteral("export-*")}, QDir::Dirs).isEmpty());
}

// The final name is decided before the overwrite question: ".KWT" stays,
// any other name gets ".kwt" appended, and only an existing final name is
// asked about (No leaves it as it was).
TEST_F(WorksheetExchangeTest, FinalNamesAndOverwriting) {
    CloseWindowOf(sheet);
    const QString other = bench.home.file(QStringLiteral("a.txt"));
    ASSERT_TRUE(TestHome::writeBytes(other, "keep me"));
    const struct {
        const char *chosen, *written;
    } cases[] = {{"B.KWT", "B.KWT"}, {"a.txt", "a.txt.kwt"}, {"c", "c.kwt"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        Export(sheet, bench.home.file(QString::fromLatin1(c.chosen)));
        EXPECT_TRUE(QFileInfo::exists(bench.home.file(QString::fromLatin1(c.written))));
    }
    EXPECT_EQ(Bytes(other), "keep me");

    const QString existing = bench.home.file(QStringLiteral("a.txt.kwt"));
    ASSERT_TRUE(TestHome::writeBytes(existing, "old archive"));
    ASSERT_TRUE(bench.Select(sheet));
    answers.expectSaveFile().replyFile(other);
    answers.expectMessageDialog(QStringLiteral("文件\"") + existing + QStringLiteral("\"已经存在，是否覆盖？")).reply(mrNo);
    bench.navigator()->mnuExportCellClick();
    EXPECT_EQ(Bytes(existing), "old archive");

    answers.expectSaveFile().replyFile(other);
    answers.expectMessageDialog(QStringLiteral("文件\"") + existing + QStringLiteral("\"已经存在，是否覆盖？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导出工作表。")).reply(mrOk);
    bench.navigator()->mnuExportCellClick();
    EXPECT_EQ(ArchiveEntries(existing).size(), 2);
    EXPECT_NE(Bytes(existing), QByteArray("old archive"));
    EXPECT_EQ(Bytes(other), "keep me");
}

// A worksheet whose record is gone is not exported: the message, then
// nothing written.
TEST_F(WorksheetExchangeTest, ExportStopsWhenTheRecordIsMissing) {
    CloseWindowOf(sheet);
    ASSERT_TRUE(project->table->FindKey({sheet}));
    project->table->Delete();
    ASSERT_TRUE(bench.Select(sheet));
    const QString kwt = bench.home.file(QStringLiteral("x.kwt"));
    answers.expectSaveFile().replyFile(kwt);
    answers.expectMessageDialog(QStringLiteral("没有定位到节点。")).buttons(mbIgnore | mbCancel).reply(mrIgnore);
    bench.navigator()->mnuExportCellClick();
    EXPECT_FALSE(QFileInfo::exists(kwt));
}

// Round trips: into a worksheet of the same origin one question, of another
// origin two, under the template named as "parent" none (a new worksheet
// with a file of its own); the titles follow the archive.
TEST_F(WorksheetExchangeTest, RoundTrips) {
    IDocumentWindow *window = WindowOf(sheet);
    ASSERT_NE(window, nullptr);
    window->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("导出的内容"));
    window->SetDocModified(true);
    ASSERT_EQ(window->SaveDocument(false), 1);
    const QString kwt = bench.home.file(QStringLiteral("基槽.kwt"));
    Export(sheet, kwt);

    const double same = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("同模板"));
    const double other = bench.AddWorksheet(BackfillTemplate, QStringLiteral("另一模板"));
    ASSERT_NE(same, 0);
    ASSERT_NE(other, 0);
    CloseWindowOf(same);

    const QString replaceQuestion = QStringLiteral("确定替换当前工作表内容？");
    Import(same, kwt);
    answers.expectMessageDialog(replaceQuestion).caption(QStringLiteral("警告确认")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).caption(QStringLiteral("信息")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(TextOf(FileOf(same), password), QStringLiteral("导出的内容"));
    EXPECT_EQ(RecordField(project, same, QStringLiteral("Title")).toString(), QStringLiteral("基槽"));
    EXPECT_EQ(NodeOf(bench.tree(), same)->text(0), QStringLiteral("基槽"));

    // Into an open window: it shows the imported content, marked modified.
    IDocumentWindow *otherWindow = WindowOf(other);
    ASSERT_NE(otherWindow, nullptr);
    Import(other, kwt);
    answers.expectMessageDialog(QStringLiteral("导入工作表的和当前节点的工作表并不是同一个工作表，确定导入到当前工作表？"))
        .reply(mrYes);
    answers.expectMessageDialog(replaceQuestion).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(otherWindow->GetDocCell()->GetCellString(1, 1, 0), QStringLiteral("导出的内容"));
    EXPECT_TRUE(otherWindow->IsDocModified());
    // The archive names a library template: the worksheet takes it.
    EXPECT_EQ(RecordField(project, other, QStringLiteral("OriginPt")).toDouble(), ExcavationTemplate);

    const int children = NodeOf(bench.tree(), ExcavationTemplate)->childCount();
    Import(ExcavationTemplate, kwt);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    QTreeWidgetItem *templateNode = NodeOf(bench.tree(), ExcavationTemplate);
    ASSERT_EQ(templateNode->childCount(), children + 1);
    const double added = GetNodeRec(templateNode->child(children))->Pt;
    EXPECT_EQ(RecordField(project, added, QStringLiteral("Fpt")).toDouble(), ExcavationTemplate);
    EXPECT_EQ(RecordField(project, added, QStringLiteral("Title")).toString(), QStringLiteral("基槽"));
    EXPECT_NE(FileOf(added), FileOf(sheet));
    EXPECT_EQ(TextOf(FileOf(added), password), QStringLiteral("导出的内容"));
    EXPECT_TRUE(project->modified);
    EXPECT_FALSE(project->table->Filtered());

    // Under another template the parent question comes first; No stops.
    Import(BackfillTemplate, kwt);
    answers.expectMessageDialog(QStringLiteral("导入工作表的父节点并不是当前节点，确定作为当前节点的子节点导入？"))
        .reply(mrNo);
    const int backfillChildren = NodeOf(bench.tree(), BackfillTemplate)->childCount();
    bench.navigator()->mnuImportCellClick();
    EXPECT_EQ(NodeOf(bench.tree(), BackfillTemplate)->childCount(), backfillChildren);
}

// An archive whose workbook holds a failed value makes a failed (red) node,
// under a template and in place of a qualified worksheet alike.
TEST_F(WorksheetExchangeTest, ImportedWorksheetsTakeTheirVerdict) {
    IDocumentWindow *window = WindowOf(sheet);
    ASSERT_NE(window, nullptr);
    TCell *cell = window->GetDocCell();
    cell->SetCellString(2, 5, 0, QStringLiteral("15"));
    SetCellNoteValue(cell, 0, 2, 5, QStringLiteral("qualified"), QStringLiteral("false"));
    window->SetDocModified(true);
    ASSERT_EQ(window->SaveDocument(false), 1);
    const QString kwt = bench.home.file(QStringLiteral("不合格.kwt"));
    Export(sheet, kwt);

    const int children = NodeOf(bench.tree(), ExcavationTemplate)->childCount();
    Import(ExcavationTemplate, kwt);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    QTreeWidgetItem *added = NodeOf(bench.tree(), ExcavationTemplate)->child(children);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(NodeImageIndex(added), 11);
    EXPECT_FALSE(RecordField(project, GetNodeRec(added)->Pt, QStringLiteral("Jj")).toBool());

    const double other = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("合格的"));
    ASSERT_EQ(NodeImageIndex(NodeOf(bench.tree(), other)), 2);
    Import(other, kwt);
    answers.expectMessageDialog(QStringLiteral("确定替换当前工作表内容？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(NodeImageIndex(NodeOf(bench.tree(), other)), 11);
    EXPECT_FALSE(RecordField(project, other, QStringLiteral("Jj")).toBool());
}

// An import whose record cannot be written after the workbook was put in
// place stops there: the worksheet keeps its workbook, title and node, its
// open window is not reloaded, and no success is reported.
TEST_F(WorksheetExchangeTest, AnImportThatFailsAfterTheWorkbookPutsItBack) {
    const QString kwt = bench.home.file(QStringLiteral("回.kwt"));
    Export(sheet, kwt);
    const double target = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("目标"));
    IDocumentWindow *window = WindowOf(target);
    ASSERT_NE(window, nullptr);
    window->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("未保存"));
    window->SetDocModified(true);
    const QByteArray before = Bytes(FileOf(target));
    const QStringList files = QDir(project->GetWorkFolder()).entryList(QDir::Files | QDir::Hidden);

    TTable *table = project->table.get();
    table->Close();
    table->SetReadOnly(true);
    table->Open();
    Import(target, kwt);
    answers.expectMessageDialog(QStringLiteral("确定替换当前工作表内容？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("导入工作表失败。")).caption(QStringLiteral("错误")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    EXPECT_EQ(answers.pending(), 0);
    table->Close();
    table->SetReadOnly(false);
    table->Open();

    EXPECT_EQ(Bytes(FileOf(target)), before);
    EXPECT_EQ(QDir(project->GetWorkFolder()).entryList(QDir::Files | QDir::Hidden), files);
    EXPECT_EQ(RecordField(project, target, QStringLiteral("Title")).toString(), QStringLiteral("目标"));
    EXPECT_EQ(NodeOf(bench.tree(), target)->text(0), QStringLiteral("目标"));
    EXPECT_EQ(window->GetDocCell()->GetCellString(1, 1, 0), QStringLiteral("未保存"));
}

// Settings that cannot be written (the file is a folder here) fail
// neither the export nor the import: only the remembered folder is lost.
TEST_F(WorksheetExchangeTest, UnwritableSettingsFailNeitherExportNorImport) {
    const QString settings = AppFolder::settingsFile();
    QFile::remove(settings);
    ASSERT_TRUE(QDir().mkpath(settings));
    const QString kwt = bench.home.file(QStringLiteral("设置.kwt"));
    Export(sheet, kwt);
    ASSERT_EQ(answers.pending(), 0);
    ASSERT_TRUE(QFileInfo::exists(kwt));

    const int children = NodeOf(bench.tree(), ExcavationTemplate)->childCount();
    Import(ExcavationTemplate, kwt);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(NodeOf(bench.tree(), ExcavationTemplate)->childCount(), children + 1);
    QDir(settings).removeRecursively();
}

// Archives that are no worksheet archive are refused, changing nothing:
// a template archive (".kwm"), a file that is no archive.
TEST_F(WorksheetExchangeTest, ForeignArchivesAreRefused) {
    const QString kwm = bench.home.file(QStringLiteral("模板.kwm"));
    ExchangeArchive::Write(kwm, ExchangeArchive::TemplateEntry, "cell", {});
    const QString junk = bench.home.file(QStringLiteral("junk.kwt"));
    ASSERT_TRUE(TestHome::writeBytes(junk, "no archive at all"));
    const int children = NodeOf(bench.tree(), ExcavationTemplate)->childCount();
    for (const QString &file : {kwm, junk}) {
        SCOPED_TRACE(file.toStdString());
        Import(ExcavationTemplate, file);
        answers.expectMessageDialog(QStringLiteral("非法文件格式")).caption(QStringLiteral("警告")).icon(mkWarning).reply(mrOk);
        bench.navigator()->mnuImportCellClick();
        EXPECT_EQ(answers.pending(), 0);
    }
    EXPECT_EQ(NodeOf(bench.tree(), ExcavationTemplate)->childCount(), children);
}

// A worksheet archive whose workbook inflates beyond what is read into
// memory is called damaged, naming the file and the entry; nothing changes.
TEST_F(WorksheetExchangeTest, AnOversizedWorkbookIsCalledDamaged) {
    const QString kwt = bench.home.file(QStringLiteral("huge-workbook.kwt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PALVEN_SOURCE_DIR "/tests/archive/data/huge-workbook.kwt"), kwt));
    const int children = NodeOf(bench.tree(), ExcavationTemplate)->childCount();
    Import(ExcavationTemplate, kwt);
    answers
        .expectMessageDialog(
            QStringLiteral("文件“huge-workbook.kwt”已损坏：其中的“huge.cll”解开后大于 64 MB，不能读取。"))
        .caption(QStringLiteral("警告"))
        .icon(mkWarning)
        .reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(NodeOf(bench.tree(), ExcavationTemplate)->childCount(), children);
}

// A workbook under a password none of the project's opens changes
// nothing: the file stays byte for byte, the open window as it was.
TEST_F(WorksheetExchangeTest, AWorkbookOfAnotherPasswordChangesNothing) {
    IDocumentWindow *window = WindowOf(sheet);
    ASSERT_NE(window, nullptr);
    const QByteArray before = Bytes(FileOf(sheet));
    const QString shown = window->GetDocCell()->GetCellString(1, 1, 0);
    const QByteArray foreign =
        SavedWorkbook(bench.home.file(QStringLiteral("f.cll")), QStringLiteral("外来"), QStringLiteral("别的密码"));
    const QString kwt = HandMadeArchive(QStringLiteral("f.kwt"), foreign,
                                        ExchangeArchive::PropertyBytes({ExcavationTemplate, ExcavationTemplate,
                                                                        QStringLiteral("外来")}));
    Import(sheet, kwt);
    answers.expectMessageDialog(QStringLiteral("确定替换当前工作表内容？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("非法文件格式")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(Bytes(FileOf(sheet)), before);
    EXPECT_EQ(window->GetDocCell()->GetCellString(1, 1, 0), shown);
    EXPECT_FALSE(window->IsDocModified());
    EXPECT_EQ(RecordField(project, sheet, QStringLiteral("Title")).toString(), QStringLiteral("基槽"));
    EXPECT_EQ(NodeOf(bench.tree(), sheet)->text(0), QStringLiteral("基槽"));
}

// Without an "origin" line the worksheet keeps its template; a workbook
// protected with the built-in password, imported into a project that does
// not use it, is stored so that the project opens it.
TEST_F(WorksheetExchangeTest, MissingOriginAndForeignProtection) {
    CloseWindowOf(sheet);
    project->SetSysProperty(QStringLiteral("HasPassword"), QString());
    ASSERT_TRUE(project->GetWorksheetPassword().isEmpty());
    const QByteArray protectedBook =
        SavedWorkbook(bench.home.file(QStringLiteral("p.cll")), QStringLiteral("受保护"), GetDocumentPassword());
    const QString kwt = HandMadeArchive(QStringLiteral("p.kwt"), protectedBook,
                                        QByteArray("parent=103\r\ntitle=p\r\n"));
    Import(sheet, kwt);
    answers.expectMessageDialog(QStringLiteral("导入工作表的和当前节点的工作表并不是同一个工作表，确定导入到当前工作表？"))
        .reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("确定替换当前工作表内容？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(RecordField(project, sheet, QStringLiteral("OriginPt")).toDouble(), ExcavationTemplate);
    EXPECT_EQ(GetNodeRec(NodeOf(bench.tree(), sheet))->OriginPt, ExcavationTemplate);
    EXPECT_EQ(TextOf(FileOf(sheet), QString()), QStringLiteral("受保护"));
}
