// Property definitions ("可用类型") and the two dialogs that create them: the
// add-property dialog of the property editor and the worksheet window's
// property list.

#include "CoreTestSupport.h"

#include "AppFolder.h"
#include "DropDownListFile.h"
#include "Gb18030.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "PropertyDefinitions.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TestHome.h"
#include "TformAddProjectProperty.h"
#include "TformProjPropList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

// Writes the text GB18030-encoded and replaces any earlier file; because the ASSERT sits in a void
// helper, a failed open returns only from this helper and the calling test carries on with the
// file unwritten.
void writeDefinitionText(const QString &path, const QString &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Gb18030::encode(text));
}

// Collects the item texts in index order, so that a whole combo box can be compared with one
// QStringList.
QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// Before every test the fixture rewrites both files. Each test therefore starts from the same four
// definitions and two drop-down lists, whatever an earlier test saved.
class PropertyDefTest : public ::testing::Test {
protected:
    // Two definitions name a list and two have an empty value. "ABC" is there to test
    // case-insensitive lookup, and the unrelated LastCheckStatus key is there so that the first
    // test can show Define and Remove leave other sections alone.
    void SetUp() override {
        writeDefinitionText(AppFolder::settingsFile(),
                  QStringLiteral("[SysProperty]\r\nLastCheckStatus=3\r\n[可用类型]\r\n监理单位=常用单位名称\r\n"
                                 "项目经理=常用人名\r\n开工日期=\r\nABC=\r\n"));
        // These are the two lists the first two definitions refer to, and the add dialog offers
        // them in this file order.
        writeDefinitionText(DropDownListFile::DefaultFileName(),
                  QStringLiteral("[常用人名]\r\n张三=\r\n[常用单位名称]\r\n岚衡建设=\r\n"));
    }

    TestHome home;
    ScriptedAnswerer answers;
};

TEST_F(PropertyDefTest, DefinitionsReadInFileOrder) {
    PropertyDefinitions definitions;
    // Names and Lines keep the order of the section, not a sorted order.
    EXPECT_EQ(definitions.Names(), QStringList({"监理单位", "项目经理", "开工日期", "ABC"}));
    EXPECT_EQ(definitions.Lines(), QStringList({"监理单位=常用单位名称", "项目经理=常用人名", "开工日期=", "ABC="}));
    EXPECT_TRUE(definitions.IsDefined(QStringLiteral("开工日期")));
    // Lookup ignores case, so "abc" finds the "ABC=" line.
    EXPECT_TRUE(definitions.IsDefined(QStringLiteral("abc")));
    EXPECT_FALSE(definitions.IsDefined(QStringLiteral("工程名称")));
    // Load rule: a missing name has no list; memory rule: its own name.
    EXPECT_EQ(definitions.ListName(QStringLiteral("监理单位")), QStringLiteral("常用单位名称"));
    EXPECT_EQ(definitions.ListName(QStringLiteral("工程名称")), QString());
    EXPECT_EQ(definitions.MemoryListName(QStringLiteral("工程名称")), QStringLiteral("工程名称"));
    // A defined name with an empty value gets no memory list, while an undefined name gets a list
    // named after itself.
    EXPECT_EQ(definitions.MemoryListName(QStringLiteral("开工日期")), QString());
    // Define rewrites an existing line in place and keeps its position, and Remove drops the whole
    // line, as the three remaining lines checked below show.
    definitions.Define(QStringLiteral("开工日期"), QStringLiteral("日期"));
    definitions.Remove(QStringLiteral("ABC"));
    EXPECT_EQ(definitions.Lines(), QStringList({"监理单位=常用单位名称", "项目经理=常用人名", "开工日期=日期"}));
    // The rest of the settings file is untouched.
    EXPECT_EQ(TIniFile(AppFolder::settingsFile()).ReadString("SysProperty", "LastCheckStatus", ""), QStringLiteral("3"));
}

// --- TformAddProjectProperty -----------------------------------------------------------------

TEST_F(PropertyDefTest, AddDialogOffersTheListsAndTheirSwitch) {
    TformAddProjectProperty form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("增加属性名称"));
    // The lists come from the drop-down list file in its section order, and the first one is
    // preselected.
    EXPECT_EQ(items(form.cbbDropDownList), QStringList({"常用人名", "常用单位名称"}));
    EXPECT_EQ(form.cbbDropDownList->currentIndex(), 0);
    EXPECT_FALSE(form.cbbDropDownList->isEditable());
    EXPECT_TRUE(form.chkUseDropDown->isChecked());
    EXPECT_FALSE(form.chkApplyOnlyCurrentProject->isChecked());
    EXPECT_EQ(form.chkApplyOnlyCurrentProject->toolTip(), QStringLiteral("如果该属性应用于所有工程，请不要选中此项"));
    EXPECT_TRUE(form.cbbDropDownList->isEnabled());
    // Each click toggles the check box, and the combo box is enabled only while the box is
    // checked.
    form.chkUseDropDown->click();
    EXPECT_FALSE(form.cbbDropDownList->isEnabled());
    form.chkUseDropDown->click();
    EXPECT_TRUE(form.cbbDropDownList->isEnabled());

    // Its new-list button makes the list at once and chooses it.
    answers.expectInputQuery(QStringLiteral("下拉列表名称")).replyText(QStringLiteral("材料员"));
    // A new list is written to the drop-down list file as soon as its name is answered, before the
    // dialog is accepted: the fresh DropDownListFile below already finds it.
    ScriptedAnswerer::click(&form, QStringLiteral("btnNewDropDownList"));
    EXPECT_EQ(form.cbbDropDownList->currentText(), QStringLiteral("材料员"));
    EXPECT_TRUE(DropDownListFile().HasList(QStringLiteral("材料员")));
}

TEST_F(PropertyDefTest, AddDialogRefusesEmptyDefinedAndUnstorableNames) {
    // Each case pairs a rejected name with the single error text it must raise.
    const struct {
        QString name;
        QString message;
    } refused[] = {
        {QString(), QStringLiteral("属性名称不能为空。")},
        {QStringLiteral("   "), QStringLiteral("属性名称不能为空。")},
        {QStringLiteral("监理单位"), QStringLiteral("属性\"监理单位\"已经存在。")},
        {QStringLiteral("abc"), QStringLiteral("属性\"abc\"已经存在。")},
        {QStringLiteral("a=b"), QStringLiteral("属性名称不能包含“=”，也不能以“[”或“;”开头。")},
        {QStringLiteral(";x"), QStringLiteral("属性名称不能包含“=”，也不能以“[”或“;”开头。")},
    };
    // Each case uses a fresh, shown dialog. Pressing OK must raise exactly the scripted error box
    // and leave the result at 0 with the dialog still open. A whitespace-only name counts as
    // empty, and "abc" clashes with "ABC".
    for (const auto &c : refused) {
        TformAddProjectProperty form;
        form.show();
        answers.expectMessageDialog(c.message).caption(QStringLiteral("错误")).icon(mkError).buttons(mbOK).reply(mrOk);
        form.lbledtPropertyName->setText(c.name);
        ScriptedAnswerer::click(&form, QStringLiteral("btnOK"));
        // Streaming the name labels which case failed.
        EXPECT_EQ(form.result(), 0) << c.name.toStdString();
        EXPECT_TRUE(form.isVisible());
    }
    // A name only the project has is not consulted: accepted.
    TformAddProjectProperty form;
    form.show();
    // Surrounding spaces are trimmed before the checks and in PropertyName. A name that is absent
    // from the definitions passes, whatever any project holds.
    form.lbledtPropertyName->setText(QStringLiteral(" 工程名称 "));
    ScriptedAnswerer::click(&form, QStringLiteral("btnOK"));
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.PropertyName(), QStringLiteral("工程名称"));
    // One question per refused case and none for the accepted name, so no refusal raised a second
    // message.
    EXPECT_EQ(answers.questions().size(), std::size(refused));
}

// --- TformProjPropList -------------------------------------------------------------------------

class ProjPropListTest : public PropertyDefTest {
protected:
    // The base SetUp runs first, so the settings and list files exist before the fixture library
    // is built and the environment is created.
    void SetUp() override {
        PropertyDefTest::SetUp();
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
    }
    // The environment is destroyed here, before the fixture's destructor tears down home and
    // answers.
    void TearDown() override { env.reset(); }

    std::unique_ptr<CoreEnvironment> env;
};

TEST_F(ProjPropListTest, OkNeedsAChosenProperty) {
    TformProjPropList form;
    // The combo box is filled only by this explicit call after construction.
    form.LoadPropertyDefinitions();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("工程属性列表"));
    EXPECT_EQ(items(form.cbbProjPropList), QStringList({"监理单位", "项目经理", "开工日期", "ABC"}));
    // The items are present but none is current, so a freshly loaded list has no choice yet.
    EXPECT_EQ(form.cbbProjPropList->currentText(), QString());
    form.show();
    answers.expectMessageDialog(QStringLiteral("请选择一个工程属性。")).caption(QStringLiteral("错误")).icon(mkError).reply(mrOk);
    ScriptedAnswerer::click(&form, QStringLiteral("btnOK"));
    EXPECT_EQ(form.result(), 0);
    form.cbbProjPropList->setCurrentIndex(1);
    ScriptedAnswerer::click(&form, QStringLiteral("btnOK"));
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.cbbProjPropList->currentText(), QStringLiteral("项目经理"));
}

// "增加(&A)...": the new name is chosen, defined without a list (an existing
// definition loses its list), gets an empty list of its own name, and the
// project on the navigator's active page gets name= appended, even when it
// has the name already; the project is not marked modified.
TEST_F(ProjPropListTest, AddNewDefinesTheNameForTheActiveProject) {
    // The project created last is on the active page (index 1), and only that project receives the
    // new name.
    ProjectFile *inactive = env->NewProject(QStringLiteral("甲工程"));
    ProjectFile *active = env->NewProject(QStringLiteral("乙工程"));
    ASSERT_EQ(env->navigator.ActivePageIndex(), 1);
    // The flag is cleared so that the last check can show the add does not mark the project
    // modified.
    active->SetModified(false);
    // The active project already holds a value for the name that is about to be added again.
    active->properties.append(QStringLiteral("项目经理=张三"));
    const QStringList inactiveBefore = inactive->properties;

    TformProjPropList form;
    form.LoadPropertyDefinitions();
    answers.expectInputQuery(QStringLiteral("新的工程属性")).text(QStringLiteral("请输入新的工程属性的名称：")).replyText(QStringLiteral("项目经理"));
    ScriptedAnswerer::click(&form, QStringLiteral("btnAddNew"));
    EXPECT_EQ(form.cbbProjPropList->currentText(), QStringLiteral("项目经理"));
    // Re-adding a defined name selects the existing item and adds no second one, so the count
    // stays at 4.
    EXPECT_EQ(form.cbbProjPropList->count(), 4);
    EXPECT_EQ(PropertyDefinitions().ListName(QStringLiteral("项目经理")), QString());
    EXPECT_TRUE(DropDownListFile().HasList(QStringLiteral("项目经理")));
    // A second "项目经理=" line is appended after the existing one. GetProperty still returns the
    // first value, 张三.
    EXPECT_EQ(active->properties.filter(QStringLiteral("项目经理=")), QStringList({"项目经理=张三", "项目经理="}));
    EXPECT_EQ(active->GetProperty(QStringLiteral("项目经理")), QStringLiteral("张三"));
    EXPECT_EQ(inactive->properties, inactiveBefore);
    EXPECT_FALSE(active->modified);

    // A new name is appended as the last item, which makes five, and is written to the
    // definitions.
    answers.expectInputQuery(QStringLiteral("新的工程属性")).replyText(QStringLiteral("质检员"));
    ScriptedAnswerer::click(&form, QStringLiteral("btnAddNew"));
    EXPECT_EQ(items(form.cbbProjPropList).last(), QStringLiteral("质检员"));
    EXPECT_EQ(form.cbbProjPropList->currentText(), QStringLiteral("质检员"));
    EXPECT_TRUE(PropertyDefinitions().IsDefined(QStringLiteral("质检员")));
    EXPECT_EQ(active->properties.last(), QStringLiteral("质检员="));

    // Cancelled or empty: nothing.
    const QStringList before = active->properties;
    // A cancelled query changes nothing and raises no message.
    answers.expectInputQuery(QStringLiteral("新的工程属性")).cancel();
    ScriptedAnswerer::click(&form, QStringLiteral("btnAddNew"));
    // A blank answer is trimmed to empty and refused with the same error the add dialog uses.
    answers.expectInputQuery(QStringLiteral("新的工程属性")).replyText(QStringLiteral(" "));
    answers.expectMessageDialog(QStringLiteral("属性名称不能为空。")).reply(mrOk);
    ScriptedAnswerer::click(&form, QStringLiteral("btnAddNew"));
    EXPECT_EQ(active->properties, before);
    // Neither the cancel nor the blank answer added an item, so the count from the "质检员" add (5)
    // remains.
    EXPECT_EQ(form.cbbProjPropList->count(), 5);
}

} // namespace
