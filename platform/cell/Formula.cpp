/*
 * Turns formula text into a flat tree and rewrites the references inside formula text. tokenize
 * splits the text after the leading "=" into tokens that remember their character span. Parser
 * walks those tokens by recursive descent and appends each node to FormulaAst::nodes, so children
 * always get smaller indexes than their parents. FormulaAst::parse turns any SyntaxError into a
 * one-node error tree. shift and offset reuse the same tokens but never parse: they copy the text
 * between reference tokens unchanged and splice in rewritten reference text, so spacing, strings
 * and unparsable parts survive.
 */
#include "Formula.h"

#include "CellLabel.h"
#include "CellRange.h"

#include <cmath>

namespace {

// One lexical unit. start and end are offsets into the body without its leading "=", which lets
// shift and offset splice replacement text in place. num is used only by Num, str by Str, ErrLit,
// Ident and Op, and col, row and the abs flags only by Ref.
struct Token {
    enum Type { End, Num, Str, Ref, Ident, LParen, RParen, Comma, Colon, Op, ErrLit, Bad };
    Type type = End;
    int start = 0, end = 0; // span in the text
    double num = 0;
    QString str;
    int col = 0, row = 0;
    bool absCol = false, absRow = false;
};

// ASCII letters only, so accented letters and other scripts fall through to Bad tokens.
bool isLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Splits a formula body into tokens; never fails, unknown characters become Bad.
std::vector<Token> tokenize(const QString &s) {
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar ch = s[i];
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.start = i;
        if (isDigit(ch) || (ch == u'.' && i + 1 < n && isDigit(s[i + 1]))) {
            int j = i;
            while (j < n && (isDigit(s[j]) || s[j] == u'.'))
                ++j;
            // The exponent is consumed only when at least one digit follows its optional sign. In
            // "2e" or "2e+" the number ends before the "e", which then starts a name.
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && isDigit(s[k])) {
                    while (k < n && isDigit(s[k]))
                        ++k;
                    j = k;
                }
            }
            bool ok = false;
            t.num = s.mid(i, j - i).toDouble(&ok);
            t.type = ok ? Token::Num : Token::Bad;
            i = j;
        } else if (ch == u'"') {
            // Two quotes in a row stand for one quote in the text; an unclosed string becomes Bad
            // and swallows the rest of the body.
            QString text;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == u'"') {
                    if (j + 1 < n && s[j + 1] == u'"') {
                        text += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += s[j++];
            }
            t.type = closed ? Token::Str : Token::Bad;
            t.str = text;
            i = j;
        } else if (ch == u'#') {
            // Error literals are matched case-insensitively against the known error texts and
            // stored in their canonical spelling; a "#" that matches none becomes a one-character
            // Bad token.
            static const QString errs[] = {FormulaError::Ref, FormulaError::Div0, FormulaError::Value,
                                           FormulaError::Name, FormulaError::Num};
            t.type = Token::Bad;
            for (const QString &e : errs) {
                if (s.mid(i, e.size()).compare(e, Qt::CaseInsensitive) == 0) {
                    t.type = Token::ErrLit;
                    t.str = e;
                    i += int(e.size());
                    break;
                }
            }
            if (t.type == Token::Bad)
                ++i;
        } else if (ch == u'$' || isLetter(ch)) {
            // A cell reference when the run has the form $?letters$?digits and
            // no "(" follows; otherwise a name.
            int j = i;
            bool absC = false, absR = false;
            if (s[j] == u'$') {
                absC = true;
                ++j;
            }
            const int l0 = j;
            while (j < n && isLetter(s[j]))
                ++j;
            const int letters = j - l0;
            if (j < n && s[j] == u'$') {
                absR = true;
                ++j;
            }
            const int d0 = j;
            while (j < n && isDigit(s[j]))
                ++j;
            const int digits = j - d0;
            // The look-ahead skips spaces, so "A1 (" still counts as a call and is read as a name.
            int k = j;
            while (k < n && s[k].isSpace())
                ++k;
            const bool call = k < n && s[k] == u'(';
            // A letter, "_" or "." right after the digits, as in "A1B" or "A1.X", means the run is
            // part of a longer name, not a reference.
            const bool nameChar = j < n && (isLetter(s[j]) || s[j] == u'_' || s[j] == u'.');
            int col = 0, row = 0;
            // parseCell has the last word, so a run of the right shape that it rejects is read as
            // a name or, with a leading "$", as Bad.
            if (letters > 0 && digits > 0 && !call && !nameChar &&
                CellLabel::parseCell(s.mid(l0, letters) + s.mid(d0, digits), col, row)) {
                t.type = Token::Ref;
                t.col = col;
                t.row = row;
                t.absCol = absC;
                t.absRow = absR;
                i = j;
            } else if (!absC && letters > 0) {
                j = i;
                while (j < n && (isLetter(s[j]) || isDigit(s[j]) || s[j] == u'_' || s[j] == u'.'))
                    ++j;
                t.type = Token::Ident;
                t.str = s.mid(i, j - i).toUpper();
                i = j;
            } else {
                t.type = Token::Bad;
                // Advances by at least one character, as for a lone "$"; "$5" becomes a single Bad
                // token covering both characters.
                i = std::max(j, i + 1);
            }
        } else if (ch == u'(') {
            t.type = Token::LParen;
            ++i;
        } else if (ch == u')') {
            t.type = Token::RParen;
            ++i;
        } else if (ch == u',' || ch == u';') {
            t.type = Token::Comma;
            ++i;
        } else if (ch == u':') {
            t.type = Token::Colon;
            ++i;
        } else if (QStringLiteral("+-*/^&=").contains(ch)) {
            t.type = Token::Op;
            t.str = QString(ch);
            ++i;
        } else if (ch == u'<' || ch == u'>') {
            t.type = Token::Op;
            // "<=", ">=" and "<>" stay one Op token, so the parser compares whole operator strings
            // and the order of its isOp tests does not matter.
            if (i + 1 < n && (s[i + 1] == u'=' || (ch == u'<' && s[i + 1] == u'>'))) {
                t.str = s.mid(i, 2);
                i += 2;
            } else {
                t.str = QString(ch);
                ++i;
            }
        } else {
            t.type = Token::Bad;
            ++i;
        }
        t.end = i;
        out.push_back(t);
    }
    // The trailing End token sits at the end of the body. Because take never moves past it, peek
    // and take can always index the vector.
    Token e;
    e.start = e.end = n;
    out.push_back(e);
    return out;
}

// Thrown anywhere in parsing; text is the error text that the failed formula evaluates to.
struct SyntaxError {
    QString text;
};

// Recursive descent, lowest precedence first: comparison, "&", "+" and "-", "*" and "/", "^",
// prefix signs, then primary items. Every binary level loops, so operators associate to the left:
// "1-2-3" is (1-2)-3 and "2^3^2" is 64. Because "^" sits above the prefix signs, "-2^2" is (-2)^2,
// which is 4.
class Parser {
public:
    Parser(const std::vector<Token> &toks, FormulaAst &ast) : t_(toks), ast_(ast) {}

    // The whole token list must be used up; trailing input such as "1 2" or an extra ")" is a
    // syntax error.
    int parseAll() {
        const int root = comparison();
        if (peek().type != Token::End)
            throw SyntaxError{FormulaError::Syntax};
        return root;
    }

private:
    const Token &peek() const { return t_[pos_]; }
    // Stays on the last token, End, once it is reached, so a parser that keeps asking for input
    // gets End and fails on it instead of running off the vector.
    const Token &take() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
    bool isOp(const char *op) const { return peek().type == Token::Op && peek().str == QLatin1String(op); }

    // Appends a node and returns its index; indexes are what args and root hold.
    int add(FormulaNode n) {
        ast_.nodes.push_back(std::move(n));
        return int(ast_.nodes.size()) - 1;
    }
    int binary(int op, int a, int b) {
        FormulaNode n;
        n.kind = FormulaNode::Binary;
        n.op = op;
        n.args = {a, b};
        return add(std::move(n));
    }

    // Only comparison and unary take a Depth, so each parenthesis, function argument and prefix
    // sign adds one level. A chain like "1+1+1" adds none because it is parsed in a loop.
    struct Depth {
        explicit Depth(int &d) : d_(d) {
            if (++d_ > Formula::MaxDepth)
                throw SyntaxError{FormulaError::Syntax};
        }
        ~Depth() { --d_; }
        int &d_;
    };

    // Comparisons chain to the left, so "1<2<3" compares the result of "1<2" with 3.
    int comparison() {
        Depth g(depth_);
        int a = concat();
        for (;;) {
            int op = -1;
            if (isOp("=")) op = FormulaNode::Eq;
            else if (isOp("<>")) op = FormulaNode::Ne;
            else if (isOp("<")) op = FormulaNode::Lt;
            else if (isOp(">")) op = FormulaNode::Gt;
            else if (isOp("<=")) op = FormulaNode::Le;
            else if (isOp(">=")) op = FormulaNode::Ge;
            if (op < 0)
                return a;
            take();
            a = binary(op, a, concat());
        }
    }
    int concat() {
        int a = additive();
        while (isOp("&")) {
            take();
            a = binary(FormulaNode::Concat, a, additive());
        }
        return a;
    }
    int additive() {
        int a = term();
        for (;;) {
            if (isOp("+")) {
                take();
                a = binary(FormulaNode::Add, a, term());
            } else if (isOp("-")) {
                take();
                a = binary(FormulaNode::Sub, a, term());
            } else {
                return a;
            }
        }
    }
    int term() {
        int a = power();
        for (;;) {
            if (isOp("*")) {
                take();
                a = binary(FormulaNode::Mul, a, power());
            } else if (isOp("/")) {
                take();
                a = binary(FormulaNode::Div, a, power());
            } else {
                return a;
            }
        }
    }
    int power() {
        int a = unary();
        while (isOp("^")) {
            take();
            a = binary(FormulaNode::Pow, a, unary());
        }
        return a;
    }
    // Signs nest through recursion, each under the depth limit; a "+" sign produces no node.
    int unary() {
        Depth g(depth_);
        if (isOp("-")) {
            take();
            FormulaNode n;
            n.kind = FormulaNode::Neg;
            n.args = {unary()};
            return add(std::move(n));
        }
        if (isOp("+")) {
            take();
            return unary();
        }
        return primary();
    }
    int primary() {
        const Token &t = take();
        FormulaNode n;
        switch (t.type) {
        case Token::Num:
            n.kind = FormulaNode::Num;
            n.num = t.num;
            return add(std::move(n));
        case Token::Str:
            n.kind = FormulaNode::Str;
            n.str = t.str;
            return add(std::move(n));
        case Token::ErrLit:
            n.kind = FormulaNode::Err;
            n.str = t.str;
            return add(std::move(n));
        case Token::Ref:
            n.kind = FormulaNode::Ref;
            n.c1 = n.c2 = t.col;
            n.r1 = n.r2 = t.row;
            // A reference followed by ":" must be followed by another reference. The corners are
            // normalized so c1 <= c2 and r1 <= r2, making "B3:A1" the same range as "A1:B3".
            if (peek().type == Token::Colon) {
                take();
                const Token &e = take();
                if (e.type != Token::Ref)
                    throw SyntaxError{FormulaError::Syntax};
                n.kind = FormulaNode::Range;
                n.c1 = std::min(t.col, e.col);
                n.c2 = std::max(t.col, e.col);
                n.r1 = std::min(t.row, e.row);
                n.r2 = std::max(t.row, e.row);
            }
            return add(std::move(n));
        // Parentheses build no node of their own; the inner expression's index is returned
        // directly.
        case Token::LParen: {
            const int inner = comparison();
            if (take().type != Token::RParen)
                throw SyntaxError{FormulaError::Syntax};
            return inner;
        }
        case Token::Ident:
            return name(t);
        default:
            throw SyntaxError{FormulaError::Syntax};
        }
    }
    // A name without "(" can only be TRUE or FALSE; any other bare name is a name error.
    int name(const Token &t) {
        FormulaNode n;
        if (peek().type != Token::LParen) {
            if (t.str == QLatin1String("TRUE") || t.str == QLatin1String("FALSE")) {
                n.kind = FormulaNode::Bool;
                n.num = t.str == QLatin1String("TRUE") ? 1 : 0;
                return add(std::move(n));
            }
            throw SyntaxError{FormulaError::Name};
        }
        take();
        // Each entry holds the accepted argument counts, which are checked after the arguments are
        // parsed.
        static const struct { const char *name; int fn, minArgs, maxArgs; } fns[] = {
            {"SUM", FormulaNode::Sum, 1, 255},     {"AVERAGE", FormulaNode::Average, 1, 255},
            {"MAX", FormulaNode::Max, 1, 255},     {"MIN", FormulaNode::Min, 1, 255},
            {"COUNT", FormulaNode::Count, 1, 255}, {"ROUND", FormulaNode::Round, 1, 2},
            {"ABS", FormulaNode::Abs, 1, 1},       {"IF", FormulaNode::If, 2, 3},
            {"AND", FormulaNode::And, 1, 255},     {"OR", FormulaNode::Or, 1, 255},
        };
        int fi = -1;
        for (int i = 0; i < int(std::size(fns)); ++i)
            if (t.str == QLatin1String(fns[i].name))
                fi = i;
        n.kind = FormulaNode::Func;
        // An empty list is parsed so that "F()" reaches the count check below, which rejects it
        // because every function needs at least one argument.
        if (peek().type != Token::RParen) {
            for (;;) {
                n.args.push_back(comparison());
                if (peek().type == Token::Comma) {
                    take();
                    continue;
                }
                break;
            }
        }
        // Errors inside the arguments and a missing ")" are reported before the name is looked up,
        // so a malformed call gives a syntax error even when its name is unknown.
        if (take().type != Token::RParen)
            throw SyntaxError{FormulaError::Syntax};
        if (fi < 0)
            throw SyntaxError{FormulaError::Name};
        if (int(n.args.size()) < fns[fi].minArgs || int(n.args.size()) > fns[fi].maxArgs)
            throw SyntaxError{FormulaError::Syntax};
        n.op = fns[fi].fn;
        return add(std::move(n));
    }

    const std::vector<Token> &t_;
    FormulaAst &ast_;
    size_t pos_ = 0;
    int depth_ = 0;
};

// Strips one leading "=", so token offsets refer to the text after it.
QString body(const QString &formula) {
    return formula.startsWith(u'=') ? formula.mid(1) : formula;
}

// Moves one coordinate of a single reference; -1 when it was deleted.
int shiftOne(int v, int index, int delta) {
    if (delta > 0)
        return v >= index ? v + delta : v;
    const int d1 = index, d2 = index - delta - 1;
    if (v < d1)
        return v;
    if (v > d2)
        return v + delta;
    return -1;
}

// Rebuilds a reference in written form, keeping its "$" markers.
QString refText(const Token &t, int col, int row) {
    return (t.absCol ? QStringLiteral("$") : QString()) + CellLabel::columnName(col) +
           (t.absRow ? QStringLiteral("$") : QString()) + QString::number(row);
}

// Unlike offset, "$" markers do not pin a reference here: inserting or deleting rows moves
// absolute and relative references alike.
QString shift(const QString &formula, int index, int delta, bool rows) {
    if (delta == 0 || !Formula::isFormulaText(formula))
        return formula;
    const QString b = body(formula);
    const std::vector<Token> toks = tokenize(b);
    QString out = QStringLiteral("=");
    int copied = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token &t = toks[i];
        if (t.type != Token::Ref)
            continue;
        // A reference, a colon and a reference in a row are shifted together as a range and
        // consumed as one unit.
        const bool range = i + 2 < toks.size() && toks[i + 1].type == Token::Colon &&
                           toks[i + 2].type == Token::Ref;
        QString repl;
        int spanEnd = t.end;
        if (range) {
            const Token &e = toks[i + 2];
            int c1 = t.col, r1 = t.row, c2 = e.col, r2 = e.row;
            // Keep the written order of the two corners.
            int &lo = rows ? (r1 <= r2 ? r1 : r2) : (c1 <= c2 ? c1 : c2);
            // Both branches of each conditional are int lvalues, so lo and hi are the variables
            // among c1..r2 themselves, not copies. refText below reads those variables after
            // shiftSpan has been given them.
            int &hi = rows ? (r1 <= r2 ? r2 : r1) : (c1 <= c2 ? c2 : c1);
            if (shiftSpan(lo, hi, index, delta))
                repl = refText(t, c1, r1) + QStringLiteral(":") + refText(e, c2, r2);
            else
                repl = FormulaError::Ref;
            spanEnd = e.end;
            i += 2;
        } else {
            // A lone reference moves only its coordinate on the shifting axis; a deleted one is
            // replaced by the reference error text.
            const int v = shiftOne(rows ? t.row : t.col, index, delta);
            repl = v < 0 ? FormulaError::Ref
                         : refText(t, rows ? t.col : v, rows ? v : t.row);
        }
        // Text between references is copied verbatim, including spaces and strings.
        out += b.mid(copied, t.start - copied);
        out += repl;
        copied = spanEnd;
    }
    out += b.mid(copied);
    return out;
}

} // namespace

// Every call builds a fresh tree; the length limit is checked on the full text, leading "="
// included.
std::shared_ptr<const FormulaAst> FormulaAst::parse(const QString &formula) {
    auto ast = std::make_shared<FormulaAst>();
    try {
        if (formula.size() > Formula::MaxLength)
            throw SyntaxError{FormulaError::Syntax};
        const std::vector<Token> toks = tokenize(body(formula));
        Parser p(toks, *ast);
        ast->root = p.parseAll();
    } catch (const SyntaxError &e) {
        // A failure can come after nodes were already appended, so the partial tree is dropped and
        // replaced by one Err node at index 0 that carries the error text.
        ast->nodes.clear();
        FormulaNode n;
        n.kind = FormulaNode::Err;
        n.str = e.text;
        ast->nodes.push_back(n);
        ast->root = 0;
    }
    return ast;
}

namespace Formula {

// A lone "=" has size 1 and is not a formula.
bool isFormulaText(const QString &text) { return text.size() > 1 && text.front() == u'='; }

// Offset by dc 1 and dr 2, "=A1+$B$2" becomes "=B3+$B$2" and "$A1" becomes "$A3". Each reference,
// including each corner of a range, is moved and checked on its own. One that leaves the sheet
// bounds becomes the reference error text.
QString offset(const QString &formula, int dc, int dr) {
    if ((dc == 0 && dr == 0) || !isFormulaText(formula))
        return formula;
    const QString b = body(formula);
    const std::vector<Token> toks = tokenize(b);
    QString out = QStringLiteral("=");
    int copied = 0;
    for (const Token &t : toks) {
        if (t.type != Token::Ref)
            continue;
        const int c = t.absCol ? t.col : t.col + dc;
        const int r = t.absRow ? t.row : t.row + dr;
        out += b.mid(copied, t.start - copied);
        out += c < 1 || r < 1 || c > CellLabel::MaxCol || r > CellLabel::MaxRow ? FormulaError::Ref : refText(t, c, r);
        copied = t.end;
    }
    out += b.mid(copied);
    return out;
}

QString shiftRows(const QString &formula, int index, int delta) { return shift(formula, index, delta, true); }
QString shiftCols(const QString &formula, int index, int delta) { return shift(formula, index, delta, false); }

} // namespace Formula
