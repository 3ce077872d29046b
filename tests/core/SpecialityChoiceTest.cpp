// The speciality choice of the new-project wizard: the boxes and their mask
// bits, the preset from "LastCheckStatus", the refusal of an empty choice,
// and the mask a new project stores.

#include "CoreTestSupport.h"

#include "AppFolder.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "Specialities.h"
#include "SpecialityBoxes.h"
#include "TIniFile.h"
#include "TestHome.h"
#include "TformProjectSubItems.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

// Writes the key that presets the speciality boxes of the next form.
void setLastCheckStatus(int value) {
    TIniFile(AppFolder::settingsFile()).WriteInteger(QStringLiteral("SysProperty"), QStringLiteral("LastCheckStatus"), value);
}

// Returns -1 when the key is missing, so a test can tell "never stored" apart from a stored 0.
int lastCheckStatus() {
    return TIniFile(AppFolder::settingsFile()).ReadInteger(QStringLiteral("SysProperty"), QStringLiteral("LastCheckStatus"), -1);
}

// Object names of the checked boxes, in Boxes() order.
QStringList checkedBoxes(const TformProjectSubItems &form) {
    QStringList names;
    for (const QCheckBox *box : form.Boxes())
        if (box->isChecked())
            names.append(box->objectName());
    return names;
}

// Every box bit must be new to the running union, so no two boxes share a bit. The union must
// equal AllSpecialityBits, and bits 0x800 and 0x4000 belong to no box.
TEST(SpecialityChoice, EighteenBoxesCoverTheMaskBitsOnce) {
    TestHome home;
    TformProjectSubItems form;
    ASSERT_EQ(form.Boxes().size(), 18);
    unsigned all = 0;
    for (const SpecialityBoxes::Box &box : SpecialityBoxes::Boxes()) {
        EXPECT_EQ(all & box.bit, 0u) << box.name;
        all |= box.bit;
    }
    EXPECT_EQ(all, AllSpecialityBits);
    EXPECT_EQ(all & 0x800, 0u);
    EXPECT_EQ(all & 0x4000, 0u);

    // Tab order is table order; every box enabled; a few captions and hints.
    QWidget *w = form.Boxes().first();
    for (QCheckBox *box : form.Boxes()) {
        EXPECT_EQ(w, box);
        EXPECT_TRUE(box->isEnabled());
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(form.chkAq->text(), QStringLiteral("安全管理"));
    EXPECT_EQ(form.chkZb->text(), QStringLiteral("增补表格"));
    EXPECT_EQ(form.chkKt->toolTip(), QStringLiteral("通风与空调工程"));
    EXPECT_EQ(form.chkKt->statusTip(), QStringLiteral("显示通风与空调工程文档模板"));
    EXPECT_EQ(form.chkZj->toolTip(), QStringLiteral("桩基工程"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("选择专业"));
    EXPECT_EQ(form.size(), QSize(345, 191));
}

// -2 stands for "write nothing". Values made only of bits that no box owns check nothing. Worked
// case: 259 = 0x100 | 0x2 | 0x1 checks chkTj, chkDq and chkAq.
TEST(SpecialityChoice, PresetFromLastCheckStatus) {
    const struct {
        int last;
        QStringList checked;
    } cases[] = {
        {-2, {}}, // no key at all
        {0, {}},
        {3, {"chkTj", "chkDq"}},
        {0x800, {}},
        {0x4000, {}},
        {259, {"chkTj", "chkDq", "chkAq"}},
        {0x80000 | 0x20000 | 0x40, {"chkMq", "chkTb", "chkZb"}},
    };
    for (const auto &c : cases) {
        TestHome home;
        if (c.last != -2)
            setLastCheckStatus(c.last);
        TformProjectSubItems form;
        EXPECT_EQ(checkedBoxes(form), c.checked) << c.last;
        // CheckStatus reports the preset masked to AllSpecialityBits, and the missing-key case
        // (-2) counts as 0.
        EXPECT_EQ(form.CheckStatus(), unsigned(c.last < 0 ? 0 : c.last) & AllSpecialityBits) << c.last;
    }
    TestHome home;
    // With every speciality bit stored, all 18 boxes start checked.
    setLastCheckStatus(int(AllSpecialityBits));
    TformProjectSubItems form;
    EXPECT_EQ(checkedBoxes(form).size(), 18);
}

TEST(SpecialityChoice, NextStepRefusesAnEmptyChoice) {
    TestHome home;
    ScriptedAnswerer answers;
    // The script runs while Modal::exec shows the form. With nothing checked, the first click
    // raises the scripted error and leaves the result at 0 with the form open. After chkDt is
    // ticked, the second click accepts with 1.
    answers.expectForm(QStringLiteral("TformProjectSubItems")).withForm<TformProjectSubItems>([&](TformProjectSubItems *form) {
        ScriptedAnswerer::click(form, QStringLiteral("btnNextStep"));
        EXPECT_EQ(form->result(), 0);
        EXPECT_TRUE(form->isVisible());
        form->chkDt->setChecked(true);
        ScriptedAnswerer::click(form, QStringLiteral("btnNextStep"));
        return form->result();
    });
    answers.expectMessageDialog(QStringLiteral("请至少选择一个专业。")).caption(QStringLiteral("错误")).icon(mkError).buttons(mbOK).reply(mrOk);

    TformProjectSubItems form;
    EXPECT_EQ(Modal::exec(&form), 1);
    // Only chkDt is checked, so the mask is its single bit, 0x8.
    EXPECT_EQ(form.CheckStatus(), 0x8u);
}

TEST(SpecialityChoice, CancelAndEscapeEndWithTwo) {
    TestHome home;
    setLastCheckStatus(3);
    {
        // The block destroys this form before the second one is made.
        TformProjectSubItems form;
        form.show();
        // The cancel button is found by its caption. It ends with 2, not with the 0 of a refused
        // choice.
        ScriptedAnswerer::click(&form, QStringLiteral("取消(&C)"));
        EXPECT_EQ(form.result(), 2);
    }
    TformProjectSubItems form;
    form.show();
    // Escape also ends with 2 and hides the form.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), 2);
    EXPECT_FALSE(form.isVisible());
}

// The wizard's speciality page as the navigator uses it: ticking 土建 and
// 电气 gives the new project "CheckStatus=3" in its archive and the settings
// "LastCheckStatus=3"; the next wizard starts from that and 安全 adds 0x100.
TEST(SpecialityChoice, NewProjectStoresTheMask) {
    TestHome home;
    // The fixture library is built before the environment is created from it.
    BuildFixtureLibrary(home.path());
    CoreEnvironment env;
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("TformProjectSubItems")).withForm<TformProjectSubItems>([](TformProjectSubItems *form) {
        form->chkTj->setChecked(true);
        form->chkDq->setChecked(true);
        ScriptedAnswerer::click(form, QStringLiteral("btnNextStep"));
        return form->result();
    });
    TformProjectSubItems page;
    ASSERT_EQ(Modal::exec(&page), 1);

    ProjectFile *project = env.NewProject(QStringLiteral("专业工程"));
    // StoreCheckStatus puts the mask into the project's system properties and into the settings.
    // WriteProperties(false) then writes it into the working copy's sysProp entry.
    ASSERT_TRUE(page.StoreCheckStatus(project));
    project->WriteProperties(false);
    EXPECT_EQ(project->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("3"));
    EXPECT_TRUE(ArchiveList(project->tempFileName, QStringLiteral("sysProp")).contains(QStringLiteral("CheckStatus=3")));
    EXPECT_EQ(lastCheckStatus(), 3);

    // The next wizard starts from the stored 3. Ticking chkAq adds 0x100, giving 3 | 0x100 = 259.
    answers.expectForm(QStringLiteral("TformProjectSubItems")).withForm<TformProjectSubItems>([](TformProjectSubItems *form) {
        EXPECT_TRUE(form->chkTj->isChecked());
        EXPECT_TRUE(form->chkDq->isChecked());
        form->chkAq->setChecked(true);
        ScriptedAnswerer::click(form, QStringLiteral("btnNextStep"));
        return form->result();
    });
    TformProjectSubItems next;
    ASSERT_EQ(Modal::exec(&next), 1);
    ProjectFile *second = env.NewProject(QStringLiteral("安全工程"));
    ASSERT_TRUE(next.StoreCheckStatus(second));
    // The second project's properties are never written out, so this value is read from memory.
    EXPECT_EQ(second->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("259"));
    EXPECT_EQ(lastCheckStatus(), 259);
}

} // namespace
