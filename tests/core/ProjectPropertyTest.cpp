// The project property editor: loading rows with their drop-downs, saving
// into the project, adding, deleting and renaming properties, the list
// memory, the ".prp" export and import, and its two hosts (the dialog
// "工程属性" and the wizard's property page).

#include "CoreTestSupport.h"

#include "AppFolder.h"
#include "DropDownListFile.h"
#include "KeyTyping.h"
#include "Gb18030.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "PropertyDefinitions.h"
#include "PropertyExportFile.h"
#include "ReadOnlyFolder.h"
#include "ScriptedAnswerer.h"

#include <QDir>
#include "TestHome.h"
#include "TIniFile.h"
#include "TValueListEditor.h"
#include "TestHome.h"
#include "TformAddProjectProperty.h"
#include "TformProjectProperty.h"
#include "TformProjectPropertySet.h"
#include "TformSelectDropDownList.h"
#include "TframeProjProp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

void writePropertyText(const QString &path, const QString &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Gb18030::encode(text));
}

// A grid row as "name=value" with "[a|b]" for a pick list.
QStringList gridRows(const TValueListEditor *grid) {
    QStringList out;
    for (int row = 0; row < grid->PropertyCount(); ++row) {
        QString line = grid->Key(row) + u'=' + grid->Value(row);
        if (grid->IsPickList(row))
            line += u'[' + grid->PickList(row).join(u'|') + u']';
        out.append(line);
    }
    return out;
}

class ProjectPropertyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 监理单位 and 施工员 share the firm list; 材料员 names a list the
        // file lacks; 开工日期 has no list.
        writePropertyText(AppFolder::settingsFile(), QStringLiteral("[可用类型]\r\n监理单位=常用单位名称\r\n项目经理=常用人名\r\n"
                                                            "开工日期=\r\n材料员=材料\r\n施工员=常用单位名称\r\n"));
        writePropertyText(DropDownListFile::DefaultFileName(),
                  QStringLiteral("[常用人名]\r\n张三=\r\n李四=\r\n[常用单位名称]\r\n岚衡建设=\r\n[质检员]\r\n"));
    }

    TValueListEditor *grid() const { return frame.vlstedtProjectProp; }
    QStringList definitions() const { return PropertyDefinitions().Lines(); }
    QStringList listItems(const QString &list) const { return DropDownListFile().Items(list); }

    // Leaves row for another row, as the user's move in the grid does.
    TestHome home;
    QTemporaryDir files;
    ScriptedAnswerer answers;
    TframeProjProp frame;
};

// --- Loading ------------------------------------------------------------------------------------

TEST_F(ProjectPropertyTest, DefinitionsLoadAsEmptyRowsWithTheirDropDowns) {
    frame.LoadPropertyDefinitions();
    EXPECT_EQ(gridRows(grid()), QStringList({"监理单位=[岚衡建设]", "项目经理=[张三|李四]", "开工日期=", "材料员=[]",
                                             "施工员=[岚衡建设]"}));
    EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), QStringLiteral("工程属性"));
    EXPECT_EQ(grid()->horizontalHeaderItem(1)->text(), QStringLiteral("属性内容"));
    EXPECT_EQ(grid()->columnWidth(0), 129);
    EXPECT_EQ(grid()->columnWidth(1), 274);
}

TEST_F(ProjectPropertyTest, ProjectRowsShowTheFirstValueOfTheirName) {
    BuildFixtureLibrary(home.path());
    CoreEnvironment env;
    ProjectFile *project = env.NewProject(QStringLiteral("一号楼"));
    project->properties = QStringList({"工程名称=一号楼", "监理单位=岚衡监理", "备注=甲", "备注=乙", "工程名称x=1"});
    frame.LoadFromProject(project);
    EXPECT_EQ(gridRows(grid()),
              QStringList({"工程名称=一号楼", "监理单位=岚衡监理[岚衡建设]", "备注=甲", "备注=甲", "工程名称x=1"}));
}

// --- Saving -------------------------------------------------------------------------------------

class ProjectPropertySaveTest : public ProjectPropertyTest {
protected:
    void SetUp() override {
        ProjectPropertyTest::SetUp();
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
        project = env->NewProject(QStringLiteral("一号楼"));
        project->properties.append(QStringLiteral("监理单位="));
        project->WriteProperties(false);
        project->SetModified(false);
    }
    void TearDown() override { env.reset(); }

    std::unique_ptr<CoreEnvironment> env;
    ProjectFile *project = nullptr;
};

// A refresh counter in place of the worksheet window's bound cells.
class RefreshingWindow : public FakeDocumentWindow {
public:
    using FakeDocumentWindow::FakeDocumentWindow;
    void RefreshPropertyCells() override { ++refreshes; }
    int refreshes = 0;
};

TEST_F(ProjectPropertySaveTest, DialogStoresThePropertiesAndRefreshesEditingWindows) {
    auto *editing = new RefreshingWindow(1, 5, project);
    auto *preview = new RefreshingWindow(3, 6, project);
    project->documents = {editing, preview};

    answers.expectForm(QStringLiteral("TformProjectPropertySet")).withForm<TformProjectPropertySet>([](TformProjectPropertySet *form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("工程属性"));
        EXPECT_EQ(form->btnOK->text(), QStringLiteral("确定(O)"));
        TValueListEditor *grid = form->frmProjProp->vlstedtProjectProp;
        grid->SetValue(grid->FindRow(QStringLiteral("工程名称")), QStringLiteral("二号楼"));
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    // OK offers the changed value to a list before it closes.
    answers.expectMessageDialog(QStringLiteral("是否将\"二号楼\"加入列表？")).reply(mrNo);
    EXPECT_TRUE(TformProjectPropertySet::Execute(project, nullptr));
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), QStringLiteral("二号楼"));
    EXPECT_EQ(project->PageCaption(), QStringLiteral("二号楼"));
    const QStringList stored = ArchiveList(project->tempFileName, QStringLiteral("properties"));
    EXPECT_TRUE(stored.contains(QStringLiteral("工程名称=二号楼")));
    EXPECT_TRUE(stored.contains(QStringLiteral("监理单位=")));
    EXPECT_EQ(editing->refreshes, 1);
    EXPECT_EQ(preview->refreshes, 0);

    // Cancel stores nothing.
    answers.expectForm(QStringLiteral("TformProjectPropertySet")).withForm<TformProjectPropertySet>([](TformProjectPropertySet *form) {
        TValueListEditor *grid = form->frmProjProp->vlstedtProjectProp;
        grid->SetValue(0, QStringLiteral("三号楼"));
        ScriptedAnswerer::click(form, QStringLiteral("btnCancel"));
        return form->result();
    });
    EXPECT_FALSE(TformProjectPropertySet::Execute(project, nullptr));
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), QStringLiteral("二号楼"));
    EXPECT_EQ(editing->refreshes, 1);
    project->documents.clear();
}

// A list that cannot be written is reported, and the project is marked
// modified so that its next save stores the new list.
TEST_F(ProjectPropertySaveTest, FailedWriteMarksTheProjectModified) {
    frame.LoadFromProject(project);
    grid()->SetValue(0, QStringLiteral("二号楼"));
    const QString workingCopy = project->tempFileName;
    // A working copy in a folder that takes no new file.
    const QString folder = files.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    project->tempFileName = folder + QStringLiteral("/locked.kpt");
    ASSERT_TRUE(QFile::copy(workingCopy, project->tempFileName));
    ReadOnlyFolder locked(folder);
    if (!locked.refuses())
        GTEST_SKIP() << "a folder here takes files whatever its permissions";
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("保存工程属性失败：")).icon(mkError).reply(mrOk);
    EXPECT_FALSE(frame.SaveToProject(project));
    project->tempFileName = workingCopy;
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), QStringLiteral("二号楼"));
}

// --- Add, delete, rename -------------------------------------------------------------------------

// The add dialog's choices: the row's drop-down and the settings' definition.
TEST_F(ProjectPropertyTest, AddFollowsTheDialogsChoices) {
    const struct {
        QString name;
        bool useDropDown;
        bool onlyThisProject;
        QString list;
        QString row;
        QString definition; // empty: none written
    } cases[] = {
        {QStringLiteral("技术负责人"), true, false, QStringLiteral("常用人名"), QStringLiteral("技术负责人=[张三|李四]"),
         QStringLiteral("技术负责人=常用人名")},
        {QStringLiteral("质检员"), false, false, QString(), QStringLiteral("质检员="), QStringLiteral("质检员=")},
        {QStringLiteral("安全员"), true, true, QStringLiteral("常用单位名称"), QStringLiteral("安全员=[岚衡建设]"), QString()},
        {QStringLiteral("资料员"), false, true, QString(), QStringLiteral("资料员="), QString()},
    };
    for (const auto &c : cases) {
        answers.expectForm(QStringLiteral("TformAddProjectProperty")).withForm<TformAddProjectProperty>([&](TformAddProjectProperty *form) {
            form->lbledtPropertyName->setText(c.name);
            form->chkUseDropDown->setChecked(c.useDropDown);
            form->chkApplyOnlyCurrentProject->setChecked(c.onlyThisProject);
            if (!c.list.isEmpty())
                form->cbbDropDownList->setCurrentText(c.list);
            ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
            return form->result();
        });
        frame.actionAdd->trigger();
        EXPECT_EQ(gridRows(grid()).last(), c.row);
        const QStringList defined = definitions().filter(c.name + u'=');
        EXPECT_EQ(defined, c.definition.isEmpty() ? QStringList() : QStringList({c.definition})) << c.name.toStdString();
    }
    EXPECT_EQ(grid()->PropertyCount(), 4);

    // Cancelled: nothing.
    answers.expectForm(QStringLiteral("TformAddProjectProperty")).reply(2);
    frame.actionAdd->trigger();
    EXPECT_EQ(grid()->PropertyCount(), 4);
}

TEST_F(ProjectPropertyTest, AddWithoutAnyListDefinesAnEmptyBinding) {
    writePropertyText(DropDownListFile::DefaultFileName(), QString());
    answers.expectForm(QStringLiteral("TformAddProjectProperty")).withForm<TformAddProjectProperty>([](TformAddProjectProperty *form) {
        EXPECT_EQ(form->cbbDropDownList->count(), 0);
        form->lbledtPropertyName->setText(QStringLiteral("技术负责人"));
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    frame.actionAdd->trigger();
    EXPECT_EQ(gridRows(grid()), QStringList({"技术负责人=[]"}));
    EXPECT_TRUE(definitions().contains(QStringLiteral("技术负责人=")));
}

// A name the grid has already (a property of this project only) keeps its
// one row and its value rather than getting a second row that would hide it.
TEST_F(ProjectPropertyTest, AddOfANameTheGridHasKeepsOneRow) {
    grid()->AppendRow(QStringLiteral("工程名称"), QStringLiteral("一号楼"));
    answers.expectForm(QStringLiteral("TformAddProjectProperty")).withForm<TformAddProjectProperty>([](TformAddProjectProperty *form) {
        form->lbledtPropertyName->setText(QStringLiteral("工程名称"));
        form->chkUseDropDown->setChecked(false);
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    frame.actionAdd->trigger();
    EXPECT_EQ(gridRows(grid()), QStringList({"工程名称=一号楼"}));
    EXPECT_TRUE(definitions().contains(QStringLiteral("工程名称=")));
}

// Deleting asks first (always, also with information dialogs switched off),
// then whether other projects keep the definition.
TEST_F(ProjectPropertyTest, DeleteAsksForTheRowAndTheDefinition) {
    BuildFixtureLibrary(home.path());
    CoreEnvironment env;
    env.main.informationShown = false;
    frame.LoadPropertyDefinitions();
    grid()->AppendRow(QString(), QStringLiteral("无名"));

    frame.actionDelete->trigger(); // no row chosen: nothing, no question

    grid()->setCurrentCell(0, 1);
    answers.expectMessageDialog(QStringLiteral("确实删除属性监理单位？")).caption(QStringLiteral("确认删除")).icon(mkWarning)
        .buttons(mbYes | mbNo).reply(mrNo);
    frame.actionDelete->trigger();
    EXPECT_EQ(grid()->PropertyCount(), 6);

    answers.expectMessageDialog(QStringLiteral("确实删除属性监理单位？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("其他工程也不再使用这个属性？")).caption(QStringLiteral("确认")).icon(mkQuestion)
        .buttons(mbYes | mbNo).reply(mrNo);
    frame.actionDelete->trigger();
    EXPECT_EQ(grid()->Key(0), QStringLiteral("项目经理"));
    EXPECT_TRUE(PropertyDefinitions().IsDefined(QStringLiteral("监理单位")));

    grid()->setCurrentCell(0, 1);
    answers.expectMessageDialog(QStringLiteral("确实删除属性项目经理？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("其他工程也不再使用这个属性？")).reply(mrYes);
    frame.actionDelete->trigger();
    EXPECT_FALSE(PropertyDefinitions().IsDefined(QStringLiteral("项目经理")));
    EXPECT_EQ(definitions().size(), 4);

    // A row without a name goes without a question.
    const int unnamed = grid()->FindRow(QString());
    grid()->setCurrentCell(unnamed, 1);
    frame.actionDelete->trigger();
    EXPECT_EQ(grid()->FindRow(QString()), -1);
    EXPECT_EQ(answers.questions().size(), 5);
}

TEST_F(ProjectPropertyTest, RenameChangesOnlyTheRowsName) {
    frame.LoadPropertyDefinitions();
    grid()->SetValue(1, QStringLiteral("张三"));
    frame.actionModify->trigger(); // no row chosen: nothing

    grid()->setCurrentCell(1, 1);
    answers.expectInputQuery(QStringLiteral("属性名称")).text(QStringLiteral("请输入新的属性名称：")).handle([](const Modal::Question &q) {
        EXPECT_EQ(q.value, QStringLiteral("项目经理"));
        Modal::Answer a;
        a.accepted = true;
        a.text = QStringLiteral("项目负责人");
        return a;
    });
    frame.actionModify->trigger();
    EXPECT_EQ(gridRows(grid()).at(1), QStringLiteral("项目负责人=张三[张三|李四]"));
    EXPECT_TRUE(PropertyDefinitions().IsDefined(QStringLiteral("项目经理")));
    EXPECT_FALSE(PropertyDefinitions().IsDefined(QStringLiteral("项目负责人")));

    // Refused: a name another row has, an empty name, a name with "=".
    const struct {
        QString name;
        QString message;
    } refused[] = {
        {QStringLiteral("监理单位"), QStringLiteral("属性\"监理单位\"已经存在。")},
        {QStringLiteral(" "), QStringLiteral("属性名称不能为空。")},
        {QStringLiteral("a=b"), QStringLiteral("属性名称不能包含“=”，也不能以“[”或“;”开头。")},
    };
    for (const auto &c : refused) {
        answers.expectInputQuery(QStringLiteral("属性名称")).replyText(c.name);
        answers.expectMessageDialog(c.message).icon(mkError).reply(mrOk);
        frame.actionModify->trigger();
        EXPECT_EQ(grid()->Key(1), QStringLiteral("项目负责人"));
    }
    answers.expectInputQuery(QStringLiteral("属性名称")).cancel();
    frame.actionModify->trigger();
    EXPECT_EQ(grid()->Key(1), QStringLiteral("项目负责人"));
}

TEST_F(ProjectPropertyTest, EnterMovesToTheNextRowUntilTheLast) {
    frame.LoadPropertyDefinitions();
    frame.show();
    grid()->setCurrentCell(3, 1);
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(grid()->currentRow(), 4);
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(grid()->currentRow(), 4);
}

// Typing into the pick-list editor and pressing Enter stores the text and
// moves on, which offers the new value to the list.
TEST_F(ProjectPropertyTest, TypedValueIsCommittedByEnter) {
    frame.LoadPropertyDefinitions();
    frame.show();
    QApplication::setActiveWindow(&frame);
    grid()->setFocus();
    grid()->setCurrentCell(1, 1);
    QWidget *editor = QApplication::focusWidget();
    if (!editor || !grid()->isAncestorOf(editor))
        GTEST_SKIP() << "no keyboard focus on this platform";
    auto *combo = qobject_cast<QComboBox *>(editor); // the row's pick list
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, QStringLiteral("Wang Wu"));
    answers.expectMessageDialog(QStringLiteral("是否将\"Wang Wu\"加入列表？")).reply(mrYes);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(grid()->Value(1), QStringLiteral("Wang Wu"));
    EXPECT_EQ(grid()->currentRow(), 2);
    EXPECT_EQ(listItems(QStringLiteral("常用人名")), QStringList({"张三", "李四", "Wang Wu"}));
}

// --- List memory ---------------------------------------------------------------------------------

// A value new to its row's list is offered once; after Yes it is in the
// list file and every row bound to the same list offers it.
TEST_F(ProjectPropertyTest, NewValueOfABoundRowJoinsItsListEverywhere) {
    frame.LoadPropertyDefinitions();
    grid()->SetValue(0, QStringLiteral("岚衡监理"));
    answers.expectMessageDialog(QStringLiteral("是否将\"岚衡监理\"加入列表？")).caption(QStringLiteral("加入列表？")).icon(mkQuestion)
        .buttons(mbYes | mbNo).reply(mrYes);
    frame.CommitEdits();
    EXPECT_EQ(listItems(QStringLiteral("常用单位名称")), QStringList({"岚衡建设", "岚衡监理"}));
    EXPECT_EQ(gridRows(grid()).at(0), QStringLiteral("监理单位=岚衡监理[岚衡建设|岚衡监理]"));
    EXPECT_EQ(gridRows(grid()).at(4), QStringLiteral("施工员=[岚衡建设|岚衡监理]"));

    // Asked once: leaving the row again finds the value in the list.
    frame.CommitEdits();
    // So is a value that differs only in letter case.
    grid()->SetValue(1, QStringLiteral("Zhang"));
    answers.expectMessageDialog(QStringLiteral("是否将\"Zhang\"加入列表？")).reply(mrYes);
    frame.CommitEdits();
    grid()->SetValue(1, QStringLiteral("ZHANG"));
    frame.CommitEdits();
    EXPECT_EQ(listItems(QStringLiteral("常用人名")), QStringList({"张三", "李四", "Zhang"}));

    // No keeps everything as it was; an empty value asks nothing.
    grid()->SetValue(1, QStringLiteral("王五"));
    answers.expectMessageDialog(QStringLiteral("是否将\"王五\"加入列表？")).reply(mrNo);
    frame.CommitEdits();
    grid()->SetValue(1, QString());
    frame.CommitEdits();
    EXPECT_EQ(listItems(QStringLiteral("常用人名")), QStringList({"张三", "李四", "Zhang"}));
    EXPECT_EQ(answers.questions().size(), 3);
}

// A row without a drop-down: after Yes the user picks a list, the value
// joins it, the row and its definition are bound to it, and other rows of
// that list offer the value too.
TEST_F(ProjectPropertyTest, ValueOfAnUnboundRowGoesToAPickedList) {
    frame.LoadPropertyDefinitions();
    grid()->SetValue(2, QStringLiteral("2024-05-01"));
    answers.expectMessageDialog(QStringLiteral("是否将\"2024-05-01\"加入列表？")).reply(mrYes);
    answers.expectForm(QStringLiteral("TformSelectDropDownList")).withForm<TformSelectDropDownList>([](TformSelectDropDownList *form) {
        form->cbbDropDownList->setCurrentText(QStringLiteral("质检员"));
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    frame.CommitEdits();
    EXPECT_EQ(listItems(QStringLiteral("质检员")), QStringList({"2024-05-01"}));
    EXPECT_EQ(gridRows(grid()).at(2), QStringLiteral("开工日期=2024-05-01[2024-05-01]"));
    EXPECT_TRUE(definitions().contains(QStringLiteral("开工日期=质检员")));

    // Picker cancelled: nothing is written.
    grid()->AppendRow(QStringLiteral("备注"), QStringLiteral("无"));
    answers.expectMessageDialog(QStringLiteral("是否将\"无\"加入列表？")).reply(mrYes);
    answers.expectForm(QStringLiteral("TformSelectDropDownList")).reply(2);
    frame.CommitEdits();
    EXPECT_FALSE(grid()->IsPickList(5));
    EXPECT_FALSE(PropertyDefinitions().IsDefined(QStringLiteral("备注")));
}

// Without a definition a drop-down row keeps its values in the list named
// like the property, and a list the file lacks is made.
TEST_F(ProjectPropertyTest, UndefinedPropertyRemembersInItsOwnList) {
    const int row = grid()->AppendRow(QStringLiteral("监理"), QStringLiteral("王工"));
    grid()->SetPickList(row, {});
    grid()->AppendRow(QStringLiteral("其他"), QString());
    answers.expectMessageDialog(QStringLiteral("是否将\"王工\"加入列表？")).reply(mrYes);
    frame.CommitEdits();
    EXPECT_EQ(listItems(QStringLiteral("监理")), QStringList({"王工"}));

    // 材料员 is bound to "材料", which the file lacks.
    frame.LoadPropertyDefinitions();
    const int material = grid()->FindRow(QStringLiteral("材料员"));
    grid()->SetValue(material, QStringLiteral("钢筋"));
    answers.expectMessageDialog(QStringLiteral("是否将\"钢筋\"加入列表？")).reply(mrYes);
    frame.CommitEdits();
    EXPECT_EQ(listItems(QStringLiteral("材料")), QStringList({"钢筋"}));
}

// Typing and leaving the row or the grid asks nothing, so no keystroke goes
// to a question; one click on OK commits the open edit, asks, and closes.
TEST_F(ProjectPropertyTest, OneClickOnOkCommitsAsksAndCloses) {
    TformProjectProperty page;
    page.LoadPropertyDefinitions();
    page.show();
    QApplication::setActiveWindow(&page);
    TValueListEditor *grid = page.frmProjProp->vlstedtProjectProp;
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    QWidget *editor = QApplication::focusWidget();
    if (!editor || !grid->isAncestorOf(editor))
        GTEST_SKIP() << "no keyboard focus on this platform";
    TypeText(editor, QStringLiteral("王五"));
    grid->setCurrentCell(3, 1); // another row, then more typing
    if (QWidget *next = QApplication::focusWidget(); next && grid->isAncestorOf(next))
        TypeText(next, QStringLiteral("李"));
    page.btnCancel->setFocus(); // and out of the grid
    EXPECT_TRUE(answers.questions().isEmpty());
    EXPECT_EQ(grid->Value(1), QStringLiteral("王五"));

    answers.expectMessageDialog(QStringLiteral("是否将\"王五\"加入列表？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("是否将\"李\"加入列表？")).reply(mrNo);
    QTest::mouseClick(page.btnOK, Qt::LeftButton);
    EXPECT_EQ(page.result(), 1);
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(listItems(QStringLiteral("常用人名")), QStringList({"张三", "李四", "王五"}));
    EXPECT_EQ(answers.questions().size(), 2);
}

// --- Export and import ------------------------------------------------------------------------------

TEST_F(ProjectPropertyTest, ExportWritesDefinitionsAndValues) {
    const QString target = files.filePath(QStringLiteral("props.prp"));
    writePropertyText(target, QStringLiteral("[Properties]\r\n旧属性=旧值\r\n工程名称=旧名\r\n"));
    frame.LoadPropertyDefinitions();
    grid()->AppendRow(QStringLiteral("工程名称"), QStringLiteral("一号楼"));
    grid()->AppendRow(QStringLiteral("工程名称"), QStringLiteral("别名"));
    grid()->SetValue(0, QStringLiteral("岚衡建设"));

    answers.expectSaveFile().caption(QStringLiteral("选择导出的文件名")).replyFile(files.filePath(QStringLiteral("props")));
    answers.expectMessageDialog(QStringLiteral("成功导出属性定义和属性值。")).caption(QStringLiteral("信息")).icon(mkInformation).reply(mrOk);
    ScriptedAnswerer::click(&frame, QStringLiteral("toolbtnExport"));
    EXPECT_TRUE(answers.questions().first().filter.contains(QStringLiteral("*.prp")));

    const PropertyExportFile exported(target);
    EXPECT_EQ(exported.Definitions(), definitions());
    EXPECT_EQ(exported.Properties(), QStringList({"旧属性=旧值", "工程名称=一号楼", "监理单位=岚衡建设", "项目经理=",
                                                  "开工日期=", "材料员=", "施工员="}));
}

TEST_F(ProjectPropertyTest, FailedExportReportsAndNeverSucceeds) {
    frame.LoadPropertyDefinitions();
    answers.expectSaveFile().replyFile(files.filePath(QStringLiteral("missing/props.prp")));
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("导出属性定义文件失败：")).icon(mkError).reply(mrOk);
    EXPECT_FALSE(frame.ExportPropertyFile());
    answers.expectSaveFile().cancel();
    EXPECT_FALSE(frame.ExportPropertyFile());
    EXPECT_EQ(answers.questions().size(), 3);
}

// Import takes over definitions only where the settings bind a list, and
// values only into rows the grid has.
TEST_F(ProjectPropertyTest, ImportReplacesBoundDefinitionsAndKnownValues) {
    const QString source = files.filePath(QStringLiteral("in.prp"));
    writePropertyText(source, QStringLiteral("[可用类型]\r\n监理单位=常用人名\r\n开工日期=常用人名\r\n新属性=常用人名\r\n"
                                     "[Properties]\r\n监理单位=岚衡监理\r\n不存在=值\r\n项目经理=李四\r\n"));
    frame.LoadPropertyDefinitions();
    answers.expectOpenFile().caption(QStringLiteral("选择导入的文件")).replyFile(source);
    ScriptedAnswerer::click(&frame, QStringLiteral("toolbtnImport"));
    EXPECT_EQ(definitions(), QStringList({"监理单位=常用人名", "项目经理=常用人名", "开工日期=", "材料员=材料",
                                          "施工员=常用单位名称"}));
    // Values set, rows neither added nor re-bound.
    EXPECT_EQ(gridRows(grid()), QStringList({"监理单位=岚衡监理[岚衡建设]", "项目经理=李四[张三|李四]", "开工日期=",
                                             "材料员=[]", "施工员=[岚衡建设]"}));

    // A file that is no text file: an error, nothing changed.
    const QString binary = files.filePath(QStringLiteral("bad.prp"));
    {
        QFile file(binary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\0\0\xff", 3));
    }
    answers.expectOpenFile().replyFile(binary);
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("导入属性定义文件失败：")).reply(mrOk);
    EXPECT_FALSE(frame.ImportPropertyFile());
    EXPECT_EQ(grid()->Value(0), QStringLiteral("岚衡监理"));
}

// A property file of nearly its bound (more than a settings file may hold,
// as earlier versions imported) is saved and imported again whole; a file
// one byte over is refused with its size, the values as they were.
TEST_F(ProjectPropertyTest, APropertyFileUpToItsBoundImportsAgain) {
    const qint64 bound = TIniFile::MaxListFileBytes;
    const QString prp = files.filePath(QStringLiteral("all.prp"));
    const QStringList definitionLines = definitions();
    PropertyExportFile(prp).Write(definitionLines, {QStringLiteral("项目经理=x")});
    const qint64 around = QFileInfo(prp).size() - 1;
    const QString value(bound - around - 8, u'x');
    ASSERT_NO_THROW(PropertyExportFile(prp).Write(definitionLines, {QStringLiteral("项目经理=") + value}));
    ASSERT_EQ(QFileInfo(prp).size(), bound - 8);
    ASSERT_GT(bound - 8, TIniFile::MaxFileBytes);

    frame.LoadPropertyDefinitions();
    answers.expectOpenFile().replyFile(prp);
    ASSERT_TRUE(frame.ImportPropertyFile());
    EXPECT_TRUE(grid()->Value(1) == value);

    {
        QFile file(prp);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(QByteArray(9, ';')), 9);
    }
    grid()->SetValue(1, QStringLiteral("李四"));
    answers.expectOpenFile().replyFile(prp);
    answers.expectMessageDialog(
        QStringLiteral("导入属性定义文件失败：文件“%1”有 16.0 MB（16777217 字节），大于 16 MB。").arg(prp)).reply(mrOk);
    EXPECT_FALSE(frame.ImportPropertyFile());
    EXPECT_EQ(grid()->Value(1), QStringLiteral("李四"));
}

// --- The wizard's page --------------------------------------------------------------------------------

TEST_F(ProjectPropertyTest, WizardPageResultsAndItsOwnExportButton) {
    const struct {
        QString button;
        int result;
    } cases[] = {{QStringLiteral("btnOK"), 1}, {QStringLiteral("btnPreviewSetup"), 3}, {QStringLiteral("btnCancel"), 2}};
    for (const auto &c : cases) {
        TformProjectProperty page;
        page.show();
        ScriptedAnswerer::click(&page, c.button);
        EXPECT_EQ(page.result(), c.result) << c.button.toStdString();
    }
    TformProjectProperty page;
    EXPECT_EQ(page.btnPreviewSetup->text(), QStringLiteral("上一步(&P)"));
    page.LoadPropertyDefinitions();
    page.frmProjProp->vlstedtProjectProp->SetValue(1, QStringLiteral("张三"));
    EXPECT_EQ(page.PropertyLines(), QStringList({"监理单位=", "项目经理=张三", "开工日期=", "材料员=", "施工员="}));

    // The page's export button exports once.
    answers.expectSaveFile().replyFile(files.filePath(QStringLiteral("wizard.prp")));
    answers.expectMessageDialog(QStringLiteral("成功导出属性定义和属性值。")).reply(mrOk);
    page.frmProjProp->toolbtnExport->click();
    EXPECT_EQ(answers.questions().size(), 2);
    EXPECT_TRUE(PropertyExportFile(files.filePath(QStringLiteral("wizard.prp"))).Properties().contains(QStringLiteral("项目经理=张三")));
}

} // namespace
