// "自动评估设置": the stored settings shown and written back, the refused
// warning multiples, the colours pushed into open worksheet windows, and
// settings files with missing pictures, odd depths and unknown colours.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "Modal.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformAutoEvaluateSetup.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Settings section that the dialog reads and writes; every key this file checks sits under it.
const QString Section = QStringLiteral("自动评估");

// Yields an empty array when the file cannot be opened, so a settings file that is still missing
// compares equal to the snapshot taken before it existed.
QByteArray FileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AutoEvaluateSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips rather than fails when the environment has no templates to work with.
        if (!env.ready())
            GTEST_SKIP() << "the build wrote no template library";
    }

    // Each call opens the settings file afresh, so the checks read what the dialog wrote through
    // its own TIniFile.
    static TIniFile Settings() { return TIniFile(AppFolder::settingsFile()); }

    // Shows the dialog as the main window does; fill acts on it.
    static int Run(std::function<int(TformAutoEvaluateSetup *)> fill) {
        // The scripted answer gets the dialog when Modal::exec shows it, and fill's return value
        // becomes exec's result.
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformAutoEvaluateSetup")).withForm<TformAutoEvaluateSetup>(fill);
        TformAutoEvaluateSetup dialog;
        const int result = Modal::exec(&dialog);
        // Only a result of 1, given by OK, writes the settings; Cancel's 2 leaves the file as it
        // was, and the colour test relies on that.
        if (result == 1)
            dialog.SaveSettings();
        return result;
    }

    WorksheetEnvironment env;
};

// No settings file exists yet, so every control shows its built-in default.
TEST_F(AutoEvaluateSetupTest, WithoutTheSectionTheDefaultsShow) {
    TformAutoEvaluateSetup dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("自动评估设置"));
    EXPECT_TRUE(dialog.chkDrawQualified->isChecked());
    EXPECT_EQ(dialog.cbbDrawQualified->currentText(), QStringLiteral("圆"));
    EXPECT_TRUE(dialog.chkDrawUnQualified->isChecked());
    EXPECT_EQ(dialog.cbbDrawUnQualified->currentText(), QStringLiteral("三角"));
    EXPECT_TRUE(dialog.chkUpperWarning->isChecked());
    EXPECT_EQ(dialog.edtTimes->text(), QStringLiteral("1.5"));
    EXPECT_EQ(dialog.color1->currentText(), QStringLiteral("红色"));
    // The second colour is checked by its value through SelectedColor, not by its item text.
    EXPECT_EQ(TformAutoEvaluateSetup::SelectedColor(dialog.color2), 255);
    EXPECT_EQ(dialog.tbCircl->value(), 3);
    EXPECT_EQ(dialog.tbSanjiao->value(), 3);
    // Both previews load the picture for the default depth of 3.
    EXPECT_FALSE(dialog.imgCircle->pixmap().isNull());
    EXPECT_FALSE(dialog.imgSanjiao->pixmap().isNull());

    // The 16 standard colours carry their Chinese names.
    QStringList names;
    // Only eight of the colour names are checked, against every item text of the list.
    for (int i = 0; i < dialog.color1->count(); ++i)
        names << dialog.color1->itemText(i);
    for (const char *name : {"黑色", "深红色", "绿蓝", "银色", "浅绿色", "紫红色", "浅蓝色", "白色"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;

    // A check box enables its companion control.
    dialog.chkUpperWarning->setChecked(false);
    // Unchecking a box disables its control at once, with no OK needed.
    EXPECT_FALSE(dialog.edtTimes->isEnabled());
    dialog.chkDrawQualified->setChecked(false);
    EXPECT_FALSE(dialog.cbbDrawQualified->isEnabled());
}

TEST_F(AutoEvaluateSetupTest, OnlyAMultipleAboveZeroIsAccepted) {
    // Zero, a negative number, a non-number and an empty text are each refused with one error
    // message, answered with 1.
    for (const char *text : {"0", "-1", "abc", ""}) {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("请输入一个大于0的数字。")).caption(QStringLiteral("错误")).reply(1);
        TformAutoEvaluateSetup dialog;
        dialog.chkUpperWarning->setChecked(false); // checked also while switched off
        dialog.edtTimes->setText(QString::fromUtf8(text));
        // btnOKClick is called directly, without exec, so result() stays 0 and the refused text is
        // left selected for retyping.
        dialog.btnOKClick();
        EXPECT_EQ(dialog.result(), 0) << text;
        EXPECT_EQ(dialog.edtTimes->selectedText(), QString::fromUtf8(text)) << text;
    }
    // No refused attempt creates the settings file.
    EXPECT_FALSE(QFile::exists(AppFolder::settingsFile()));

    // A multiple of 2 passes, and OK through Run stores it, so it reads back as 2.0.
    EXPECT_EQ(Run([](TformAutoEvaluateSetup *d) {
                  d->edtTimes->setText(QStringLiteral("2"));
                  // If btnOK cannot be found, -1 is returned and the expectation of 1 fails.
                  return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
              }),
              1);
    EXPECT_EQ(Settings().ReadFloat(Section, QStringLiteral("警告倍数限制"), 0), 2.0);
}

TEST_F(AutoEvaluateSetupTest, OkGivesOpenWindowsTheColoursAndCancelChangesNothing) {
    // Two worksheets of one project are opened so that OK has to reach more than one window.
    ProjectFile *project = env.NewProject(QStringLiteral("颜色"));
    TformDocument *a = env.Open(project, env.AddWorksheet(project, env.templates.first().pt, QStringLiteral("甲")));
    TformDocument *b = env.Open(project, env.AddWorksheet(project, env.templates.first().pt, QStringLiteral("乙")));
    ASSERT_TRUE(a && b);
    // This snapshot is compared byte for byte after the cancelled run.
    const QByteArray before = FileBytes(AppFolder::settingsFile());

    // Colours are picked by item text; findText gives -1 for a missing name, which would clear the
    // selection.
    const auto chooseBlue = [](TformAutoEvaluateSetup *d) {
        d->color1->setCurrentIndex(d->color1->findText(QStringLiteral("蓝色")));
        d->color2->setCurrentIndex(d->color2->findText(QStringLiteral("绿色")));
    };
    // Cancel returns 2, and both windows keep 255, the same value the second colour shows by
    // default.
    EXPECT_EQ(Run([&](TformAutoEvaluateSetup *d) {
                  chooseBlue(d);
                  return ScriptedAnswerer::click(d, QStringLiteral("btnCancel")) ? d->result() : -1;
              }),
              2);
    EXPECT_EQ(FileBytes(AppFolder::settingsFile()), before);
    EXPECT_EQ(a->borderlineColor, 255);
    EXPECT_EQ(b->failColor, 255);

    // With the same picks, OK pushes the colours into each open window and stores the first one
    // under 临界数字颜色.
    EXPECT_EQ(Run([&](TformAutoEvaluateSetup *d) {
                  chooseBlue(d);
                  return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
              }),
              1);
    // In each window, color1 lands in borderlineColor and color2 in failColor.
    for (TformDocument *doc : {a, b}) {
        EXPECT_EQ(doc->borderlineColor, 0xFF0000);
        EXPECT_EQ(doc->failColor, 0x008000);
    }
    EXPECT_EQ(Settings().ReadInteger(Section, QStringLiteral("临界数字颜色"), 0), 0xFF0000);
}

TEST_F(AutoEvaluateSetupTest, OddSettingsShowSafelyAndSurviveOk) {
    TIniFile ini = Settings();
    // A stored -1 for 合格 unticks the box and disables its combo box.
    ini.WriteInteger(Section, QStringLiteral("合格"), -1);
    // This value matches no standard colour, so it shows as the 其他颜色 item and is written back
    // unchanged on OK.
    ini.WriteInteger(Section, QStringLiteral("临界数字颜色"), 0x123456);
    // Depth 9 shows as 5 on the slider, and OK stores 5; the triangle's 2 is stored again as 2.
    ini.WriteInteger(Section, QStringLiteral("圆颜色深度"), 9);
    ini.WriteInteger(Section, QStringLiteral("三角颜色深度"), 2);
    // With the depth 3 circle picture gone, only that depth has nothing to show.
    ASSERT_TRUE(QFile::remove(AppFolder() + QStringLiteral("img/circle3.wmf")));

    EXPECT_EQ(Run([](TformAutoEvaluateSetup *d) {
                  EXPECT_FALSE(d->chkDrawQualified->isChecked());
                  EXPECT_FALSE(d->cbbDrawQualified->isEnabled());
                  EXPECT_EQ(d->color1->currentText(), QStringLiteral("其他颜色"));
                  EXPECT_EQ(d->tbCircl->value(), 5);
                  EXPECT_FALSE(d->imgCircle->pixmap().isNull());
                  // A depth whose picture is missing shows an empty preview.
                  d->tbCircl->setValue(3);
                  EXPECT_TRUE(d->imgCircle->pixmap().isNull());
                  d->tbCircl->setValue(5);
                  return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
              }),
              1);
    const TIniFile after = Settings();
    EXPECT_EQ(after.ReadInteger(Section, QStringLiteral("合格"), 0), -1);
    EXPECT_EQ(after.ReadInteger(Section, QStringLiteral("临界数字颜色"), 0), 0x123456);
    EXPECT_EQ(after.ReadInteger(Section, QStringLiteral("圆颜色深度"), 0), 5);
    EXPECT_EQ(after.ReadInteger(Section, QStringLiteral("三角颜色深度"), 0), 2);
}

// A stored mark other than -1, 0 and 1 ticks its box with no item selected
// and is written back unchanged; an item the clerk picks replaces it.
TEST_F(AutoEvaluateSetupTest, AnUnknownStoredMarkIsKeptUnlessAnotherIsPicked) {
    // A pick of -1 means no choice is made; 1 selects the second item.
    for (const int pick : {-1, 1}) {
        SCOPED_TRACE(pick);
        // The unknown mark 7 is stored again before each run, so both runs start from it.
        Settings().WriteInteger(Section, QStringLiteral("不合格"), 7);
        EXPECT_EQ(Run([pick](TformAutoEvaluateSetup *d) {
                      EXPECT_TRUE(d->chkDrawUnQualified->isChecked());
                      // An index of -1 means the combo box has no selection at all.
                      EXPECT_EQ(d->cbbDrawUnQualified->currentIndex(), -1);
                      if (pick >= 0)
                          d->cbbDrawUnQualified->setCurrentIndex(pick);
                      return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
                  }),
                  1);
        EXPECT_EQ(Settings().ReadInteger(Section, QStringLiteral("不合格"), 0), pick >= 0 ? pick : 7);
    }
}

// The default depth is 3, so its circle picture is missing when the dialog opens, while the
// triangle still loads and OK still succeeds.
TEST_F(AutoEvaluateSetupTest, AMissingPictureStillOpensTheDialog) {
    ASSERT_TRUE(QFile::remove(AppFolder() + QStringLiteral("img/circle3.wmf")));
    TformAutoEvaluateSetup dialog;
    EXPECT_TRUE(dialog.imgCircle->pixmap().isNull());
    EXPECT_FALSE(dialog.imgSanjiao->pixmap().isNull());
    EXPECT_EQ(Run([](TformAutoEvaluateSetup *d) {
                  return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
              }),
              1);
}

// Depths stored beyond both ends give a new window the circle5 and sanjiao1 pictures.
TEST_F(AutoEvaluateSetupTest, ADepthOutsideTheRangeGivesNewWindowsTheNearestMarks) {
    Settings().WriteInteger(Section, QStringLiteral("圆颜色深度"), 9);
    Settings().WriteInteger(Section, QStringLiteral("三角颜色深度"), -4);
    ProjectFile *project = env.NewProject(QStringLiteral("深度"));
    // With no question scripted, any question raised while the window opens would be unexpected.
    ScriptedAnswerer answers; // no question about a missing picture
    TformDocument *doc = env.Open(project, env.AddWorksheet(project, env.templates.first().pt, QStringLiteral("甲")));
    ASSERT_NE(doc, nullptr);
    // A non-negative index means the window put a picture into the workbook's list.
    ASSERT_GE(doc->circleImageIndex, 0);
    ASSERT_GE(doc->triangleImageIndex, 0);
    // The embedded bytes must match the picture file exactly.
    EXPECT_EQ(doc->docCell->workbook().pictures().at(doc->circleImageIndex).data(),
              FileBytes(AppFolder() + QStringLiteral("img/circle5.wmf")));
    EXPECT_EQ(doc->docCell->workbook().pictures().at(doc->triangleImageIndex).data(),
              FileBytes(AppFolder() + QStringLiteral("img/sanjiao1.wmf")));
}

} // namespace
