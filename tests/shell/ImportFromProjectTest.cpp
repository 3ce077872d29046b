// "从其他工程导入工作表...(&I)": worksheets of another project (a file, a
// project open on another page, a project of the first format) into the
// active project, each under its template.

#include "ShellTestSupport.h"

#include "CllCrypto.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "FirstFormatProject.h"
#include "LongWork.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ProjectPassword.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TPasswordDlg.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformImportFromProject.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace shelltest;

namespace {


QString TextOf(const QString &path, const QString &password) {
    TCell cell;
    return cell.OpenFile(path, password) == 1 ? cell.GetCellString(1, 1, 0) : QString();
}

QString FileOf(ProjectFile *project, double pt) {
    return project->GetWorkFolder() + u'/' + RecordField(project, pt, QStringLiteral("FileName")).toString() +
           QStringLiteral(".cll");
}

// The first template node below the top-level node of key root.
double FirstTemplateUnder(QTreeWidget *tree, double root) {
    QTreeWidgetItem *top = NodeOf(tree, root);
    if (!top)
        return 0;
    QList<QTreeWidgetItem *> pending{top};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeFirst();
        if (const NodeRec *rec = GetNodeRec(node); rec && rec->Type == ntTemplate)
            return rec->Pt;
        for (int i = 0; i < node->childCount(); ++i)
            pending.append(node->child(i));
    }
    return 0;
}

// The keys of the target's worksheets below templatePt, from its table.
QList<double> WorksheetsUnder(ProjectFile *project, double templatePt) {
    QList<double> keys;
    TTable *table = project->table.get();
    table->SetFiltered(false);
    for (table->First(); !table->Eof(); table->Next())
        if (table->FieldByName(QStringLiteral("Fpt"))->AsFloat() == templatePt &&
            table->FieldByName(QStringLiteral("Type"))->AsInteger() == ntWorksheet)
            keys.append(table->FieldByName(QStringLiteral("Pt"))->AsFloat());
    return keys;
}

// Folders of project data in the program's temporary folder.
QStringList WorkFolders() {
    return QDir(ProjectFile::WorkFoldersFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

class ImportFromProjectTest : public ::testing::Test {
protected:
    // A source project with a worksheet under each of two 土建 templates
    // and one under a 电气 template, saved to "源.kpj".
    void MakeSource(const std::function<void(ProjectFile *)> &beforeSave = {}) {
        source = bench.NewProject(QStringLiteral("源"), 0x3);
        ASSERT_NE(source, nullptr);
        dqTemplate = FirstTemplateUnder(bench.tree(), DqRoot);
        ASSERT_NE(dqTemplate, 0);
        excavation = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖"));
        backfill = bench.AddWorksheet(BackfillTemplate, QStringLiteral("回填"));
        electric = bench.AddWorksheet(dqTemplate, QStringLiteral("电气"));
        ASSERT_TRUE(excavation && backfill && electric);
        if (beforeSave)
            beforeSave(source);
        sourceFile = bench.home.file(QStringLiteral("源.kpj"));
        bench.SaveAs(source, sourceFile);
    }

    // Runs the command on file, ticking keys in the dialog and pressing OK;
    // then scripts what follows.
    void RunImport(const QString &file, const QList<double> &keys, const std::function<void()> &then = {}) {
        answers.expectOpenFile().replyFile(file);
        answers.expectForm(QStringLiteral("formImportFromProject"))
            .withForm<TformImportFromProject>([keys](TformImportFromProject *d) {
                for (double pt : keys) {
                    QTreeWidgetItem *node = NodeOf(d->tvProjectStructure, pt);
                    EXPECT_NE(node, nullptr) << pt;
                    SetNodeChecked(node, true);
                }
                d->btnOK->click();
                return d->result();
            });
        if (then)
            then();
        bench.main->actionFileImport->trigger();
    }

    Workbench bench;
    ScriptedAnswerer answers;
    ProjectFile *source = nullptr;
    QString sourceFile;
    double excavation = 0, backfill = 0, electric = 0, dqTemplate = 0;
};

} // namespace

// Two of three worksheets into a project that lacks one template: one is
// added, the other reported. A template the speciality boxes hide still
// receives its worksheet. The tree is complete, also after save and reopen,
// and the unpacked source is gone.
TEST_F(ImportFromProjectTest, WorksheetsGoUnderTheirTemplates) {
    MakeSource();
    bench.CloseWithoutSaving();
    ProjectFile *target = bench.NewProject(QStringLiteral("目标"), 0x1);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(bench.main->actionFileImport->isEnabled());
    ASSERT_TRUE(target->table->FindKey({BackfillTemplate}));
    target->table->Delete();
    target->RefreshTree();
    const QStringList folders = WorkFolders();

    RunImport(sourceFile, {backfill, electric, excavation}, [this] {
        answers.expectMessageDialog(QStringLiteral("导入工程工作表完成。有1个工作表没有导入。"))
            .caption(QStringLiteral("警告"))
            .reply(mrOk);
    });
    ASSERT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.questions().size(), 3);
    EXPECT_TRUE(answers.questions().last().detail.startsWith(QStringLiteral("回填：")));
    // The keys derived for the import went with it.
    EXPECT_EQ(CllCrypto::KeyRun::keptForTests(), 0);

    const QList<double> dug = WorksheetsUnder(target, ExcavationTemplate);
    ASSERT_EQ(dug.size(), 1);
    EXPECT_EQ(RecordField(target, dug[0], QStringLiteral("Title")).toString(), QStringLiteral("开挖"));
    EXPECT_EQ(RecordField(target, dug[0], QStringLiteral("OriginPt")).toDouble(), ExcavationTemplate);
    EXPECT_NE(NodeOf(bench.tree(), dug[0]), nullptr);
    EXPECT_FALSE(TextOf(FileOf(target, dug[0]), target->GetWorksheetPassword()).isNull());
    const QList<double> wired = WorksheetsUnder(target, dqTemplate);
    ASSERT_EQ(wired.size(), 1);
    EXPECT_EQ(NodeOf(bench.tree(), wired[0]), nullptr); // hidden with its template
    EXPECT_TRUE(QFileInfo::exists(FileOf(target, wired[0])));
    EXPECT_TRUE(target->modified);
    EXPECT_FALSE(target->table->Filtered());
    EXPECT_EQ(WorkFolders(), folders);

    const QString targetFile = bench.home.file(QStringLiteral("目标.kpj"));
    bench.SaveAs(target, targetFile);
    bench.CloseWithoutSaving();
    ASSERT_TRUE(bench.navigator()->OpenProject(targetFile));
    bench.active()->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
    bench.active()->RefreshTree();
    EXPECT_FALSE(TopLevelTitles(bench.tree()).contains(QStringLiteral("数据不完整")));
    EXPECT_NE(NodeOf(bench.tree(), wired[0]), nullptr);
    EXPECT_NE(NodeOf(bench.tree(), dug[0]), nullptr);
}

// Keys meant for other commands while the import runs with its transaction
// open are not taken: the tree's current node stays, "新建工程" does not
// start, and the import keeps everything it did.
TEST_F(ImportFromProjectTest, KeysDuringTheImportAreNotTaken) {
    MakeSource();
    bench.CloseWithoutSaving();
    ProjectFile *target = bench.NewProject(QStringLiteral("目标"), 0x1);
    ASSERT_NE(target, nullptr);
    bench.main->show();
    QApplication::setActiveWindow(bench.main.get());
    QTreeWidget *tree = bench.tree();
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    QSignalSpy newProject(bench.main->FileNewAction, &QAction::triggered);

    bool sent = false, inside = false;
    QTreeWidgetItem *before = nullptr, *after = nullptr;
    std::function<void()> press = [&] {
        if (!target->table->InTransaction()) {
            QTimer::singleShot(0, press); // not yet in the import's run
            return;
        }
        sent = true;
        inside = LongWork::Running();
        before = tree->currentItem();
        QTest::keyClick(tree, Qt::Key_Down);
        after = tree->currentItem();
        QTest::keyClick(bench.main.get(), Qt::Key_N, Qt::ControlModifier);
    };
    QTimer::singleShot(0, press);
    RunImport(sourceFile, {excavation, backfill});
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(inside);
    EXPECT_EQ(after, before);
    EXPECT_EQ(newProject.count(), 0);
    EXPECT_FALSE(target->table->InTransaction());
    EXPECT_EQ(WorksheetsUnder(target, ExcavationTemplate).size(), 1);
    EXPECT_EQ(WorksheetsUnder(target, BackfillTemplate).size(), 1);
    EXPECT_FALSE(LongWork::Running());
}

// The active project itself is refused; another file that is no project
// says so.
TEST_F(ImportFromProjectTest, RefusedSources) {
    MakeSource();
    answers.expectOpenFile().replyFile(sourceFile);
    answers.expectMessageDialog(QStringLiteral("不能从本工程导入工作表到自己！")).reply(mrOk);
    bench.main->actionFileImport->trigger();

    const QString junk = bench.home.file(QStringLiteral("junk.kpj"));
    ASSERT_TRUE(TestHome::writeBytes(junk, "no archive"));
    answers.expectOpenFile().replyFile(junk);
    answers.expectMessageDialog(QStringLiteral("工程文件的格式不正确！")).reply(mrOk);
    bench.main->actionFileImport->trigger();
    EXPECT_EQ(answers.pending(), 0);
}

// A source with a password: a wrong one is refused, the right one opens
// the dialog.
TEST_F(ImportFromProjectTest, SourcePassword) {
    MakeSource([](ProjectFile *p) { p->SetSysProperty(QStringLiteral("Password"), ProjectPassword::Hash(QStringLiteral("芝麻"))); });
    bench.CloseWithoutSaving();
    ProjectFile *target = bench.NewProject(QStringLiteral("目标"), 0x1);
    ASSERT_NE(target, nullptr);
    const auto typePassword = [this](const QString &text) {
        answers.expectForm(QStringLiteral("PasswordDlg")).withForm<TPasswordDlg>([text](TPasswordDlg *d) {
            EXPECT_EQ(d->Label1->text(), QStringLiteral("源工程已被加密，请输入源工程的密码："));
            d->Password->setText(text);
            d->OKBtn->click();
            return d->result();
        });
    };
    answers.expectOpenFile().replyFile(sourceFile);
    typePassword(QStringLiteral("芝"));
    answers.expectMessageDialog(QStringLiteral("输入的密码错误！")).caption(QStringLiteral("密码错误")).reply(mrOk);
    bench.main->actionFileImport->trigger();
    ASSERT_EQ(answers.pending(), 0);

    answers.expectOpenFile().replyFile(sourceFile);
    typePassword(QStringLiteral("芝麻"));
    answers.expectForm(QStringLiteral("formImportFromProject")).withForm<TformImportFromProject>([&](TformImportFromProject *d) {
        EXPECT_NE(NodeOf(d->tvProjectStructure, excavation), nullptr);
        return int(QDialog::Rejected);
    });
    bench.main->actionFileImport->trigger();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_TRUE(WorksheetsUnder(target, ExcavationTemplate).isEmpty());
}

// A source open on another page is read, never written: its table file is
// byte for byte as before. Its worksheets are stored without a password,
// the target's with one: the imported worksheet opens in the target.
TEST_F(ImportFromProjectTest, OpenSourceWithoutPasswordIntoProtectedTarget) {
    MakeSource();
    source->SetSysProperty(QStringLiteral("HasPassword"), QString());
    {
        TCell cell;
        cell.SetCellString(1, 1, 0, QStringLiteral("明文"));
        cell.SetFilePassword(QString());
        ASSERT_GT(cell.SaveFile(FileOf(source, excavation), 0), 0);
    }
    const QString table = source->table->DatabaseName() + u'/' + source->table->TableName();
    source->table->FlushBuffers();
    const QByteArray tableBytes = Bytes(table);

    ProjectFile *target = bench.NewProject(QStringLiteral("目标"), 0x1);
    ASSERT_NE(target, nullptr);
    ASSERT_FALSE(target->GetWorksheetPassword().isEmpty());
    RunImport(sourceFile, {excavation});
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(Bytes(table), tableBytes);

    const QList<double> keys = WorksheetsUnder(target, ExcavationTemplate);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(TextOf(FileOf(target, keys[0]), GetDocumentPassword()), QStringLiteral("明文"));
    EXPECT_TRUE(TextOf(FileOf(target, keys[0]), QStringLiteral("?")).isEmpty()); // stored protected
}

// A project of the first format as the source: its worksheets, stored in
// the table, become workbook files of the target that open, plain and
// protected alike; recycled ones are offered when the box is ticked.
TEST_F(ImportFromProjectTest, FirstFormatSource) {
    ProjectFile *target = bench.NewProject(QStringLiteral("目标"), 0x3);
    ASSERT_NE(target, nullptr);
    const coretest::FirstFormatProject old =
        coretest::WriteFirstFormatProject(bench.home.file(QStringLiteral("旧.kpj")));
    answers.expectOpenFile().replyFile(old.path);
    answers.expectForm(QStringLiteral("formImportFromProject")).withForm<TformImportFromProject>([&](TformImportFromProject *d) {
        EXPECT_EQ(NodeOf(d->tvProjectStructure, old.recycledSheet), nullptr);
        d->chkShowTrash->click();
        EXPECT_NE(NodeOf(d->tvProjectStructure, old.recycledSheet), nullptr);
        // A tick spreads to the subtree.
        QTreeWidgetItem *folder = NodeOf(d->tvProjectStructure, old.userFolder);
        EXPECT_NE(folder, nullptr);
        SetNodeChecked(folder, true);
        EXPECT_TRUE(IsNodeChecked(NodeOf(d->tvProjectStructure, old.folderSheet)));
        SetNodeChecked(folder, false);
        SetNodeChecked(NodeOf(d->tvProjectStructure, old.plainSheet), true);
        SetNodeChecked(NodeOf(d->tvProjectStructure, old.protectedSheet), true);
        d->btnOK->click();
        return d->result();
    });
    bench.main->actionFileImport->trigger();
    ASSERT_EQ(answers.pending(), 0);

    const QString password = target->GetWorksheetPassword();
    for (const auto &[sheetPt, templateKey] :
         {std::pair{old.plainSheet, old.templateA}, {old.protectedSheet, old.templateB}}) {
        const QList<double> keys = WorksheetsUnder(target, templateKey);
        ASSERT_EQ(keys.size(), 1) << sheetPt;
        EXPECT_EQ(TextOf(FileOf(target, keys[0]), password), old.titles.value(sheetPt));
    }
}

// Worksheets imported under a template follow the ones it had, in the order
// they were chosen, whether the tree shows the template or not.
TEST_F(ImportFromProjectTest, ImportedWorksheetsFollowTheTemplatesOwnInOrder) {
    double dug2 = 0, dug3 = 0, wired2 = 0;
    MakeSource([&](ProjectFile *) {
        dug2 = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖二"));
        dug3 = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖三"));
        wired2 = bench.AddWorksheet(dqTemplate, QStringLiteral("电气二"));
    });
    ASSERT_TRUE(dug2 && dug3 && wired2);
    const auto titles = [](ProjectFile *project, QTreeWidgetItem *node) {
        QStringList list;
        for (double pt : ChildKeys(node))
            list.append(RecordField(project, pt, QStringLiteral("Title")).toString());
        return list;
    };
    const QStringList dugInSource = titles(source, NodeOf(bench.tree(), ExcavationTemplate));
    const QStringList wiredInSource = titles(source, NodeOf(bench.tree(), dqTemplate));
    ASSERT_EQ(dugInSource.size(), 3);
    ASSERT_EQ(wiredInSource.size(), 2);
    bench.CloseWithoutSaving();

    ProjectFile *target = bench.NewProject(QStringLiteral("目标"), 0x1);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(bench.AddWorksheet(ExcavationTemplate, QStringLiteral("原有")), 0);
    RunImport(sourceFile, {excavation, dug2, dug3, electric, wired2});
    ASSERT_EQ(answers.pending(), 0);

    EXPECT_EQ(titles(target, NodeOf(bench.tree(), ExcavationTemplate)), QStringList{QStringLiteral("原有")} + dugInSource);
    target->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
    target->RefreshTree();
    EXPECT_EQ(titles(target, NodeOf(bench.tree(), dqTemplate)), wiredInSource);
}
