// Template exchange archives (".kwm"): export of a template's library
// workbook, and import replacing a template, before a template or into a
// folder.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "ExchangeArchive.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformPrintSelect.h"
#include "TformViewResource.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTreeWidget>

using namespace shelltest;

namespace {

const QString ReplaceQuestion = QStringLiteral("是否替换当前模板？如果选\"否\"则插入到当前模板前一个位置。");
const QString Filter = QStringLiteral("模板文件(*.kwm)|*.kwm|所有文件(*.*)|*.*");


struct LibraryRow {
    bool found = false;
    double fpt = 0, originPt = 0;
    int type = 0;
    bool jj = false;
    QString title, fileName;
    QByteArray content;
};

LibraryRow Row(const QString &tableName, double pt) {
    TTable table;
    table.SetDatabaseName(Lib());
    table.SetTableName(tableName);
    table.SetIndexFieldNames(QStringLiteral("Pt"));
    table.Open();
    LibraryRow row;
    if (!table.FindKey({pt}))
        return row;
    row.found = true;
    row.fpt = table.FieldByName(QStringLiteral("Fpt"))->AsFloat();
    row.originPt = table.FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    row.type = table.FieldByName(QStringLiteral("Type"))->AsInteger();
    row.jj = table.FieldByName(QStringLiteral("Jj"))->AsBoolean();
    row.title = table.FieldByName(QStringLiteral("Title"))->AsString();
    row.fileName = table.FieldByName(QStringLiteral("FileName"))->AsString();
    if (auto *content = dynamic_cast<TBlobField *>(table.FindField(QStringLiteral("content"))))
        row.content = content->AsBytes();
    return row;
}

QByteArray WorkbookBytes(double libraryKey) {
    return TestHome::readBytes(Lib() + Row(SysTemplateTable, libraryKey).fileName + QStringLiteral(".cll"));
}

// Whether any cell of the control's workbook holds text.
bool Shows(TCell *cell, const QString &text) {
    for (int s = 0; cell && s < cell->GetTotalSheets(); ++s)
        for (int c = 1; c <= cell->GetCols(s); ++c)
            for (int r = 1; r <= cell->GetRows(s); ++r)
                if (cell->GetCellString(c, r, s).contains(text))
                    return true;
    return false;
}

// A template archive with the given workbook bytes and title.
QString MakeArchive(const QString &folder, const QByteArray &workbook, const QString &title,
                    const QString &entry = ExchangeArchive::TemplateEntry, double parent = 1, double origin = 2) {
    const QString path = QDir(folder).filePath(title + QStringLiteral(".kwm"));
    ExchangeArchive::Write(path, entry, workbook, ExchangeProperty{parent, origin, title});
    return path;
}

// The library key after pt: the next record's, or 0 at the last.
double NextLibraryKey(double pt) {
    TTable table;
    table.SetDatabaseName(Lib());
    table.SetTableName(SysTemplateTable);
    table.SetIndexFieldNames(QStringLiteral("Pt"));
    table.Open();
    if (!table.FindKey({pt}))
        return 0;
    table.Next();
    return table.Eof() ? 0 : table.FieldByName(QStringLiteral("Pt"))->AsFloat();
}


// "导入模板...(&U)" on the selected node with the archive; for a template
// node the question is answered with answer.
void Import(TformContent *nav, const QString &archive, int answer = 0) {
    ScriptedAnswerer answers;
    answers.expectOpenFile().replyFile(archive);
    if (answer)
        answers.expectMessageDialog(ReplaceQuestion).caption(QStringLiteral("警告确认")).icon(mkWarning)
            .buttons(mbYes | mbNo | mbCancel).reply(answer);
    if (answer == mrYes)
        answers.expectMessageDialog(QStringLiteral("成功导入工作表模板.")).caption(QStringLiteral("信息")).reply(mrOk);
    nav->mnuImportTemplateClick();
}

} // namespace

// Export to "x.doc" while "x.doc" exists: ".kwm" is appended and that name
// is written; "x.doc" stays. Writing over the archive is asked about it, and
// No keeps it.
TEST(TemplateArchives, ExportToTheFinalName) {
    Workbench bench;
    bench.NewProject(QStringLiteral("导出"), 0x1);
    TformContent *nav = bench.navigator();
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("x.doc"));
    ASSERT_TRUE(TestHome::writeBytes(doc, "the user's report"));

    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    const QString caption = bench.tree()->currentItem()->text(0);
    ScriptedAnswerer answers;
    answers.expectSaveFile().handle([&](const Modal::Question &q) {
        EXPECT_EQ(q.value, QDir(AppFolder() + QStringLiteral("模板表")).filePath(caption + QStringLiteral(".kwm")));
        EXPECT_EQ(q.defaultSuffix, QStringLiteral("kwm"));
        EXPECT_EQ(q.filter, Modal::qtFilter(Filter));
        Modal::Answer a;
        a.accepted = true;
        a.files = {doc};
        return a;
    });
    answers.expectMessageDialog(QStringLiteral("成功导出模板。")).caption(QStringLiteral("成功")).reply(mrOk);
    nav->mnuExportTemplateClick();

    EXPECT_EQ(TestHome::readBytes(doc), QByteArray("the user's report"));
    const QString archive = doc + QStringLiteral(".kwm");
    EXPECT_EQ(ArchiveEntries(archive), QStringList({"cell", "property"}));
    EXPECT_EQ(ArchiveBytes(archive, QStringLiteral("cell")), WorkbookBytes(ExcavationTemplate));
    EXPECT_EQ(ArchiveList(archive, QStringLiteral("property")),
              QStringList({"parent=100", "origin=103", QStringLiteral("title=") + caption}));
    EXPECT_EQ(bench.home.setting(QStringLiteral("SysProperty"), QStringLiteral("LastTemplateDir")), dir.path() + u'/');
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"x.doc", "x.doc.kwm"}));

    // The existing archive: No keeps it, Yes replaces it.
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    answers.expectSaveFile().handle([&](const Modal::Question &q) {
        EXPECT_EQ(q.value, dir.filePath(bench.tree()->currentItem()->text(0) + QStringLiteral(".kwm")));
        Modal::Answer a;
        a.accepted = true;
        a.files = {archive};
        return a;
    });
    answers.expectMessageDialog(QStringLiteral("文件“%1”已经存在，是否替换？").arg(QDir::toNativeSeparators(archive)))
        .reply(mrNo);
    nav->mnuExportTemplateClick();
    EXPECT_EQ(ArchiveBytes(archive, QStringLiteral("cell")), WorkbookBytes(ExcavationTemplate));
    answers.expectSaveFile().replyFile(archive);
    answers.expectMessageDialog(QStringLiteral("文件“%1”已经存在，是否替换？").arg(QDir::toNativeSeparators(archive)))
        .reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导出模板。")).reply(mrOk);
    nav->mnuExportTemplateClick();
    EXPECT_EQ(ArchiveBytes(archive, QStringLiteral("cell")), WorkbookBytes(BackfillTemplate));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"x.doc", "x.doc.kwm"}));
}

// Archives that are refused with "非法文件格式": a worksheet archive (no
// "cell"), a "cell" that is no workbook, a file that is no archive. The
// library and the project stay as they were.
TEST(TemplateArchives, RefusedArchivesChangeNothing) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("非法"), 0x1);
    TformContent *nav = bench.navigator();
    QTemporaryDir dir;
    const QByteArray workbook = WorkbookBytes(ExcavationTemplate);
    const QString kwt = dir.filePath(QStringLiteral("a.kwt"));
    ExchangeArchive::Write(kwt, QStringLiteral("ABCDEFGH.cll"), workbook, ExchangeProperty{103, 103, QStringLiteral("a")});
    const QString garbage = MakeArchive(dir.path(), QByteArray("no workbook at all"), QStringLiteral("garbage"));
    const QString plain = dir.filePath(QStringLiteral("plain.kwm"));
    ASSERT_TRUE(TestHome::writeBytes(plain, "PK not really an archive"));

    const auto library = LibraryFiles();
    const int records = RecordCount(project);
    for (const QString &file : {kwt, garbage, plain})
        for (double node : {ExcavationTemplate, TjFolder}) {
            ASSERT_TRUE(bench.Select(node));
            ScriptedAnswerer answers;
            answers.expectOpenFile().replyFile(file);
            answers.expectMessageDialog(QStringLiteral("非法文件格式")).caption(QStringLiteral("警告")).icon(mkWarning)
                .reply(mrOk);
            nav->mnuImportTemplateClick();
        }
    EXPECT_EQ(LibraryFiles(), library);
    EXPECT_EQ(RecordCount(project), records);

    // Cancel at the question: nothing either.
    const QString good = MakeArchive(dir.path(), workbook, QStringLiteral("好的"));
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    Import(nav, good, mrCancel);
    EXPECT_EQ(LibraryFiles(), library);
    EXPECT_EQ(RecordCount(project), records);
}

// Replace: key, FileName, place and caption stay; the library title and
// the workbook (file and stored copy) are the archive's, and the preview,
// the template view and printing show the new workbook.
TEST(TemplateArchives, ReplaceATemplate) {
    Workbench bench;
    QTemporaryDir printed;
    ScopedEnv printTo("PALVEN_PRINT_TO", printed.path().toUtf8());
    ProjectFile *project = bench.NewProject(QStringLiteral("替换"), 0x1);
    TformContent *nav = bench.navigator();
    QTemporaryDir dir;
    const QByteArray backfill = WorkbookBytes(BackfillTemplate);
    const QString archive = MakeArchive(dir.path(), backfill, QStringLiteral("新的'模板"));
    const LibraryRow before = Row(SysTemplateTable, ExcavationTemplate);
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    const QString caption = bench.tree()->currentItem()->text(0);

    Import(nav, archive, mrYes);
    const LibraryRow after = Row(SysTemplateTable, ExcavationTemplate);
    EXPECT_EQ(after.title, QStringLiteral("新的'模板"));
    EXPECT_EQ(after.fileName, before.fileName);
    EXPECT_EQ(WorkbookBytes(ExcavationTemplate), backfill);
    EXPECT_EQ(after.content, backfill);
    EXPECT_EQ(NodeOf(bench.tree(), ExcavationTemplate)->text(0), caption);
    EXPECT_EQ(RecordField(project, ExcavationTemplate, QStringLiteral("OriginPt")).toDouble(), ExcavationTemplate);

    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->tvSysStructureClick();
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(Shows(preview->GetDocCell(), QStringLiteral("土方回填")));
    EXPECT_FALSE(Shows(preview->GetDocCell(), QStringLiteral("土方开挖")));

    TformViewResource view;
    view.SetTemplatePt(ExcavationTemplate);
    view.LoadTemplate();
    EXPECT_TRUE(Shows(view.docCell, QStringLiteral("土方回填")));

    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("formPrintSelect")).withForm<TformPrintSelect>([](TformPrintSelect *d) {
        d->tvProjectDocs->topLevelItem(0)->setCheckState(0, Qt::Checked);
        d->chkExceptTemplate->setChecked(false);
        return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
    });
    nav->mnuPrintClick();
    const QStringList jobs = QDir(printed.path()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(jobs.size(), 1);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QDir(printed.path()).filePath(jobs.first()), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printedText = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printedText.contains(QStringLiteral("土方回填"))) << printedText.toStdString();
    EXPECT_FALSE(printedText.contains(QStringLiteral("土方开挖")));
}

// Insert before a template: the library key halfway to the library record
// before it (3204 and 3205 give 3204.5), type 2, qualified, a workbook of
// its own; the pattern record has no FileName. The project takes the same
// key, or, where a record of the project has it already, a key halfway to
// the project record before the template; its OriginPt is the library key.
TEST(TemplateArchives, InsertBeforeATemplate) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("插入"), 0x2000);
    bench.SaveAs(project, bench.home.temp.filePath(QStringLiteral("插入.kpj")));
    ASSERT_FALSE(project->modified);
    TformContent *nav = bench.navigator();
    QTemporaryDir dir;
    const QByteArray workbook = WorkbookBytes(ExcavationTemplate);
    const QString archive = MakeArchive(dir.path(), workbook, QStringLiteral("导入的"));

    ASSERT_TRUE(bench.Select(3205));
    Import(nav, archive, mrNo);
    const LibraryRow library = Row(SysTemplateTable, 3204.5);
    ASSERT_TRUE(library.found);
    EXPECT_EQ(library.title, QStringLiteral("导入的"));
    EXPECT_EQ(library.type, 2);
    EXPECT_TRUE(library.jj);
    EXPECT_EQ(library.originPt, 3204.5);
    EXPECT_EQ(library.fpt, Row(SysTemplateTable, 3205).fpt);
    EXPECT_EQ(TestHome::readBytes(Lib() + library.fileName + QStringLiteral(".cll")), workbook);
    const LibraryRow pattern = Row(ProjectTableTemplate, 3204.5);
    EXPECT_TRUE(pattern.found);
    EXPECT_TRUE(pattern.fileName.isEmpty());
    EXPECT_EQ(RecordField(project, 3204.5, QStringLiteral("OriginPt")).toDouble(), 3204.5);
    QTreeWidgetItem *node = bench.tree()->currentItem();
    EXPECT_EQ(GetNodeRec(node)->Pt, 3204.5);
    EXPECT_EQ(node->text(0), QStringLiteral("导入的"));
    EXPECT_EQ(node->parent()->indexOfChild(node) + 1, node->parent()->indexOfChild(NodeOf(bench.tree(), 3205)));
    EXPECT_TRUE(project->modified);

    // Again before 3205: the library gives 3204.75; a record of the project
    // holds that key already, so the project takes the key halfway to its
    // own record before 3205.
    TTable *table = project->table.get();
    table->SetFiltered(false);
    table->Append();
    table->FieldByName(QStringLiteral("Pt"))->SetAsFloat(3204.75);
    table->FieldByName(QStringLiteral("Fpt"))->SetAsFloat(3204);
    table->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("占位"));
    table->FieldByName(QStringLiteral("Type"))->SetAsInteger(0);
    table->Post();
    ASSERT_TRUE(bench.Select(3205));
    Import(nav, archive, mrNo);
    EXPECT_TRUE(Row(SysTemplateTable, 3204.75).found);
    EXPECT_EQ(RecordField(project, 3204.875, QStringLiteral("OriginPt")).toDouble(), 3204.75);
    EXPECT_EQ(GetNodeRec(bench.tree()->currentItem())->Pt, 3204.875);
    EXPECT_EQ(GetNodeRec(bench.tree()->currentItem())->OriginPt, 3204.75);
}

// Into a folder, with or without templates: the new template goes to the
// folder's end, keyed halfway from the folder's last record to the next
// library record (an empty folder's: from the folder itself); one exported
// from this folder goes back to its own key where that is free. The tree
// shows it at once where a rebuilt tree does.
TEST(TemplateArchives, ImportIntoAFolder) {
    double empty = 0, next = 0;
    Workbench bench([&](ShellHome &) {
        // An empty folder below 土建, just before 主体结构 (200).
        TTable library;
        library.SetDatabaseName(Lib());
        library.SetTableName(SysTemplateTable);
        library.SetIndexFieldNames(QStringLiteral("Pt"));
        library.Open();
        ASSERT_TRUE(library.FindKey({200.0}));
        next = 200;
        library.Prior();
        empty = (library.FieldByName(QStringLiteral("Pt"))->AsFloat() + next) / 2;
        for (const QString &name : {SysTemplateTable, ProjectTableTemplate}) {
            TTable t;
            t.SetDatabaseName(Lib());
            t.SetTableName(name);
            t.Open();
            t.Append();
            t.FieldByName(QStringLiteral("Pt"))->SetAsFloat(empty);
            t.FieldByName(QStringLiteral("Fpt"))->SetAsFloat(TjRoot);
            t.FieldByName(QStringLiteral("OriginPt"))->SetAsFloat(empty);
            t.FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("空文件夹"));
            t.FieldByName(QStringLiteral("Type"))->SetAsInteger(1);
            t.FieldByName(QStringLiteral("Jj"))->SetAsBoolean(true);
            t.Post();
        }
    });
    ProjectFile *project = bench.NewProject(QStringLiteral("文件夹"), 0x1);
    TformContent *nav = bench.navigator();
    QTemporaryDir dir;
    QTreeWidgetItem *tjFolder = NodeOf(bench.tree(), TjFolder);
    ASSERT_NE(tjFolder, nullptr);
    const double last = ChildKeys(tjFolder).last();
    const double beside = (ExcavationTemplate + NextLibraryKey(ExcavationTemplate)) / 2;
    const struct {
        const char *name;
        double folder, parent, origin, key, after;
    } cases[] = {
        {"末个", TjFolder, 1, 2, (last + NextLibraryKey(last)) / 2, last},
        {"空个", empty, 1, 2, (empty + next) / 2, 0},
        {"原处", TjFolder, TjFolder, beside, beside, ExcavationTemplate},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromUtf8(c.name);
        const QString archive = MakeArchive(dir.path(), WorkbookBytes(ExcavationTemplate), title,
                                            ExchangeArchive::TemplateEntry, c.parent, c.origin);
        QTreeWidgetItem *folder = NodeOf(bench.tree(), c.folder);
        ASSERT_NE(folder, nullptr);
        QList<double> expected = ChildKeys(folder);
        expected.insert(c.after ? expected.indexOf(c.after) + 1 : 0, c.key);
        bench.tree()->setCurrentItem(folder);
        Import(nav, archive);
        EXPECT_EQ(ChildKeys(folder), expected);
        EXPECT_EQ(bench.tree()->currentItem()->text(0), title);
        EXPECT_EQ(Row(SysTemplateTable, c.key).fpt, c.folder);
        EXPECT_EQ(Row(ProjectTableTemplate, c.key).fpt, c.folder);
        EXPECT_EQ(RecordField(project, c.key, QStringLiteral("Fpt")).toDouble(), c.folder);
        EXPECT_EQ(RecordField(project, c.key, QStringLiteral("OriginPt")).toDouble(), c.key);
        // The tree built again from the table shows the same.
        project->RefreshTree();
        EXPECT_EQ(ChildKeys(NodeOf(bench.tree(), c.folder)), expected);
    }
}
