/*
 * Computes the values of formula cells and keeps them in each sheet's formulaCache. Evaluator
 * walks one parsed tree recursively and reads referenced cells. A formula cell without a current
 * cached value is not evaluated in place; it is recorded in missing, and the reference yields an
 * empty value meanwhile. computeFormula drives Evaluator from an explicit stack: it evaluates a
 * cell, pushes the cells it was missing, and evaluates it again once they are cached, giving cells
 * on a loop the cycle error. A cached value counts as current only while its generation equals the
 * workbook's generation.
 */
#include "FormulaEngine.h"

#include "Formula.h"
#include "Workbook.h"

#include <cmath>
#include <unordered_set>

namespace {

// What a cell holds itself: its text or number; nothing for a missing or
// empty cell, and for a formula cell, whose value is computed.
FormulaValue storedValue(const Cell *cell) {
    if (!cell)
        return FormulaValue();
    switch (cell->kind) {
    case Cell::Text:
        return FormulaValue::text(cell->text);
    case Cell::Number:
        return FormulaValue::number(cell->number);
    case Cell::Empty:
    case Cell::Formula:
        break;
    }
    return FormulaValue();
}

// Evaluates one formula tree. Values of formula cells that are not computed
// yet are collected in `missing` instead; the caller computes those and
// evaluates again.
class Evaluator {
public:
    Evaluator(const Workbook &book, const Sheet &sheet) : book_(book), sheet_(sheet) {}

    // Row-major indexes r * cols + c of formula cells read without a current cached value, in the
    // order met; duplicates are possible.
    std::vector<int> missing;

    // Evaluation goes on after a miss, so one pass collects every missing cell on the evaluated
    // path. computeFormula keeps the result only when nothing was missing or a loop was found.
    FormulaValue eval(const FormulaAst &ast, int i) {
        const FormulaNode &n = ast.nodes[size_t(i)];
        switch (n.kind) {
        case FormulaNode::Num:
            return FormulaValue::number(n.num);
        case FormulaNode::Str:
            return FormulaValue::text(n.str);
        case FormulaNode::Bool:
            return FormulaValue::boolean(n.num != 0);
        case FormulaNode::Err:
            return FormulaValue::error(n.str);
        case FormulaNode::Ref:
            return cellAt(n.c1, n.r1);
        case FormulaNode::Range:
            return FormulaValue::error(FormulaError::Value); // a range outside a function
        case FormulaNode::Neg: {
            // Errors pass through unchanged; a text that reads as a number is negated, so -"3"
            // gives -3.
            const FormulaValue v = eval(ast, n.args[0]);
            if (v.isError())
                return v;
            double d;
            if (!toNumber(v, d))
                return FormulaValue::error(FormulaError::Value);
            return FormulaValue::number(-d);
        }
        case FormulaNode::Binary:
            return binary(ast, n);
        case FormulaNode::Func:
            return func(ast, n);
        }
        return FormulaValue();
    }

private:
    FormulaValue cellAt(int c, int r) {
        const Cell *cell = sheet_.cell(c, r);
        if (!cell || cell->kind != Cell::Formula)
            return storedValue(cell);
        // This is the same row-major index that computeFormula uses to address sheet.cells().
        const int idx = r * sheet_.cols() + c;
        auto it = sheet_.formulaCache.find(idx);
        // An entry with a tree but an older generation is stale and is treated like no entry.
        if (it != sheet_.formulaCache.end() && it->second.ast && it->second.generation == book_.generation())
            return it->second.value;
        missing.push_back(idx);
        return FormulaValue();
    }

    // Booleans and empty values count as numbers, and blank text counts as 0. Other text must read
    // wholly as a number after trimming, so "12 " gives 12 and "abc" fails. Non-finite results are
    // rejected, and errors never convert.
    static bool toNumber(const FormulaValue &v, double &out) {
        switch (v.type) {
        case FormulaValue::Number:
        case FormulaValue::Bool:
            out = v.num;
            return true;
        case FormulaValue::Empty:
            out = 0;
            return true;
        case FormulaValue::Text: {
            const QString t = v.str.trimmed();
            if (t.isEmpty()) {
                out = 0;
                return true;
            }
            bool ok = false;
            out = t.toDouble(&ok);
            return ok && std::isfinite(out);
        }
        case FormulaValue::Error:
            break;
        }
        return false;
    }

    // TRUE and FALSE as text, in any case, are truth values. Anything else goes through toNumber
    // and is true when not 0, so an empty value is false and "abc" fails.
    static bool toTruth(const FormulaValue &v, bool &out) {
        if (v.type == FormulaValue::Text) {
            // On a match, the comma expression stores the truth value in out and then returns
            // true.
            if (v.str.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                return out = true, true;
            if (v.str.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                return out = false, true;
        }
        double d;
        if (!toNumber(v, d))
            return false;
        out = d != 0;
        return true;
    }

    // Overflow and undefined results, such as a negative base raised to a fractional power, become
    // the number error instead of an infinity or NaN.
    static FormulaValue numeric(double v) {
        return std::isfinite(v) ? FormulaValue::number(v) : FormulaValue::error(FormulaError::Num);
    }

    FormulaValue binary(const FormulaAst &ast, const FormulaNode &n) {
        // Both sides are evaluated before either error is returned, so missing cells are collected
        // from both; the left error wins.
        const FormulaValue a = eval(ast, n.args[0]);
        const FormulaValue b = eval(ast, n.args[1]);
        if (a.isError())
            return a;
        if (b.isError())
            return b;
        // Concatenation joins any two non-error values through display(), so numbers and booleans
        // join as their shown text.
        if (n.op == FormulaNode::Concat)
            return FormulaValue::text(a.display() + b.display());
        // Depends on the comparison operators coming last in FormulaNode::Op, from Eq on.
        if (n.op >= FormulaNode::Eq)
            return compare(n.op, a, b);
        double x, y;
        if (!toNumber(a, x) || !toNumber(b, y))
            return FormulaValue::error(FormulaError::Value);
        switch (n.op) {
        case FormulaNode::Add:
            return numeric(x + y);
        case FormulaNode::Sub:
            return numeric(x - y);
        case FormulaNode::Mul:
            return numeric(x * y);
        case FormulaNode::Div:
            // Division by zero is checked before dividing, and an empty divisor counts as 0.
            return y == 0 ? FormulaValue::error(FormulaError::Div0) : numeric(x / y);
        case FormulaNode::Pow:
            return numeric(std::pow(x, y));
        }
        return FormulaValue::error(FormulaError::Value);
    }

    // Compares as numbers unless a side is text that does not read as a number; then the shown
    // texts are compared ignoring case. So "10" > 9 is TRUE numerically, "abc" = "ABC" is TRUE as
    // text, and an empty cell equals 0.
    static FormulaValue compare(int op, const FormulaValue &a, const FormulaValue &b) {
        double x = 0, y = 0;
        int cmp;
        const bool an = toNumber(a, x), bn = toNumber(b, y);
        const bool textual = (a.type == FormulaValue::Text && !an) || (b.type == FormulaValue::Text && !bn);
        if (!textual) {
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            cmp = QString::compare(a.display(), b.display(), Qt::CaseInsensitive);
            cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
        }
        bool r = false;
        switch (op) {
        case FormulaNode::Eq: r = cmp == 0; break;
        case FormulaNode::Ne: r = cmp != 0; break;
        case FormulaNode::Lt: r = cmp < 0; break;
        case FormulaNode::Gt: r = cmp > 0; break;
        case FormulaNode::Le: r = cmp <= 0; break;
        case FormulaNode::Ge: r = cmp >= 0; break;
        }
        return FormulaValue::boolean(r);
    }

    // Visits the values an argument stands for: every cell of a reference or
    // range (fromCells true), or the one value of an expression.
    template <typename F>
    void each(const FormulaAst &ast, int arg, F &&f) {
        const FormulaNode &n = ast.nodes[size_t(arg)];
        if (n.kind == FormulaNode::Ref || n.kind == FormulaNode::Range) {
            // Only the upper corner is clipped to the sheet's bounds, so a range reaching past the
            // last row or column visits just the cells that exist.
            const int c2 = std::min(n.c2, sheet_.cols() - 1), r2 = std::min(n.r2, sheet_.rows() - 1);
            for (int r = n.r1; r <= r2; ++r)
                for (int c = n.c1; c <= c2; ++c)
                    f(cellAt(c, r), true);
        } else {
            // Any other expression, including one built from references, counts as a typed value.
            f(eval(ast, arg), false);
        }
    }

    FormulaValue func(const FormulaAst &ast, const FormulaNode &n) {
        switch (n.op) {
        case FormulaNode::Sum:
        case FormulaNode::Average:
        case FormulaNode::Max:
        case FormulaNode::Min:
        case FormulaNode::Count:
            return aggregate(ast, n);
        case FormulaNode::Round: {
            const FormulaValue v = eval(ast, n.args[0]);
            if (v.isError())
                return v;
            double x, d = 0;
            if (!toNumber(v, x))
                return FormulaValue::error(FormulaError::Value);
            if (n.args.size() > 1) {
                const FormulaValue dv = eval(ast, n.args[1]);
                if (dv.isError())
                    return dv;
                if (!toNumber(dv, d))
                    return FormulaValue::error(FormulaError::Value);
            }
            // Digits are truncated and limited to -15..15. ROUND(2.675, 2) scales to about
            // 267.49999999999997; the nudge of |scaled| * 1e-12 lifts it past 267.5, which rounds
            // away from zero to 268 and gives 2.68. With -2 digits, 1234 scales to 12.34 and gives
            // 1200.
            const int digits = int(std::clamp(std::trunc(d), -15.0, 15.0));
            const double p = std::pow(10.0, digits);
            const double scaled = x * p;
            // Half away from zero, forgiving the binary representation of decimals.
            const double rounded = std::round(scaled + std::copysign(std::abs(scaled) * 1e-12, scaled));
            return numeric(rounded / p);
        }
        case FormulaNode::Abs: {
            const FormulaValue v = eval(ast, n.args[0]);
            if (v.isError())
                return v;
            double x;
            if (!toNumber(v, x))
                return FormulaValue::error(FormulaError::Value);
            return numeric(std::abs(x));
        }
        case FormulaNode::If: {
            const FormulaValue c = eval(ast, n.args[0]);
            if (c.isError())
                return c;
            bool t;
            if (!toTruth(c, t))
                return FormulaValue::error(FormulaError::Value);
            // Only the chosen branch is evaluated, so cells in the other branch are never read or
            // reported missing. Without a third argument, a false condition yields FALSE.
            if (t)
                return eval(ast, n.args[1]);
            return n.args.size() > 2 ? eval(ast, n.args[2]) : FormulaValue::boolean(false);
        }
        case FormulaNode::And:
        case FormulaNode::Or: {
            // Every argument is visited without short-circuiting, and after the first error no
            // further value counts. Empty and text cells in references are skipped, but a typed
            // text must read as TRUE, FALSE or a number. If nothing is counted, the result is the
            // value error.
            const bool isAnd = n.op == FormulaNode::And;
            bool result = isAnd, any = false;
            FormulaValue err;
            for (int a : n.args)
                each(ast, a, [&](const FormulaValue &v, bool fromCells) {
                    if (err.isError())
                        return;
                    if (v.isError()) {
                        err = v;
                        return;
                    }
                    if (fromCells && (v.type == FormulaValue::Empty || v.type == FormulaValue::Text))
                        return;
                    bool t;
                    if (!toTruth(v, t)) {
                        err = FormulaValue::error(FormulaError::Value);
                        return;
                    }
                    any = true;
                    result = isAnd ? (result && t) : (result || t);
                });
            if (err.isError())
                return err;
            return any ? FormulaValue::boolean(result) : FormulaValue::error(FormulaError::Value);
        }
        }
        return FormulaValue::error(FormulaError::Name);
    }

    FormulaValue aggregate(const FormulaAst &ast, const FormulaNode &n) {
        double sum = 0, best = 0;
        int count = 0;
        FormulaValue err;
        // COUNT ignores errors and text that is not a number; the other functions return the first
        // error they meet.
        const bool countOnly = n.op == FormulaNode::Count;
        for (int a : n.args)
            each(ast, a, [&](const FormulaValue &v, bool fromCells) {
                if (err.isError())
                    return;
                if (v.isError()) {
                    if (!countOnly)
                        err = v;
                    return;
                }
                // Empty values are always skipped. A boolean counts only when typed, so SUM(TRUE,
                // 2) is 3, while a TRUE cell in a summed range adds nothing. Text that reads as a
                // number counts in both cases.
                if (v.type == FormulaValue::Empty || (fromCells && v.type == FormulaValue::Bool))
                    return;
                double x;
                if (!toNumber(v, x)) {
                    // Unreadable text inside a referenced range is ignored, but as a typed
                    // argument it is the value error, except for COUNT.
                    if (!fromCells && !countOnly)
                        err = FormulaValue::error(FormulaError::Value);
                    return;
                }
                // The first counted value seeds best, so MAX and MIN are correct for all-negative
                // inputs.
                if (count == 0 || (n.op == FormulaNode::Max && x > best) || (n.op == FormulaNode::Min && x < best))
                    best = x;
                sum += x;
                ++count;
            });
        if (err.isError())
            return err;
        switch (n.op) {
        case FormulaNode::Sum:
            return numeric(sum);
        case FormulaNode::Average:
            return count ? numeric(sum / count) : FormulaValue::error(FormulaError::Div0);
        case FormulaNode::Count:
            return FormulaValue::number(count);
        default:
            // MAX and MIN over no counted values give 0, where AVERAGE gives the division error.
            return numeric(count ? best : 0);
        }
    }

    const Workbook &book_;
    const Sheet &sheet_;
};

// Computes the formula cell at offset idx and everything it needs first.
FormulaValue computeFormula(const Workbook &book, const Sheet &sheet, int idx) {
    const quint64 gen = book.generation();
    auto &cache = sheet.formulaCache;
    // An explicit stack replaces recursion over dependencies, so long chains of formula cells do
    // not deepen the call stack.
    std::vector<int> stack{idx};
    std::unordered_set<int> waiting; // cells on the stack that wait for what lies above them
    while (!stack.empty()) {
        const int top = stack.back();
        FormulaCache &entry = cache[top];
        const Cell &cell = sheet.cells()[size_t(top)];
        // Cells that do not hold a formula are dropped from the stack without evaluation.
        if (cell.kind != Cell::Formula) {
            stack.pop_back();
            continue;
        }
        // The tree is parsed once and then kept. A freshly parsed cell is always evaluated, while
        // an already parsed one is skipped when its value is current, as happens for a cell pushed
        // twice.
        if (!entry.ast)
            entry.ast = FormulaAst::parse(cell.text);
        else if (entry.generation == gen) {
            stack.pop_back();
            continue;
        }
        Evaluator ev(book, sheet);
        const FormulaValue v = ev.eval(*entry.ast, entry.ast->root);
        // A missing cell that is the cell itself, or one still waiting below it on the stack,
        // closes a loop. For A1 = B1 and B1 = A1, A1 waits for B1; B1 misses A1 and gets the cycle
        // error; A1 then evaluates again and picks up that error from B1's cache.
        bool cycle = false;
        for (int m : ev.missing)
            if (m == top || waiting.count(m))
                cycle = true;
        if (ev.missing.empty() || cycle) {
            entry.value = cycle ? FormulaValue::error(FormulaError::Cycle) : v;
            entry.generation = gen;
            waiting.erase(top);
            stack.pop_back();
            continue;
        }
        // Missing cells are pushed in reverse so the first one met is computed first. This cell
        // stays on the stack beneath them and is evaluated again once they are done.
        waiting.insert(top);
        for (auto it = ev.missing.rbegin(); it != ev.missing.rend(); ++it)
            stack.push_back(*it);
    }
    return cache[idx].value;
}

} // namespace

namespace FormulaEngine {

// A missing sheet or cell, or one without a formula, gives its stored value without touching the
// cache.
FormulaValue cellValue(const Workbook &book, int sheet, int c, int r) {
    const Sheet *sh = book.sheet(sheet);
    const Cell *cell = sh ? sh->cell(c, r) : nullptr;
    if (!cell || cell->kind != Cell::Formula)
        return storedValue(cell);
    return computeFormula(book, *sh, r * sh->cols() + c);
}

// Fills the cache for every formula cell of the sheet; cells already computed earlier in the same
// generation return at once.
void calculateSheet(const Workbook &book, int sheet) {
    const Sheet *sh = book.sheet(sheet);
    if (!sh)
        return;
    const auto &cells = sh->cells();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].kind == Cell::Formula)
            computeFormula(book, *sh, int(i));
}

} // namespace FormulaEngine

