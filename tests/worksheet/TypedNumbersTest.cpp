// A person's entry that reads as a number is stored as one and keeps the
// text it shows: signed forms, texts that only look like numbers, undo, the
// saved workbook and the Excel copy.

#include "WorksheetTestSupport.h"

#include "CellEditor.h"
#include "DocumentPassword.h"
#include "ProjectFile.h"
#include "ReadEntryNumber.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformDocument.h"
#include "ZipEntries.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

class TypedNumbersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        env.main.widget->show();
        const BlankWorksheet w = OpenBlankWorksheet(env);
        ASSERT_NE(w.doc, nullptr);
        project = w.project;
        worksheet = w.pt;
        doc = w.doc;
        cell = w.cell;
        S = w.sheet;
        doc->autoFillSigned = false;
        doc->autoFillSignNewLine = false;
    }

    // Types text into (c, r) as a person does: F2, the text, Enter.
    void Type(int c, int r, const QString &text) {
        cell->MoveToCell(c, r);
        QTest::keyClick(cell, Qt::Key_F2);
        // F2 must open the editor as a child of the cell; an ASSERT in this helper returns only
        // from Type, so the calling test goes on and fails on its own checks.
        auto *editor = cell->findChild<CellEditor *>();
        ASSERT_TRUE(cell->isEditing() && editor);
        editor->setPlainText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    WorksheetEnvironment env;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    // Passed with project to WorksheetFile to find the file that saving writes.
    double worksheet = 0;
    TformDocument *doc = nullptr;
    TCell *cell = nullptr;
    // Sheet index passed to every cell read and write; the Excel part for this sheet is numbered S
    // + 1.
    int S = 0;
};

TEST(ReadEntryNumberTest, PlainAndSignedFormsAreNumbersAndNothingElse) {
    struct Case {
        const char *text;
        bool number;
        double value;
    };
    // Accepted forms are plain decimals, a leading dot, an exponent, a leading sign, or a sign, CR
    // LF, then digits. Rejected are a leading apostrophe, any outer space, two signs, a sign line
    // with no digits, a line break with no sign, full-width digits, a comma decimal, "inf" and the
    // empty text.
    const Case cases[] = {
        {"120", true, 120},       {"1.50", true, 1.5},     {"-3", true, -3},       {"+\r\n5", true, 5},
        {"-\r\n5.5", true, -5.5}, {"+5", true, 5},         {".5", true, 0.5},      {"1e3", true, 1000},
        {"'120", false, 0},       {"12a", false, 0},       {" 12", false, 0},      {"12 ", false, 0},
        {"+\r\n-5", false, 0},    {"+\r\n", false, 0},     {"\r\n5", false, 0},    {"5\r\n", false, 0},
        {"１２", false, 0},       {"1,5", false, 0},       {"inf", false, 0},      {"", false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        double value = 0;
        EXPECT_EQ(ReadEntryNumber(QString::fromUtf8(k.text), value), k.number);
        // The value is compared only when the text is accepted, so rejected cases say nothing
        // about what is left in value.
        if (k.number)
            EXPECT_DOUBLE_EQ(value, k.value);
    }
}

TEST_F(TypedNumbersTest, EntriesThatReadAsNumbersBecomeNumbersShowingWhatWasLeft) {
    struct Case {
        const char *typed;
        bool signed_, newLine;
        const char *shown;
        bool number;
        double value;
    };
    // With both options on, typed "5" shows "+\r\n5". With only the new-line option, "-5" shows
    // "-\r\n5". An entry already signed stays as typed, and texts that don't read as numbers stay
    // text.
    const Case cases[] = {
        {"120", false, false, "120", true, 120},
        {"1.50", false, false, "1.50", true, 1.5},
        {"-3", false, false, "-3", true, -3},
        {"5", true, true, "+\r\n5", true, 5},
        {"-5", false, true, "-\r\n5", true, -5},
        {"+\r\n5", false, false, "+\r\n5", true, 5},
        {"'120", false, false, "'120", false, 0},
        {"12a", false, false, "12a", false, 0},
        {" 12", false, false, " 12", false, 0},
    };
    // Cases go down column 2 from row 2, so B2..B7 hold 120, 1.5, -3, 5, -5 and 5, and the formula
    // below sums them to 123.5.
    int r = 2;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        // Both options are set before Type, so each entry is filled under its own case's options.
        doc->autoFillSigned = k.signed_;
        doc->autoFillSignNewLine = k.newLine;
        Type(2, r, QString::fromUtf8(k.typed));
        EXPECT_EQ(cell->GetCellString(2, r, S), QString::fromUtf8(k.shown));
        // IsNumberCell gives an int, so the expectation is 1 or 0 rather than a bool.
        EXPECT_EQ(cell->IsNumberCell(2, r, S), k.number ? 1 : 0);
        if (k.number)
            EXPECT_DOUBLE_EQ(cell->GetCellNumber(2, r, S), k.value);
        ++r;
    }
    // A formula over the column adds the numbers only.
    cell->S(3, 2, S, QStringLiteral("=B2+B3+B4+B5+B6+B7"));
    EXPECT_EQ(cell->GetCellString(3, 2, S), QStringLiteral("123.5"));
    // A program's write of the same text stays text.
    cell->S(4, 2, S, QStringLiteral("120"));
    EXPECT_EQ(cell->IsNumberCell(4, 2, S), 0);
}

TEST_F(TypedNumbersTest, UndoSaveAndExcelKeepNumberAndText) {
    // A program write puts plain text in the cell, so undo has a non-number to go back to.
    cell->S(2, 2, S, QStringLiteral("旧值"));
    doc->autoFillSigned = true;
    doc->autoFillSignNewLine = true;
    Type(2, 2, QStringLiteral("5"));
    ASSERT_EQ(cell->IsNumberCell(2, 2, S), 1);
    // Undo must restore both the old text and its text kind. Redo must bring back the signed text
    // "+\r\n5" and its number 5.
    doc->actionUndo->trigger();
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("旧值"));
    EXPECT_EQ(cell->IsNumberCell(2, 2, S), 0);
    doc->actionRedo->trigger();
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("+\r\n5"));
    EXPECT_EQ(cell->GetCellNumber(2, 2, S), 5);
    // With both options off, "1.50" is stored showing two decimals and no sign.
    doc->autoFillSigned = false;
    doc->autoFillSignNewLine = false;
    Type(2, 3, QStringLiteral("1.50"));

    // Saving must clear modified. The file is then read back with the document password and must
    // keep both the shown text and the number of each cell.
    doc->docSaveAction->trigger();
    ASSERT_FALSE(doc->modified);
    const std::unique_ptr<TCell> saved = ReadWorkbook(coretest::WorksheetFile(project, worksheet), GetDocumentPassword());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetCellString(2, 2, S), QStringLiteral("+\r\n5"));
    EXPECT_EQ(saved->GetCellNumber(2, 2, S), 5);
    EXPECT_EQ(saved->GetCellString(2, 3, S), QStringLiteral("1.50"));
    EXPECT_EQ(saved->GetCellNumber(2, 3, S), 1.5);

    const QString excel = env.temp.filePath(QStringLiteral("numbers.xlsx"));
    // ExportExcelFile gives 1 on success. The written xlsx is read as zip entries, and the sheet
    // part is picked by S + 1.
    ASSERT_EQ(cell->ExportExcelFile(excel), 1);
    QFile f(excel);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto parts = ZipEntries(f.readAll());
    const QString xml = QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(S + 1)));
    // The pattern captures the attributes of each c element and its v text. The shown "+\r\n5" is
    // exported as 5, and "1.50" as 1.5.
    for (const auto &[ref, value] : {std::pair{"B2", "5"}, std::pair{"B3", "1.5"}}) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<c r=\"%1\"([^>]*)><v>([^<]*)</v>").arg(QLatin1String(ref))).match(xml);
        ASSERT_TRUE(m.hasMatch()) << ref;
        EXPECT_FALSE(m.captured(1).contains(QLatin1String("t=\""))) << ref; // a number, not a string
        EXPECT_EQ(m.captured(2), QLatin1String(value));
    }
}

} // namespace
