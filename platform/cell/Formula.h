#pragma once
// Formulas of our grammar: numbers, "texts", TRUE/FALSE, cell references
// (A1, $A$1) and ranges (A1:B3), the operators + - * / ^ & = <> < > <= >=,
// parentheses, and the functions SUM, AVERAGE, MAX, MIN, COUNT, ROUND, ABS,
// IF, AND, OR. A formula is stored as its text with a leading "=".

#include "FormulaValue.h"

#include <QString>
#include <memory>
#include <vector>

struct FormulaNode {
    enum Kind { Num, Str, Bool, Ref, Range, Neg, Binary, Func, Err };
    enum Op { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Gt, Le, Ge };
    enum Fn { Sum, Average, Max, Min, Count, Round, Abs, If, And, Or };
    Kind kind = Num;
    int op = 0;          // Op for Binary, Fn for Func
    double num = 0;
    QString str;         // text of Str, error text of Err
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    std::vector<int> args; // child node indexes
};

class FormulaAst {
public:
    std::vector<FormulaNode> nodes;
    int root = -1;

    // Parses a formula (with or without its leading "="). A formula that does
    // not parse becomes a single error node, so evaluation shows the error.
    static std::shared_ptr<const FormulaAst> parse(const QString &formula);
};

namespace Formula {

// Deepest nesting a formula may have; deeper formulas are syntax errors.
constexpr int MaxDepth = 64;
// Longest formula text accepted.
constexpr int MaxLength = 8192;

// True for a text that a cell keeps as a formula: "=" followed by something.
bool isFormulaText(const QString &text);

// Rewrites the references of a formula after rows (or columns) changed:
// delta > 0 inserts delta rows before index; delta < 0 deletes -delta rows
// from index on. References into deleted cells become #REF!; ranges grow
// and shrink with the rows they span.
QString shiftRows(const QString &formula, int index, int delta);
QString shiftCols(const QString &formula, int index, int delta);

// The formula as copied dc columns and dr rows away: relative references
// move with it, "$" parts stay; a reference moved off the sheet becomes #REF!.
QString offset(const QString &formula, int dc, int dr);

} // namespace Formula
