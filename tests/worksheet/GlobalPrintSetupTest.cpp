// "全局打印设置": the binding margin in whole millimetres, kept in tenths in
// the settings section "GlobalPrintSetup".

#include "AppFolder.h"
#include "MessageBoxFlags.h"
#include "MessageDialogTypes.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TestHome.h"
#include "TformGlobalPrintSetup.h"
#include "WorksheetFactory.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Section and keys the dialog reads and writes; the tests write them directly to set the starting
// state and read them back to see what OK saved.
const QString PrintSection = QStringLiteral("GlobalPrintSetup");
const QString BindingKey = QStringLiteral("留装订线");
const QString WidthKey = QStringLiteral("装订宽度");
// expectMessageBox matches this text exactly, so any change to the wording fails the range test.
const QString Refusal = QStringLiteral("宽度应该是一个大于或者等于0的整数，请重新填写。");

class GlobalPrintSetupTest : public ::testing::Test {
protected:
    // Builds a new TIniFile over the settings file on each call, so no settings object is kept
    // between runs of the dialog.
    TIniFile Ini() const { return TIniFile(AppFolder::settingsFile()); }
    // Runs the dialog as the main window's menu does; fill answers it.
    int Run(const std::function<int(TformGlobalPrintSetup *)> &fill) {
        // The answer is registered before the factory call, because ExecGlobalPrintSetup runs the
        // form modally; fill's return value becomes the result that Run returns.
        answers.expectForm(QStringLiteral("TformGlobalPrintSetup")).withForm<TformGlobalPrintSetup>(fill);
        return factory.ExecGlobalPrintSetup(nullptr);
    }

    TestHome home;
    ScriptedAnswerer answers;
    WorksheetFactory factory;
};

TEST_F(GlobalPrintSetupTest, ShowsWholeMillimetresAndSavesThemInTenths) {
    // Without settings: a binding of 15 mm.
    Run([](TformGlobalPrintSetup *form) {
        EXPECT_TRUE(form->chk1->isChecked());
        EXPECT_EQ(form->edtWidth->text(), QStringLiteral("15"));
        return 2;
    });
    EXPECT_FALSE(QFile::exists(AppFolder::settingsFile()));

    Ini().WriteBool(PrintSection, BindingKey, false);
    Ini().WriteInteger(PrintSection, WidthKey, 155);
    const int result = Run([](TformGlobalPrintSetup *form) {
        EXPECT_FALSE(form->chk1->isChecked());
        EXPECT_EQ(form->edtWidth->text(), QStringLiteral("15"));
        EXPECT_TRUE(ScriptedAnswerer::click(form, QStringLiteral("OKBtn")));
        return form->result();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Ini().ReadInteger(PrintSection, WidthKey, -1), 150);
    // The default of true means a key that was never written would fail this check.
    EXPECT_FALSE(Ini().ReadBool(PrintSection, BindingKey, true));
}

TEST_F(GlobalPrintSetupTest, TakesZeroToOneThousandMillimetresAndRefusesTheRest) {
    const struct {
        QString typed;
        // Each case starts from 70 stored, so a refused width shows up as 70 left unchanged.
        int saved; // -1: refused
    } cases[] = {
        {QStringLiteral("0"), 0},
        {QStringLiteral(" 20 "), 200},
        {QStringLiteral("1000"), 10000},
        {QStringLiteral("-1"), -1},
        {QStringLiteral("1001"), -1},
        {QStringLiteral("2000"), -1},
        {QStringLiteral("99999999999"), -1},
        {QStringLiteral("1.5"), -1},
        {QStringLiteral("abc"), -1},
        {QString(), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The width is reset before every case so that one case's saved value cannot leak into the
        // next.
        Ini().WriteInteger(PrintSection, WidthKey, 70);
        const int result = Run([&](TformGlobalPrintSetup *form) {
            form->chk1->setChecked(true);
            form->edtWidth->setText(c.typed);
            if (c.saved < 0)
                answers.expectMessageBox(Refusal).icon(MB_ICONERROR).reply(IDOK);
            form->OKBtnClick();
            // A refused width keeps the dialog open.
            EXPECT_EQ(form->result(), c.saved < 0 ? 0 : 1);
            // A refused width leaves the dialog open, so fill returns 2 to end it as a cancel.
            return c.saved < 0 ? 2 : form->result();
        });
        EXPECT_EQ(result, c.saved < 0 ? 2 : 1);
        EXPECT_EQ(Ini().ReadInteger(PrintSection, WidthKey, -1), c.saved < 0 ? 70 : c.saved);
    }
}

TEST_F(GlobalPrintSetupTest, SettingsThatCannotBeWrittenAreReported) {
    // A folder where the settings file should be.
    ASSERT_TRUE(QDir().mkpath(AppFolder::settingsFile()));
    const int result = Run([&](TformGlobalPrintSetup *form) {
        form->edtWidth->setText(QStringLiteral("30"));
        form->OKBtnClick();
        answers
            .expectMessageDialog(QStringLiteral("设置没有保存。\n这是一个文件夹，不能读取“%1”。").arg(AppFolder::settingsFile()))
            .icon(mkError)
            .reply(mrOk);
        return form->result();
    });
    // When the settings cannot be saved, the dialog ends with 2 rather than 1.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(answers.pending(), 0);
    QDir().rmdir(AppFolder::settingsFile());
}

} // namespace
