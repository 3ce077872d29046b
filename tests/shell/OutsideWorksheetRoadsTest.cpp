// The project whose worksheet records name files outside its working folder
// ("../../victim/evil" and its backslash twin) taken down every road that
// reaches a worksheet's file: open and preview, edit and save, print and
// print preview, export to a worksheet archive and to Excel, the content
// search, 快速增加 with it as the reference, clone, the quality evaluation,
// a worksheet archive imported over it, an import of it into another
// project, and the close. The kernel's report on the victim's folder shows
// that no road opens, reads, writes, makes or removes anything there.

#include "ShellTestSupport.h"

#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "ExchangeArchive.h"
#include "IDocumentWindow.h"
#include "MessageBoxFlags.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformExportExcel.h"
#include "TformImportFromProject.h"
#include "TformMain.h"
#include "TformSelectDoc.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

using namespace shelltest;

namespace {

// "越界" names "../../victim/evil", "反斜杠" "..\..\victim\evil", "完好" a
// workbook of its own; all three under the template "01010101".
const QString RoadsFixture = QStringLiteral(PALVEN_SOURCE_DIR "/tests/shell/data/outside-worksheet.kpj");

// What the kernel reports of a folder and the files in it: any open, read,
// write, change of attributes, creation, removal or rename.
class FolderWatch {
public:
    // The descriptor is non-blocking, so reading it never waits: once no events are queued, the
    // read fails and Events stops. The watch covers the folder itself and every entry in it.
    explicit FolderWatch(const QString &folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            wd_ = inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_ALL_EVENTS);
    }
    // Closing the descriptor also drops the watch made on it.
    ~FolderWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // The test asserts this, so a watch that could not be set up cannot pass unnoticed as a quiet
    // folder.
    bool Watching() const { return fd_ >= 0 && wd_ >= 0; }
    // The events since the last call, each as the file's name and the
    // event's bits.
    QStringList Events() {
        QStringList events;
        // The buffer is aligned for inotify_event so each record can be read in place. Reading
        // repeats until the queue is drained and read returns 0 or fails.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (const char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                // A zero len marks an event on the watched folder itself. Otherwise the name
                // follows the header, padded with NULs.
                events << QStringLiteral("%1 %2")
                              .arg(event->len ? QString::fromLocal8Bit(event->name) : QStringLiteral("(folder)"))
                              .arg(event->mask, 0, 16);
                // Each record takes the header plus len bytes of name, so this steps to the next
                // record in the same read.
                p += sizeof(inotify_event) + event->len;
            }
        return events;
    }

private:
    int fd_ = -1;
    int wd_ = -1;
};

// The filter is turned off and the table refreshed, so the scan covers every record, including
// ones added since it opened. The first title match gives the key. Zero means no match, which the
// clone road relies on.
double RoadsKeyOfTitle(ProjectFile *project, const QString &title) {
    TTable *table = project->lookupTable.get();
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->Refresh();
    for (table->First(); !table->Eof(); table->Next())
        if (table->FieldByName(QStringLiteral("Title"))->AsString() == title)
            return table->FieldByName(QStringLiteral("Pt"))->AsFloat();
    return 0;
}

// The key must exist. If it does not, the assertion returns from this helper alone and no field is
// changed.
void RoadsSetField(ProjectFile *project, double pt, const QString &field, double value) {
    TTable *table = project->table.get();
    table->SetFiltered(false);
    ASSERT_TRUE(table->FindKey({pt}));
    table->Edit();
    table->FieldByName(field)->SetAsFloat(value);
    table->Post();
}

// The node of key pt in a dialog's tree.
QTreeWidgetItem *RoadsNodeOf(QTreeWidget *tree, double pt) {
    // The iterator visits every item in the dialog's tree, collapsed or not. Items without a
    // record are skipped.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == pt)
            return *it;
    return nullptr;
}

} // namespace

TEST(OutsideWorksheetRoads, NoRoadTouchesTheFileOutsideTheProject) {
    Workbench bench([](ShellHome &home) {
        // 快速增加 copies the value beside this label from the reference.
        home.setSetting(QStringLiteral("参照名称列表"), QStringLiteral("项目负责人"), QString());
    });
    TformContent *nav = bench.navigator();
    // The victim file is written before the watch begins, so its own creation is never among the
    // events counted.
    const QString victimFolder = GetTempFolder() + QStringLiteral("victim");
    ASSERT_TRUE(QDir().mkpath(victimFolder));
    const QString victim = victimFolder + QStringLiteral("/evil.cll");
    {
        // The cell lives in its own scope so it is gone before the file's bytes are taken and the
        // watch starts. SaveFile must return 1.
        TCell cell;
        cell.SetCellString(1, 1, 0, QStringLiteral("工程之外"));
        cell.SetFilePassword(GetDocumentPassword());
        ASSERT_EQ(cell.SaveFile(victim, 0), 1);
    }
    // These bytes are compared with the file after every road.
    const QByteArray victimBytes = Bytes(victim);
    FolderWatch watch(victimFolder);
    ASSERT_TRUE(watch.Watching());

    const QString file = bench.home.file(QStringLiteral("越界.kpj"));
    // QFile::copy keeps the source file's permissions, so owner write permission is added so the
    // copied project can be saved.
    ASSERT_TRUE(QFile::copy(RoadsFixture, file));
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    ProjectFile *project = nullptr;
    {
        // This answerer serves only the opening, whose warning about names pointing outside the
        // working folder is answered OK. It is destroyed before the roads, which each get their
        // own.
        ScriptedAnswerer answers;
        answers.expectOpenFile().replyFile(file);
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("会指向工程的工作文件夹之外")).reply(mrOk);
        bench.main->FileOpenAction->trigger();
        project = bench.active();
        ASSERT_NE(project, nullptr);
    }
    // Both keys are looked up by title; zero would mean the fixture lacks the record.
    const double outside = RoadsKeyOfTitle(project, QStringLiteral("越界"));
    const double good = RoadsKeyOfTitle(project, QStringLiteral("完好"));
    ASSERT_NE(outside, 0);
    ASSERT_NE(good, 0);
    // The worksheet's parent key is its template. It is used by 快速增加, written into the archive,
    // and restored after the evaluation road.
    const double excavationTemplate = RecordField(project, outside, QStringLiteral("Fpt")).toDouble();
    ASSERT_NE(excavationTemplate, 0);
    // A sound worksheet archive to import over the worksheet.
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("完好.kwt"));
    // The archive holds the good worksheet's own file from the working folder (its FileName plus
    // ".cll"), with the same template, the good record's OriginPt and its title, so the archive
    // itself is sound.
    ExchangeArchive::Write(archive, QStringLiteral("1.cll"),
                           Bytes(project->GetWorkFolder() + u'/' +
                                 RecordField(project, good, QStringLiteral("FileName")).toString() +
                                 QStringLiteral(".cll")),
                           {excavationTemplate, RecordField(project, good, QStringLiteral("OriginPt")).toDouble(),
                            QStringLiteral("完好")});
    // The import road creates this project and the close road closes it first, so those two roads
    // must run in this order.
    ProjectFile *target = nullptr;

    const struct {
        const char *road;
        std::function<void(ScriptedAnswerer &)> run;
    } roads[] = {
        {"open and preview",
         [&](ScriptedAnswerer &) {
             ASSERT_TRUE(bench.Select(outside));
             nav->tvSysStructureClick();
             nav->mnuEditDocClick();
             // Neither the preview nor the edit may open a window for the outside worksheet.
             EXPECT_EQ(WindowOf(bench, outside), nullptr);
         }},
        {"edit and save",
         [&](ScriptedAnswerer &) {
             // Both worksheets are asked to open, but only windows that actually opened are
             // changed and marked modified. The save must then still leave the project unmodified.
             for (const double pt : {outside, good}) {
                 ASSERT_TRUE(bench.Select(pt));
                 nav->mnuEditDocClick();
             }
             for (IEditWindow *open : project->documents)
                 if (IDocumentWindow *window = open->AsDocument()) {
                     window->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("改过"));
                     window->SetDocModified(true);
                 }
             bench.main->FileSaveAction->trigger();
             EXPECT_FALSE(project->modified);
         }},
        {"print and print preview",
         [&](ScriptedAnswerer &) {
             ASSERT_TRUE(bench.Select(outside));
             nav->mnuPrintClick();
             nav->mnuPrintPreviewClick();
         }},
        {"export to a worksheet archive",
         [&](ScriptedAnswerer &answers) {
             const QString exported = out.filePath(QStringLiteral("越界.kwt"));
             answers.expectSaveFile().replyFile(exported);
             ASSERT_TRUE(bench.Select(outside));
             nav->mnuExportCellClick();
             // The export is refused, so no archive file may appear.
             EXPECT_FALSE(QFile::exists(exported));
         }},
        {"export to Excel",
         [&](ScriptedAnswerer &answers) {
             // Every export form is answered with a target inside the temporary folder and
             // confirmed.
             answers.always(Modal::Kind::Form).withForm<TformExportExcel>([&out](TformExportExcel *form) {
                 form->lbledtTargetFile->setText(out.filePath(QStringLiteral("表.xlsx")));
                 ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
                 return form->result();
             });
             ASSERT_TRUE(bench.Select(outside));
             nav->mnuEditDocClick();
             bench.main->toolbtnExportExcelClick();
         }},
        {"content search",
         [&](ScriptedAnswerer &) {
             // The search looks for the text written into the victim file, with templates left
             // out. The outside worksheet must not appear among the results.
             nav->btnSearchClick();
             nav->cbbSearchCondition->setCurrentIndex(1);
             nav->cbbSearchOper->setCurrentIndex(1);
             nav->edtSearchValue->setText(QStringLiteral("工程之外"));
             nav->chkNotIncludeTemplate->setChecked(true);
             nav->btnStartSearchClick();
             for (int i = 0; i < nav->tvSearchResult->topLevelItemCount(); ++i)
                 EXPECT_NE(nav->tvSearchResult->topLevelItem(i)->text(0), QStringLiteral("越界"));
         }},
        {"快速增加 with it as the reference",
         [&](ScriptedAnswerer &answers) {
             // The selection dialog is answered by picking the outside worksheet as the reference.
             // The new worksheet is named 快速 and added under the template.
             answers.expectForm(QStringLiteral("formSelectDoc")).withForm<TformSelectDoc>([outside](TformSelectDoc *d) {
                 QTreeWidgetItem *node = RoadsNodeOf(d->tvProjectStructure, outside);
                 EXPECT_NE(node, nullptr);
                 d->tvProjectStructure->setCurrentItem(node);
                 ScriptedAnswerer::click(d, QStringLiteral("btnOK"));
                 return d->result();
             });
             answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("快速"));
             ASSERT_TRUE(bench.Select(excavationTemplate));
             nav->mnuQuickAddDocClick();
         }},
        {"clone",
         [&](ScriptedAnswerer &answers) {
             // A clone titled 克隆 is asked for. No record of that title may exist afterwards.
             answers.expectInputQuery(QStringLiteral("输入标题")).replyText(QStringLiteral("克隆"));
             ASSERT_TRUE(bench.Select(outside));
             nav->mnuCloneClick();
             EXPECT_EQ(RoadsKeyOfTitle(project, QStringLiteral("克隆")), 0);
         }},
        {"quality evaluation",
         [&](ScriptedAnswerer &) {
             // Under the first evaluation template the worksheet is read.
             RoadsSetField(project, outside, QStringLiteral("Fpt"), 3203);
             // Fpt is restored afterwards so the archive import that follows finds the worksheet
             // under the template the archive was written with.
             project->AutoEvaluate();
             RoadsSetField(project, outside, QStringLiteral("Fpt"), excavationTemplate);
         }},
        {"a worksheet archive imported over it",
         [&](ScriptedAnswerer &answers) {
             // The sound archive is chosen as the file imported over the outside worksheet.
             answers.expectOpenFile().replyFile(archive);
             ASSERT_TRUE(bench.Select(outside));
             nav->mnuImportCellClick();
         }},
        {"an import of it into another project",
         [&](ScriptedAnswerer &answers) {
             // A fresh project is the import target. The import dialog opens the copy of the
             // fixture and checks only the outside worksheet; checking waits for a found node, so
             // a missing one fails the EXPECT instead of crashing.
             target = bench.NewProject(QStringLiteral("导入目标"), 0x1);
             ASSERT_NE(target, nullptr);
             answers.expectOpenFile().replyFile(file);
             answers.expectForm(QStringLiteral("formImportFromProject"))
                 .withForm<TformImportFromProject>([outside](TformImportFromProject *d) {
                     QTreeWidgetItem *node = RoadsNodeOf(d->tvProjectStructure, outside);
                     EXPECT_NE(node, nullptr);
                     if (node)
                         SetNodeChecked(node, true);
                     d->btnOK->click();
                     return d->result();
                 });
             bench.main->actionFileImport->trigger();
         }},
        {"close",
         [&](ScriptedAnswerer &) {
             bench.CloseWithoutSaving(); // the import's target
             // With the target closed, the fixture project must be active again. Closing it must
             // leave no project active.
             ASSERT_EQ(bench.active(), project);
             bench.main->FileCloseAction->trigger();
             EXPECT_EQ(bench.active(), nullptr);
         }},
    };
    // Events queued before this point are dropped, so each road is judged only by what happens
    // while it runs.
    watch.Events();
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        {
            // Each road gets its own answerer, destroyed before the checks. The standing answers
            // let every road go as far as it can.
            ScriptedAnswerer answers;
            // Every question goes on: the road reaches as far as it can.
            answers.always(Modal::Kind::MessageDialog).reply(mrYes);
            // Every system message box is answered yes as well.
            answers.always(Modal::Kind::SystemMessageBox).reply(IDYES);
            road.run(answers);
        }
        EXPECT_EQ(watch.Events(), QStringList());
        // Comparing the bytes reads the victim file, and the watch reports that read itself.
        EXPECT_EQ(Bytes(victim), victimBytes);
        watch.Events(); // of that read
    }
    // Hidden entries are included, so any file a road left or renamed in the folder would show up
    // beside evil.cll.
    EXPECT_EQ(QDir(victimFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("evil.cll")});
}
