// The navigator's template library commands: editing a template or a copy
// of it in the template editor, deleting custom templates and renaming.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TQuery.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

using namespace shelltest;

namespace {

const QString Question = QStringLiteral("是否创建一个当前模板的副本进行编辑？\r\n"
                                        "提示：编辑完模板后请将自定义模板导出，否则重新安装软件后该模板将会丢失。");
const QString NoEditor = QStringLiteral("没有找到模板编辑器，请确定程序目录内存在quillon.exe文件。");
const QString NotCustom = QStringLiteral("不是自定义的模板，不能删除。");


// A record of a library table as a map of the fields the commands write;
// empty when there is none.
QVariantMap LibraryRecord(const QString &tableName, double pt) {
    TTable table;
    table.SetDatabaseName(Lib());
    table.SetTableName(tableName);
    table.SetIndexFieldNames(QStringLiteral("Pt"));
    table.Open();
    if (!table.FindKey({pt}))
        return {};
    QVariantMap record;
    for (const char *name : {"Pt", "Fpt", "Title", "Type", "Jj", "Deleted", "OriginPt", "FileName"})
        record.insert(QString::fromLatin1(name), table.FieldByName(QString::fromLatin1(name))->Value());
    return record;
}

// Writes the editor beside the program: a script that records its
// arguments, one a line, into the file named by $OUT.
void InstallRecordingEditor() {
    const QString script = AppFolder::path() + QStringLiteral("quillon.exe");
    ASSERT_TRUE(TestHome::writeBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$OUT.part\"; "
                                             "done\nmv \"$OUT.part\" \"$OUT\"\n"));
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
}

// Runs "编辑模板(&M)..." on the selected template, answering Yes and naming
// the copy title; the editor's absence is answered when asked.
void CopyTemplate(TformContent *nav, const QString &title, bool editorMissing = true) {
    ScriptedAnswerer answers;
    answers.expectMessageDialog(Question).reply(mrYes);
    answers.expectInputQuery(QStringLiteral("模板名称")).replyText(title);
    if (editorMissing)
        answers.expectMessageDialog(NoEditor).reply(mrOk);
    nav->mnuEditTemplateClick();
}

} // namespace

// The popup offers the template commands, enabled, on a template node.
TEST(TemplateCommands, PopupOffersThemOnTemplates) {
    Workbench bench;
    bench.NewProject(QStringLiteral("菜单"), 0x1);
    TformContent *nav = bench.navigator();
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->projectPopupPopup();
    for (QAction *item : {nav->mnuEditTemplate, nav->mnuDeleteTemplate, nav->mniRenameTemplate}) {
        EXPECT_TRUE(item->isVisible()) << item->text().toStdString();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
}

// The proposed copy title is the caption after its last "_" (the whole
// caption without one) + "（副本）"; cancelling the name changes nothing.
TEST(TemplateCommands, ProposedCopyNames) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("名称"), 0x1);
    bench.SaveAs(project, bench.home.temp.filePath(QStringLiteral("名称.kpj")));
    TformContent *nav = bench.navigator();
    const int records = RecordCount(project);
    const auto library = LibraryFiles();
    const struct {
        const char *caption, *proposal;
    } cases[] = {
        {"01010101_土方开挖工程检验批质量验收记录", "土方开挖工程检验批质量验收记录（副本）"},
        {"A_B_C", "C（副本）"},
        {"没有下划线", "没有下划线（副本）"},
        {"结尾_", "（副本）"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(bench.Select(ExcavationTemplate));
        bench.tree()->currentItem()->setText(0, QString::fromUtf8(c.caption));
        ScriptedAnswerer answers;
        answers.expectMessageDialog(Question).caption(QStringLiteral("确认")).icon(mkQuestion)
            .buttons(mbYes | mbNo | mbCancel).reply(mrYes);
        answers.expectInputQuery(QStringLiteral("模板名称")).handle([&c](const Modal::Question &q) {
            EXPECT_EQ(q.text, QStringLiteral("请输入模板名称"));
            EXPECT_EQ(q.value, QString::fromUtf8(c.proposal));
            return Modal::Answer{};
        });
        nav->mnuEditTemplateClick();
    }
    // Cancel at the question: nothing either.
    ScriptedAnswerer answers;
    answers.expectMessageDialog(Question).reply(mrCancel);
    nav->mnuEditTemplateClick();
    EXPECT_EQ(RecordCount(project), records);
    EXPECT_EQ(LibraryFiles(), library);
    EXPECT_FALSE(project->modified);
}

// Yes: the copy gets the library key halfway to the record before the
// source, in the library, the pattern and the project (where that key is
// free), with a workbook of its own copied from the source's; its node
// comes just before the source. The editor gets the copy's path as one
// argument, blanks of the program folder intact. Renaming the copy renames
// its library records.
TEST(TemplateCommands, CopyBeforeTheSourceAndEditIt) {
    Workbench bench([](ShellHome &home) {
        // A program folder with a blank in its path.
        const QString spaced = home.file(QStringLiteral("程序 目录"));
        ASSERT_TRUE(QDir().mkpath(spaced));
        for (const char *folder : {"lib", "img"})
            ASSERT_TRUE(QDir().rename(home.file(QString::fromLatin1(folder)), spaced + u'/' + QString::fromLatin1(folder)));
        qputenv("PALVEN_HOME", spaced.toLocal8Bit());
    });
    ASSERT_TRUE(AppFolder::path().contains(u' '));
    InstallRecordingEditor();
    const QString out = bench.home.temp.filePath(QStringLiteral("args.txt"));
    ScopedEnv env("OUT", out.toLocal8Bit());

    ProjectFile *project = bench.NewProject(QStringLiteral("副本"), 0x1);
    bench.SaveAs(project, bench.home.temp.filePath(QStringLiteral("副本.kpj")));
    ASSERT_FALSE(project->modified);
    TformContent *nav = bench.navigator();
    const QVariantMap source = LibraryRecord(SysTemplateTable, ExcavationTemplate);
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    CopyTemplate(nav, QStringLiteral("我的'开挖"), false);

    const double c = 102.5; // between 102 and 103
    const QVariantMap library = LibraryRecord(SysTemplateTable, c);
    ASSERT_FALSE(library.isEmpty());
    EXPECT_EQ(library.value("Title").toString(), QStringLiteral("我的'开挖"));
    EXPECT_EQ(library.value("Fpt").toDouble(), TjFolder);
    EXPECT_EQ(library.value("OriginPt").toDouble(), c);
    EXPECT_EQ(library.value("Type"), source.value("Type"));
    EXPECT_FALSE(library.value("Deleted").toBool());
    const QString base = library.value("FileName").toString();
    ASSERT_FALSE(base.isEmpty());
    EXPECT_NE(base, source.value("FileName").toString());
    EXPECT_EQ(TestHome::readBytes(Lib() + base + QStringLiteral(".cll")),
              TestHome::readBytes(Lib() + source.value("FileName").toString() + QStringLiteral(".cll")));
    const QVariantMap pattern = LibraryRecord(ProjectTableTemplate, c);
    EXPECT_EQ(pattern.value("Title").toString(), QStringLiteral("我的'开挖"));
    EXPECT_EQ(pattern.value("OriginPt").toDouble(), c);
    EXPECT_EQ(pattern.value("Type").toInt(), ntTemplate);
    EXPECT_EQ(pattern.value("Fpt").toDouble(), TjFolder);

    EXPECT_EQ(RecordField(project, c, QStringLiteral("OriginPt")).toDouble(), c);
    EXPECT_EQ(RecordField(project, c, QStringLiteral("Type")).toInt(), ntTemplate);
    EXPECT_EQ(RecordField(project, c, QStringLiteral("Fpt")).toDouble(), TjFolder);
    QTreeWidgetItem *copy = bench.tree()->currentItem();
    ASSERT_NE(GetNodeRec(copy), nullptr);
    EXPECT_EQ(GetNodeRec(copy)->Pt, c);
    EXPECT_EQ(GetNodeRec(copy)->OriginPt, c);
    EXPECT_EQ(NodeImageIndex(copy), 4);
    QTreeWidgetItem *folder = copy->parent();
    EXPECT_EQ(folder->indexOfChild(copy) + 1, folder->indexOfChild(NodeOf(bench.tree(), ExcavationTemplate)));
    EXPECT_TRUE(project->modified);

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
    EXPECT_EQ(QString::fromUtf8(TestHome::readBytes(out)).split(u'\n', Qt::SkipEmptyParts),
              QStringList{Lib() + base + QStringLiteral(".cll")});

    // "修改模板名称..." edits the caption in place; the library follows.
    nav->mniRenameTemplate->trigger();
    auto *editor = bench.tree()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("改过的副本"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(LibraryTitle(SysTemplateTable, c), QStringLiteral("改过的副本"));
    EXPECT_EQ(LibraryTitle(ProjectTableTemplate, c), QStringLiteral("改过的副本"));

    // No: the source's own workbook goes to the editor; nothing is added.
    QFile::remove(out);
    const auto before = LibraryFiles();
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    ScriptedAnswerer answers;
    answers.expectMessageDialog(Question).reply(mrNo);
    nav->mnuEditTemplateClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
    EXPECT_EQ(QString::fromUtf8(TestHome::readBytes(out)).split(u'\n', Qt::SkipEmptyParts),
              QStringList{Lib() + source.value("FileName").toString() + QStringLiteral(".cll")});
    EXPECT_EQ(LibraryFiles(), before);
}

// A template renamed in one project shows its new name at once in the
// other open projects: their nodes and records.
TEST(TemplateCommands, ARenamedTemplateTakesItsNameInTheOtherOpenProjects) {
    Workbench bench;
    ProjectFile *other = bench.NewProject(QStringLiteral("甲"), 0x1);
    ProjectFile *project = bench.NewProject(QStringLiteral("乙"), 0x1);
    ASSERT_EQ(bench.active(), project);
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    bench.navigator()->mniRenameTemplate->trigger();
    auto *editor = bench.tree()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("改名的模板"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(LibraryTitle(SysTemplateTable, ExcavationTemplate), QStringLiteral("改名的模板"));
    QTreeWidgetItem *node = NodeOf(other->treeView, ExcavationTemplate);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("改名的模板"));
    EXPECT_EQ(RecordField(other, ExcavationTemplate, QStringLiteral("Title")).toString(), QStringLiteral("改名的模板"));
}

// A copy of the table's first record gets half its key; without the editor
// the message comes and the copy stays.
TEST(TemplateCommands, CopyOfTheFirstRecordAndNoEditor) {
    Workbench bench([](ShellHome &) {
        // The excavation template moved in front of every other record.
        TQuery query;
        query.SetDatabaseName(Lib());
        for (const QString &table : {SysTemplateTable, ProjectTableTemplate}) {
            query.SQL().SetText(QStringLiteral("update ") + table + QStringLiteral(" set Pt=0.75, OriginPt=0.75 where Pt=103"));
            query.ExecSQL();
        }
    });
    ProjectFile *project = bench.NewProject(QStringLiteral("第一"), 0x1);
    ASSERT_TRUE(bench.Select(0.75));
    CopyTemplate(bench.navigator(), QStringLiteral("最前"));
    EXPECT_EQ(LibraryTitle(SysTemplateTable, 0.375), QStringLiteral("最前"));
    EXPECT_EQ(LibraryTitle(ProjectTableTemplate, 0.375), QStringLiteral("最前"));
    EXPECT_EQ(RecordField(project, 0.375, QStringLiteral("OriginPt")).toDouble(), 0.375);
    EXPECT_NE(NodeOf(bench.tree(), 0.375), nullptr);
    EXPECT_TRUE(QFileInfo::exists(Lib() + LibraryRecord(SysTemplateTable, 0.375).value("FileName").toString() +
                                  QStringLiteral(".cll")));
}

// The copy takes worksheets in the project where it was made, also after
// the project was saved and opened again.
TEST(TemplateCommands, CopyTakesWorksheets) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("加表"), 0x1);
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    CopyTemplate(bench.navigator(), QStringLiteral("副本模板"));
    const double c = 102.5;
    const double first = bench.AddWorksheet(c, QStringLiteral("一层"));
    ASSERT_NE(first, 0);
    EXPECT_EQ(RecordField(project, first, QStringLiteral("OriginPt")).toDouble(), c);
    EXPECT_EQ(RecordField(project, first, QStringLiteral("Fpt")).toDouble(), c);

    const QString file = bench.home.temp.filePath(QStringLiteral("加表.kpj"));
    bench.SaveAs(project, file);
    bench.CloseWithoutSaving();
    ASSERT_TRUE(bench.navigator()->OpenProject(file));
    EXPECT_EQ(ChildKeys(NodeOf(bench.tree(), c)), QList<double>({first}));
    const double second = bench.AddWorksheet(c, QStringLiteral("二层"));
    ASSERT_NE(second, 0);
    EXPECT_EQ(ChildKeys(NodeOf(bench.tree(), c)), QList<double>({first, second}));
}

// Copies made again and again before the same template halve the gap
// until no key is left between: then a message, and nothing is written.
TEST(TemplateCommands, CopiesUntilThereIsNoRoom) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("没有位置"), 0x1);
    TformContent *nav = bench.navigator();
    QList<double> keys;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(bench.Select(ExcavationTemplate));
        ScriptedAnswerer answers;
        answers.expectMessageDialog(Question).reply(mrYes);
        answers.expectInputQuery(QStringLiteral("模板名称")).replyText(QStringLiteral("副本"));
        answers.always(Modal::Kind::MessageDialog).text(NoEditor).reply(mrOk);
        bool refused = false;
        answers.always(Modal::Kind::MessageDialog).handle([&refused](const Modal::Question &q) {
            EXPECT_EQ(q.caption, QStringLiteral("错误"));
            refused = true;
            Modal::Answer a;
            a.result = mrOk;
            return a;
        });
        const auto library = LibraryFiles();
        const int records = RecordCount(project);
        nav->mnuEditTemplateClick();
        if (refused) {
            EXPECT_EQ(LibraryFiles(), library);
            EXPECT_EQ(RecordCount(project), records);
            break;
        }
        keys.append(GetNodeRec(bench.tree()->currentItem())->Pt);
    }
    ASSERT_GT(keys.size(), 30);
    ASSERT_LT(keys.size(), 60);
    for (int i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]);
    EXPECT_LT(keys.last(), ExcavationTemplate);
    EXPECT_EQ(QSet<double>(keys.cbegin(), keys.cend()).size(), keys.size());
}

// Deleting: a custom template without worksheets leaves the library, the
// pattern and the project (its workbook stays); one with worksheets,
// recycled ones too, and the shipped templates (the evaluation template
// 3203.5 included) are refused and nothing changes.
TEST(TemplateCommands, DeleteCustomTemplatesOnly) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("删除"), 0x2001);
    TformContent *nav = bench.navigator();
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    CopyTemplate(nav, QStringLiteral("删掉的"));
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    CopyTemplate(nav, QStringLiteral("有表的"));
    const double lone = 102.5, used = 104.5;
    const QString loneFile = Lib() + LibraryRecord(SysTemplateTable, lone).value("FileName").toString() +
                             QStringLiteral(".cll");
    const double worksheet = bench.AddWorksheet(used, QStringLiteral("表"));
    ASSERT_NE(worksheet, 0);
    bench.SaveAs(project, bench.home.temp.filePath(QStringLiteral("删除.kpj")));

    const struct {
        double pt;
        const char *message;
        bool recycled;
    } refusals[] = {
        {used, "模板下还有工作表（包括回收站中的工作表），不能删除模板。", false},
        {used, "模板下还有工作表（包括回收站中的工作表），不能删除模板。", true},
        {3203.5, "不是自定义的模板，不能删除。", false},
        {3203, "不是自定义的模板，不能删除。", false},
        {ExcavationTemplate, "不是自定义的模板，不能删除。", false},
    };
    for (const auto &r : refusals) {
        if (r.recycled) {
            ASSERT_TRUE(bench.Select(worksheet));
            ScriptedAnswerer answers;
            answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(mrYes);
            nav->mnuDeleteDocClick();
            ASSERT_TRUE(RecordField(project, worksheet, QStringLiteral("Deleted")).toBool());
        }
        const auto library = LibraryFiles();
        const int records = RecordCount(project);
        ASSERT_TRUE(bench.Select(r.pt));
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QString::fromUtf8(r.message)).caption(QStringLiteral("错误")).icon(mkError).reply(mrOk);
        nav->mnuDeleteTemplateClick();
        EXPECT_EQ(LibraryFiles(), library) << r.pt;
        EXPECT_EQ(RecordCount(project), records) << r.pt;
        EXPECT_NE(NodeOf(bench.tree(), r.pt), nullptr) << r.pt;
    }

    // No at the warning keeps it; Yes deletes it.
    ASSERT_EQ(project->Save(false), 1);
    ASSERT_FALSE(project->modified);
    ASSERT_TRUE(bench.Select(lone));
    const auto library = LibraryFiles();
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("是否删除模板？删除后将不能恢复。")).caption(QStringLiteral("警告"))
        .icon(mkWarning).reply(mrNo);
    nav->mnuDeleteTemplateClick();
    EXPECT_EQ(LibraryFiles(), library);
    answers.expectMessageDialog(QStringLiteral("是否删除模板？删除后将不能恢复。")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功删除模板")).caption(QStringLiteral("成功")).reply(mrOk);
    nav->mnuDeleteTemplateClick();
    EXPECT_TRUE(LibraryRecord(SysTemplateTable, lone).isEmpty());
    EXPECT_TRUE(LibraryRecord(ProjectTableTemplate, lone).isEmpty());
    EXPECT_FALSE(RecordField(project, lone, QStringLiteral("Pt")).isValid());
    EXPECT_EQ(NodeOf(bench.tree(), lone), nullptr);
    EXPECT_TRUE(QFileInfo::exists(loneFile));
    EXPECT_TRUE(project->modified);
    EXPECT_FALSE(LibraryRecord(SysTemplateTable, used).isEmpty());
}
