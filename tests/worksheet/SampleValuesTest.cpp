// Sample values: the value between the limits, the settings dialogs and
// the command over the selection.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "MakeSampleValue.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformAutoFillConfirm.h"
#include "TformAutoFillNumSetup.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

constexpr int Top = 32767;

TEST(MakeSampleValueTest, ValuesLieInTheBandAndAreSigned) {
    struct Case {
        const char *max, *min;
        double range;
        bool signed_, newLine;
        int precision, r;
        const char *expected;
    };
    const Case cases[] = {
        {"[10]", "[5]", 1, true, true, 1, 0, "+\r\n5.0"},
        {"[10]", "[5]", 1, true, true, 1, Top, "+\r\n10.0"},
        {"[10]", "[5]", 1, true, false, 1, Top, "+10.0"},
        {"[10]", "[5]", 1, false, true, 0, Top, "10"},
        // Only a maximum: the minimum is 0.
        {"[10]", "", 1, false, false, 0, 0, "0"},
        // Only a minimum: twice it above, or 0 for a negative one.
        {"", "[4]", 1, false, false, 0, Top, "8"},
        {"", "[-4]", 1, false, false, 0, Top, "0"},
        {"", "[-4]", 1, false, false, 0, 0, "-4"},
        {"", "[-4]", 1, false, true, 0, 0, "-\r\n4"},
        {"", "[-4]", 1, true, true, 1, 0, "-\r\n4.0"},
        // The middle half of 0..100.
        {"(100)", "[0]", 0.5, false, false, 0, 0, "25"},
        {"(100)", "[0]", 0.5, false, false, 0, Top, "75"},
        // A value that rounds to zero is written without a sign.
        {"[0.04]", "[0.01]", 1, true, false, 0, 0, "0"},
        {"[0.04]", "[0.01]", 1, true, true, 1, 0, "0.0"},
        {"[-0.1]", "[-0.4]", 1, true, true, 0, 0, "0"},
        {"[-0.1]", "[-0.4]", 1, false, false, 0, Top, "0"},
        {"[-0.01]", "[-0.04]", 1, true, true, 1, 0, "0.0"},
        {"[-0.01]", "[-0.04]", 1, true, true, 2, 0, "-\r\n0.04"},
        // Six significant digits; never more than 18 decimals.
        {"[2]", "[1]", 1, false, false, 8, 1, "1.00003000"},
        {"[2]", "[1]", 1, false, false, 100000, 0, "1.000000000000000000"},
        // A limit that is no number.
        {"[abc]", "[1]", 1, true, true, 1, 0, ""},
        {"[2]", "x", 1, true, true, 1, 0, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.max) + " " + k.min + " r=" + std::to_string(k.r));
        EXPECT_EQ(MakeSampleValue(QString::fromUtf8(k.max), QString::fromUtf8(k.min), k.range, k.signed_, k.newLine,
                                  k.precision, k.r),
                  QString::fromUtf8(k.expected));
    }
    for (int i = 0; i < 200; ++i) {
        const double v = MakeSampleValue(QStringLiteral("[100]"), QStringLiteral("[0]"), 0.5, false, false, 2).toDouble();
        ASSERT_GE(v, 25);
        ASSERT_LE(v, 75);
    }
}

class SampleValuesTest : public BlankWorksheetTest {
protected:
    void SetUp() override {
        OpenWorksheet(false);
        if (HasFatalFailure())
            return;
        TIniFile ini(AppFolder::settingsFile());
        ini.WriteBool(Section, QStringLiteral("Signed"), true);
        ini.WriteBool(Section, QStringLiteral("SignNewLine"), true);
    }

    // Runs the command over (c1, r1)-(c2, r2) with the dialog's answers.
    void Fill(int c1, int r1, int c2, int r2, const QString &range, const QString &precision, bool overwrite) {
        cell->MoveToCell(c1, r1);
        cell->SetSelectRange(c1, r1, c2, r2);
        answers.expectForm(QStringLiteral("TformAutoFillConfirm"))
            .withForm<TformAutoFillConfirm>([=](TformAutoFillConfirm *form) {
                form->lbledtRange->setText(range);
                form->lbledtPrecision->setText(precision);
                form->chkOverwrite->setChecked(overwrite);
                return 1;
            });
        doc->actAutoFillNum->trigger();
        EXPECT_EQ(answers.pending(), 0);
    }
    QString Text(int c, int r) { return cell->GetCellString(c, r, S); }

    const QString Section = QStringLiteral("自动填数字");
};

TEST_F(SampleValuesTest, LimitCellsGetJudgedValues) {
    for (int r = 2; r <= 6; ++r)
        cell->SetCellNote(2, r, S, QStringLiteral("max=[10]\r\nmin=[5]"));
    cell->S(2, 6, S, QStringLiteral("7"));
    Fill(2, 2, 2, 7, QStringLiteral("1"), QStringLiteral("1"), false);
    for (int r = 2; r <= 5; ++r) {
        SCOPED_TRACE(r);
        const QString text = Text(2, r);
        ASSERT_TRUE(text.startsWith(QStringLiteral("+\r\n"))) << text.toStdString();
        const double v = text.mid(3).toDouble();
        EXPECT_GE(v, 5.0);
        EXPECT_LE(v, 10.0);
        EXPECT_EQ(text.mid(3), QString::number(v, 'f', 1));
        // Stored as the number it shows.
        EXPECT_EQ(cell->IsNumberCell(2, r, S), 1);
        EXPECT_DOUBLE_EQ(cell->GetCellNumber(2, r, S), v);
        EXPECT_EQ(GetCellNoteValue(cell, S, 2, r, QStringLiteral("qualified")), QStringLiteral("true"));
    }
    // A filled cell stays without "覆盖现有值"; a cell without note stays empty.
    EXPECT_EQ(Text(2, 6), QStringLiteral("7"));
    EXPECT_EQ(Text(2, 7), QString());
    EXPECT_TRUE(doc->modified);
    const TIniFile ini(AppFolder::settingsFile());
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("Range"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("Precision"), QString()), QStringLiteral("1"));

    Fill(2, 6, 2, 6, QStringLiteral("1"), QStringLiteral("0"), true);
    EXPECT_NE(Text(2, 6), QStringLiteral("7"));
}

// Small negative values that round to 0 at the chosen decimals are
// written "0", a number, judged between their limits.
TEST_F(SampleValuesTest, ValuesThatRoundToZeroAreWrittenWithoutASign) {
    for (int r = 2; r <= 6; ++r)
        cell->SetCellNote(2, r, S, QStringLiteral("max=[0]\r\nmin=[-0.4]"));
    // The middle half: -0.3 to -0.1.
    Fill(2, 2, 2, 6, QStringLiteral("0.5"), QStringLiteral("0"), true);
    for (int r = 2; r <= 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Text(2, r), QStringLiteral("0"));
        EXPECT_EQ(cell->IsNumberCell(2, r, S), 1);
        EXPECT_EQ(GetCellNoteValue(cell, S, 2, r, QStringLiteral("qualified")), QStringLiteral("true"));
    }
}

TEST_F(SampleValuesTest, ReadOnlyAndUnreadableCells) {
    // B2 lends its limits to the read-only C2 that asks for them.
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[10]\r\nmin=[5]"));
    cell->S(2, 2, S, QStringLiteral("7"));
    cell->S(2, 1, S, QStringLiteral("√"));
    cell->SetCellNote(3, 2, S, QStringLiteral("ComEva=TRUE"));
    cell->SetCellInput(3, 2, S, 5);
    // D2 has a limit that is no number; its value stays.
    cell->SetCellNote(4, 2, S, QStringLiteral("max=[abc]"));
    cell->S(4, 2, S, QStringLiteral("测量值"));
    // E2 is read-only with own limits: never filled.
    cell->SetCellNote(5, 2, S, QStringLiteral("max=[10]"));
    cell->SetCellInput(5, 2, S, 5);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        env.main.fullEdit = full;
        Fill(3, 2, 5, 2, QStringLiteral("1"), QStringLiteral("0"), true);
        EXPECT_EQ(Text(3, 2).isEmpty(), !full);
        EXPECT_EQ(Text(4, 2), QStringLiteral("测量值"));
        EXPECT_EQ(Text(5, 2), QString());
    }
}

// A cell whose own limit cannot be read is never judged, so it gets no
// sample value either, even when it asks to borrow its row's limits.
TEST_F(SampleValuesTest, CellsThatCannotBeJudgedGetNoValue) {
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[10]\r\nmin=[5]"));
    cell->S(2, 1, S, QStringLiteral("√"));
    cell->SetCellNote(3, 2, S, QStringLiteral("max=[$ZZ99999]\r\nComEva=true"));
    cell->S(3, 2, S, QStringLiteral("88"));
    // The same borrowing with a readable limit of its own is filled. (Its
    // lower limit keeps every draw clear of a value that rounds to zero,
    // which is shown without a sign.)
    cell->SetCellNote(4, 2, S, QStringLiteral("max=[$B2]\r\nmin=[1]\r\nComEva=true"));
    cell->S(2, 2, S, QStringLiteral("9"));
    Fill(3, 2, 4, 2, QStringLiteral("1"), QStringLiteral("1"), true);
    EXPECT_EQ(Text(3, 2), QStringLiteral("88"));
    EXPECT_TRUE(Text(4, 2).startsWith(QStringLiteral("+\r\n"))) << Text(4, 2).toStdString();
}

// Bands that are no finite number, or whose values would not be, get
// "数字不合法！" from the dialog's OK and change nothing; a band that is
// too wide only for limits is fine where no selected cell has any.
TEST_F(SampleValuesTest, BandsWithoutFiniteValuesAreRefused) {
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[10]\r\nmin=[5]"));
    cell->S(2, 2, S, QStringLiteral("7.5"));
    const auto press = [&](int c, const QString &range, bool refused) {
        cell->MoveToCell(c, 2);
        cell->SetSelectRange(c, 2, c, 2);
        int result = -1;
        answers.expectForm(QStringLiteral("TformAutoFillConfirm"))
            .withForm<TformAutoFillConfirm>([&](TformAutoFillConfirm *form) {
                if (refused)
                    answers.expectMessageDialog(QStringLiteral("数字不合法！")).caption(QStringLiteral("错误")).reply(mrOk);
                form->lbledtRange->setText(range);
                form->lbledtPrecision->setText(QStringLiteral("0"));
                form->chkOverwrite->setChecked(true);
                form->setResult(0);
                form->btnOKClick();
                result = form->result();
                return result == 1 ? 1 : 2;
            });
        doc->actAutoFillNum->trigger();
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(result, refused ? 0 : 1);
    };
    for (const char *range : {"inf", "-inf", "nan", "1e308", "1e400"}) {
        SCOPED_TRACE(range);
        press(2, QString::fromLatin1(range), true);
        EXPECT_EQ(Text(2, 2), QStringLiteral("7.5"));
    }
    press(5, QStringLiteral("1e308"), false);
    EXPECT_EQ(Text(5, 2), QString());
    // The values themselves: none that is not finite.
    EXPECT_EQ(MakeSampleValue(QStringLiteral("[1e308]"), QStringLiteral("[-1e308]"), 1, true, true, 0, 32767), QString());
    EXPECT_FALSE(SampleValuesFinite(QStringLiteral("[10]"), QStringLiteral("[5]"), 1e308));
    EXPECT_TRUE(SampleValuesFinite(QStringLiteral("[10]"), QStringLiteral("[5]"), 1e300));
}

TEST_F(SampleValuesTest, EmptySelectionStillMarksTheWorksheet) {
    doc->SetDocModified(false);
    Fill(2, 2, 2, 2, QStringLiteral("0.8"), QStringLiteral("0"), false);
    EXPECT_TRUE(doc->modified);
    // Cancel does nothing at all.
    doc->SetDocModified(false);
    answers.expectForm(QStringLiteral("TformAutoFillConfirm")).reply(2);
    doc->actAutoFillNum->trigger();
    EXPECT_FALSE(doc->modified);
}

TEST_F(SampleValuesTest, TheDialogRefusesBadNumbers) {
    TIniFile(AppFolder::settingsFile()).WriteString(Section, QStringLiteral("Range"), QStringLiteral("0.8"));
    TformAutoFillConfirm form(doc);
    EXPECT_EQ(form.lbledtRange->text(), QStringLiteral("0.8"));
    EXPECT_EQ(form.lbledtPrecision->text(), QStringLiteral("0"));
    struct Case {
        const char *range, *precision, *message;
    };
    const Case cases[] = {
        {"0", "1", "偏差范围必须为一大于0的数字！"},
        {"-1", "x", "偏差范围必须为一大于0的数字！"},
        {"1", "-1", "小数位数必须为一不小于0的整数！"},
        {"abc", "1", "数字不合法！"},
        {"1", "1.5", "数字不合法！"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.range);
        form.lbledtRange->setText(QString::fromUtf8(k.range));
        form.lbledtPrecision->setText(QString::fromUtf8(k.precision));
        form.setResult(0);
        answers.expectMessageDialog(QString::fromUtf8(k.message)).caption(QStringLiteral("错误")).reply(mrOk);
        form.btnOKClick();
        EXPECT_EQ(form.result(), 0);
    }
    form.lbledtRange->setText(QStringLiteral("0.5"));
    form.lbledtPrecision->setText(QStringLiteral("2"));
    form.btnOKClick();
    EXPECT_EQ(form.result(), 1);
}

TEST_F(SampleValuesTest, SignSettingsThroughTheFactory) {
    for (const int reply : {1, 2}) {
        SCOPED_TRACE(reply);
        bool addSign = true, newLine = false;
        answers.expectForm(QStringLiteral("TformAutoFillNumSetup"))
            .withForm<TformAutoFillNumSetup>([=](TformAutoFillNumSetup *form) {
                EXPECT_TRUE(form->chkAddSign->isChecked());
                EXPECT_FALSE(form->chkNumNewLine->isChecked());
                form->chkAddSign->setChecked(false);
                form->chkNumNewLine->setChecked(true);
                return reply;
            });
        EXPECT_EQ(env.factory->ExecAutoFillNumSetup(nullptr, addSign, newLine), reply);
        EXPECT_EQ(addSign, reply != 1);
        EXPECT_EQ(newLine, reply == 1);
    }
}

} // namespace
