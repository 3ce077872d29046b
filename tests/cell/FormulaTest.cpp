/*
 * Tests formula evaluation and the rewriting of formula text on a TCell sheet, whose cell calls
 * take column, row, sheet and then the value. The fixture fills column A with numbers and column B
 * with texts. It evaluates a formula by writing it into one fixed cell and reading back the shown
 * string. The tests cover operators, functions, error values, recomputation after edits, cycles,
 * long chains, and how references move when rows or columns are inserted or deleted. The last test
 * calls Formula's static rewriters directly, without a sheet.
 */
#include "Formula.h"
#include "TCell.h"

#include <gtest/gtest.h>

namespace {

// A sheet with numbers in A1:A4 (1, 2, 3, 4), texts in B1:B2 ("12", "abc")
// and an empty C column.
class Formulas : public ::testing::Test {
protected:
    void SetUp() override {
        for (int r = 1; r <= 4; ++r)
            t.D(1, r, 0, r);
        t.S(2, 1, 0, QStringLiteral("12"));
        t.S(2, 2, 0, QStringLiteral("abc"));
    }
    // Uses E10 (column 5, row 10), outside the fixture's data; each call overwrites the previous
    // formula there.
    QString eval(const QString &formula) {
        t.S(5, 10, 0, formula);
        return t.GetCellString(5, 10, 0);
    }
    TCell t;
};

} // namespace

// Precedence is pinned by the table: "=2^3^2" shows 64, so ^ groups left to right, and "=-2^2"
// shows 4, so unary minus binds tighter than ^. An error in an IF condition propagates instead of
// choosing a branch.
TEST_F(Formulas, ExpressionTable) {
    const struct {
        const char *formula;
        const char *shown;
    } cases[] = {
        {"=1+2*3", "7"},
        {"=(1+2)*3", "9"},
        {"=2^3^2", "64"},
        {"=-2^2", "4"},
        {"=10/4", "2.5"},
        {"=1/3", "0.333333333333333"},
        {"=0.1+0.2", "0.3"},
        {"=A1+A4", "5"},
        {"=$A$2*a3", "6"},
        {"=B1+1", "13"},            // numeric text counts as a number
        {"=B2+1", "#VALUE!"},
        {"=C1+1", "1"},             // empty cell is 0
        {"=\"体积\"&A2&\"m³\"", "体积2m³"},
        {"=\"say \"\"hi\"\"\"", "say \"hi\""},
        {"=SUM(A1:A4)", "10"},
        {"=SUM(A1:B2,10)", "25"},   // texts in ranges: numeric ones count
        {"=AVERAGE(A1:A4)", "2.5"},
        {"=AVERAGE(C1:C3)", "#DIV/0!"},
        {"=MAX(A1:A4, 7)", "7"},
        {"=MIN(A2:A4)", "2"},
        {"=COUNT(A1:C4)", "5"},
        {"=ROUND(2.675, 2)", "2.68"},
        {"=ROUND(-1.5)", "-2"},
        {"=ROUND(1234.5, -2)", "1200"},
        {"=ABS(-3.5)", "3.5"},
        {"=IF(A1>0, \"合格\", \"不合格\")", "合格"},
        {"=IF(A1>5, 1)", "FALSE"},
        {"=IF(B1=\"12\", \"eq\", \"ne\")", "eq"},
        {"=AND(A1>0, A2<3)", "TRUE"},
        {"=OR(A1>5, A2>5)", "FALSE"},
        {"=B2>\"ABB\"", "TRUE"},   // text comparison ignores case
        {"=A1<>1", "FALSE"},
        {"=1/0", "#DIV/0!"},
        {"=SUM(A1:A2)/(A1-1)", "#DIV/0!"},
        {"=10^400", "#NUM!"},
        {"=FOO(1)", "#NAME?"},
        {"=1+", "#ERROR!"},
        {"=(1+2", "#ERROR!"},
        {"=ROUND(1,2,3)", "#ERROR!"},
        {"=A1:A3", "#VALUE!"},
        {"=#REF!+1", "#REF!"},
        {"=IF(1/0, 1, 2)", "#DIV/0!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.formula)), QString::fromUtf8(c.shown)) << c.formula;
}

TEST_F(Formulas, ValuesFollowChangesAndCyclesEndAsErrors) {
    t.S(3, 1, 0, QStringLiteral("=SUM(A1:A4)"));
    t.S(3, 2, 0, QStringLiteral("=C1*2"));
    // C1 is 10 (1+2+3+4), so C2 shows 20; after A1 becomes 11, reading C2 alone already shows 40
    // (C1 recomputed to 20).
    EXPECT_EQ(t.GetCellString(3, 2, 0), QStringLiteral("20"));
    t.D(1, 1, 0, 11);
    EXPECT_EQ(t.GetCellString(3, 2, 0), QStringLiteral("40"));
    t.CalculateAll();
    EXPECT_EQ(t.GetCellString(3, 1, 0), QStringLiteral("20"));

    // D1, D2 and D3 form a loop and D4 refers to itself; D5 only depends on the loop, yet it is
    // expected to show #CYCLE! too.
    t.S(4, 1, 0, QStringLiteral("=D2+1"));
    t.S(4, 2, 0, QStringLiteral("=D3+1"));
    t.S(4, 3, 0, QStringLiteral("=D1+1"));
    t.S(4, 4, 0, QStringLiteral("=D4"));
    t.S(4, 5, 0, QStringLiteral("=D1+A1"));
    t.CalculateAll();
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(t.GetCellString(4, r, 0), QStringLiteral("#CYCLE!")) << r;
    // A branch not taken does not count as a dependency.
    t.S(4, 6, 0, QStringLiteral("=IF(TRUE, 5, D6)"));
    EXPECT_EQ(t.GetCellString(4, 6, 0), QStringLiteral("5"));
}

TEST_F(Formulas, LongChainsComputeWithoutDeepRecursion) {
    TCell big;
    // Appends 20000 rows; each later row refers to the one above, giving a chain of about 20000
    // links.
    big.InsertRow(big.GetRows(0), 20000, 0);
    big.D(1, 1, 0, 1);
    for (int r = 2; r < big.GetRows(0); ++r)
        big.S(1, r, 0, QStringLiteral("=A%1+1").arg(r - 1));
    // Read the far end first: every link is computed on demand.
    const int last = big.GetRows(0) - 1;
    EXPECT_EQ(big.GetCellString(1, last, 0), QString::number(last));
    big.S(2, 1, 0, QStringLiteral("=SUM(A1:A%1)").arg(last));
    // A1..Alast hold 1..last, so the sum is last*(last+1)/2, shown with 15 significant digits.
    EXPECT_EQ(big.GetCellString(2, 1, 0), QString::number(double(last) * (last + 1) / 2, 'g', 15));
    // 200 nested parentheses around 1 are expected to end as #ERROR!.
    EXPECT_EQ(eval(QStringLiteral("=") + QString(200, u'(') + QStringLiteral("1") + QString(200, u')')),
              QStringLiteral("#ERROR!"));
}

TEST_F(Formulas, ReferencesFollowInsertedAndDeletedRowsAndColumns) {
    t.S(3, 5, 0, QStringLiteral("=SUM(A1:A4)+A2+$A$3"));
    t.S(3, 6, 0, QStringLiteral("=A4*2"));
    // Two rows are inserted before row 2.
    t.InsertRow(2, 2, 0); // A2..A4 move to A4..A6; formulas move to C7, C8
    EXPECT_EQ(t.GetFormula(3, 7, 0), QStringLiteral("=SUM(A1:A6)+A4+$A$5"));
    // SUM(A1:A6) is 10, plus A4 (2) and $A$5 (3), gives 15.
    EXPECT_EQ(t.GetCellString(3, 7, 0), QStringLiteral("15"));
    EXPECT_EQ(t.GetFormula(3, 8, 0), QStringLiteral("=A6*2"));
    t.D(1, 2, 0, 100); // a new row inside the range counts
    EXPECT_EQ(t.GetCellString(3, 7, 0), QStringLiteral("115"));

    // Removing row 6 moves the formulas up to C6 and C7. The range end shrinks to A5, and the
    // reference to the removed cell becomes #REF!.
    t.DeleteRow(6, 1, 0); // deletes A6 (was A4)
    EXPECT_EQ(t.GetFormula(3, 6, 0), QStringLiteral("=SUM(A1:A5)+A4+$A$5"));
    EXPECT_EQ(t.GetFormula(3, 7, 0), QStringLiteral("=#REF!*2"));
    EXPECT_EQ(t.GetCellString(3, 7, 0), QStringLiteral("#REF!"));

    t.InsertCol(1, 1, 0); // column A moves to B
    EXPECT_EQ(t.GetFormula(4, 6, 0), QStringLiteral("=SUM(B1:B5)+B4+$B$5"));
    // Column B now holds 1, 100, empty, 2 and 3; their sum is 106, and adding B4 (2) and $B$5 (3)
    // gives 111.
    EXPECT_EQ(t.GetCellString(4, 6, 0), QStringLiteral("111"));
    // Removing column B removes every referenced cell, so each reference becomes #REF!.
    t.DeleteCol(2, 1, 0);
    EXPECT_EQ(t.GetFormula(3, 6, 0), QStringLiteral("=SUM(#REF!)+#REF!+#REF!"));
}

// References at or beyond index move by delta; quoted text such as "C3" is left alone. A range
// wholly inside deleted rows or columns becomes #REF!, and a reversed range has each end moved on
// its own.
TEST(FormulaText, ShiftAndOffsetRewriteOnlyReferences) {
    const struct {
        const char *in;
        int index, delta;
        const char *rows, *cols;
    } cases[] = {
        {"=A1+B2*\"C3\"", 2, 1, "=A1+B3*\"C3\"", "=A1+C2*\"C3\""},
        {"=SUM(B2:B5)", 3, -2, "=SUM(B2:B3)", "=SUM(B2:B5)"},
        {"=SUM(B2:B5)", 2, -4, "=SUM(#REF!)", "=SUM(#REF!)"},
        {"=SUM(B5:B2)", 1, 1, "=SUM(B6:B3)", "=SUM(C5:C2)"},
        {"=IF(A1>1,A1,0)", 1, 3, "=IF(A4>1,A4,0)", "=IF(D1>1,D1,0)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Formula::shiftRows(QString::fromUtf8(c.in), c.index, c.delta), QString::fromUtf8(c.rows)) << c.in;
        EXPECT_EQ(Formula::shiftCols(QString::fromUtf8(c.in), c.index, c.delta), QString::fromUtf8(c.cols)) << c.in;
    }
    // The first number moves columns and the second moves rows; parts marked with $ stay fixed.
    EXPECT_EQ(Formula::offset(QStringLiteral("=A1+$B$1+B$2+$C3"), 1, 2), QStringLiteral("=B3+$B$1+C$2+$C5"));
    EXPECT_EQ(Formula::offset(QStringLiteral("=A1"), -1, 0), QStringLiteral("=#REF!"));
    EXPECT_EQ(Formula::shiftRows(QStringLiteral("plain text A1"), 1, 1), QStringLiteral("plain text A1"));
}
