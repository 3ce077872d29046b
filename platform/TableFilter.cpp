/*
 * Parses a filter expression such as "Name = 'Ab*' and not (Qty < 5)" against a list of named,
 * typed fields and builds a tree of Nodes. That tree is then either rendered as an SQL condition
 * with positional binds or evaluated against one record's values in memory. Parser reads one token
 * ahead through Advance and descends by precedence: or, then and, then not, then parentheses and
 * single comparisons. Constants are converted to the field's in-memory form while parsing, so both
 * back ends only compare. Both follow SQL's null rules, and Matches counts an unknown result as
 * false, as a WHERE clause does.
 */
#include "TableFilter.h"

#include "EDatabaseError.h"
#include "FieldCodec.h"
#include "KeyText.h"

#include <QDate>
#include <QDateTime>

#include <optional>

// And and Or use left and right, Not uses only left; leaf kinds use field, an index into the field
// list given to Parse, with prefix marking a trailing-star text match and noCase asking for ASCII
// case folding.
struct TableFilter::Node {
    enum Kind { And, Or, Not, Compare, IsNull, IsNotNull };
    enum Op { Eq, Ne, Lt, Gt, Le, Ge };
    Kind kind = Compare;
    Op op = Eq;
    int field = -1;
    TFieldType type = ftUnknown;
    QVariant constant; // in-memory form of the field's type; null for "null"
    bool prefix = false;
    bool noCase = false;
    std::unique_ptr<Node> left, right;
};

namespace {

using Node = TableFilter::Node;

enum class Tok { End, Name, Number, Text, Op, LParen, RParen };

// position is the 0-based offset of the token's first character; error messages report it 1-based.
struct Token {
    Tok kind = Tok::End;
    QString text;
    int position = 0;
};

// Holds a reference to the field list, which must outlive the parser; Parse keeps the parser only
// for the duration of the call.
class Parser {
public:
    Parser(const QString &text, const QList<TableFilter::Field> &fields, TFilterOptions options)
        : text_(text), fields_(fields), options_(options) {
        // Reads the first token, so each parse function starts with token_ at its own first token.
        Advance();
    }

    std::unique_ptr<Node> ParseAll() {
        auto node = ParseOr();
        // Text left over after a whole expression is an error: "a = 1 b" fails at "b".
        if (token_.kind != Tok::End)
            Fail(QStringLiteral("unexpected '%1'").arg(token_.text));
        return node;
    }

private:
    [[noreturn]] void Fail(const QString &what) const {
        throw EDatabaseError(QStringLiteral("Invalid filter \"%1\": %2 at position %3")
                                 .arg(text_, what).arg(token_.position + 1));
    }

    // Keywords match only Name tokens, in any letter case ("AND", "and").
    bool IsWord(const char *word) const {
        return token_.kind == Tok::Name && token_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void Advance() {
        // Skips whitespace from pos_, reads one token and leaves pos_ just past it.
        int i = pos_;
        while (i < text_.size() && text_.at(i).isSpace())
            ++i;
        token_ = Token();
        token_.position = i;
        if (i >= text_.size()) {
            pos_ = i;
            return;
        }
        const QChar c = text_.at(i);
        if (c == u'(' || c == u')') {
            token_.kind = c == u'(' ? Tok::LParen : Tok::RParen;
            token_.text = c;
            pos_ = i + 1;
        } else if (c == u'\'' || c == u'"') {
            QString value;
            int j = i + 1;
            for (;;) {
                if (j >= text_.size()) {
                    // An unterminated text is reported at its opening quote.
                    token_.position = i;
                    Fail(QStringLiteral("unterminated text"));
                }
                if (text_.at(j) == c) {
                    // A doubled quote stands for one ('O''Brien' gives O'Brien); either quote
                    // character opens a text, and only the same character closes it.
                    if (j + 1 < text_.size() && text_.at(j + 1) == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += text_.at(j++);
            }
            token_.kind = Tok::Text;
            token_.text = value;
            pos_ = j + 1;
        } else if (c == u'[') {
            // A bracketed name is taken literally up to the next "]", so "[and]" names a field
            // called and. The early return skips the reset at the end and leaves quotedName_ set,
            // which keeps the keyword checks from reading it as and, or or not.
            const int close = text_.indexOf(u']', i + 1);
            if (close < 0)
                Fail(QStringLiteral("unterminated field name"));
            token_.kind = Tok::Name;
            token_.text = text_.mid(i + 1, close - i - 1);
            quotedName_ = true;
            pos_ = close + 1;
            return;
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            // The only two-character operators are <=, <>, >= and !=; a lone "!" is rejected, and
            // "=<" lexes as "=" followed by "<".
            QString op = c;
            if (i + 1 < text_.size()) {
                const QChar n = text_.at(i + 1);
                if ((c == u'<' && (n == u'=' || n == u'>')) || (c == u'>' && n == u'=') || (c == u'!' && n == u'='))
                    op += n;
            }
            if (op == u"!")
                Fail(QStringLiteral("unexpected '!'"));
            token_.kind = Tok::Op;
            token_.text = op;
            pos_ = i + int(op.size());
        } else if (c.isDigit() || ((c == u'.' || c == u'-' || c == u'+') && i + 1 < text_.size() &&
                                   (text_.at(i + 1).isDigit() || text_.at(i + 1) == u'.'))) {
            // A sign or dot starts a number only when a digit or dot follows ("-5", ".5", "+.5");
            // digits and dots are taken freely, so "1.2.3" becomes one token and is left for type
            // conversion to judge.
            int j = i + 1;
            // An exponent's "e" and its sign are taken together only when a digit follows: "1e-5"
            // is one token, and "1e" stops before the "e".
            while (j < text_.size()) {
                const QChar d = text_.at(j);
                if (d.isDigit() || d == u'.')
                    ++j;
                else if ((d == u'e' || d == u'E') && j + 1 < text_.size() &&
                         (text_.at(j + 1).isDigit() ||
                          ((text_.at(j + 1) == u'-' || text_.at(j + 1) == u'+') && j + 2 < text_.size() &&
                           text_.at(j + 2).isDigit())))
                    j += 2;
                else
                    break;
            }
            token_.kind = Tok::Number;
            token_.text = text_.mid(i, j - i);
            pos_ = j;
        } else if (c.isLetter() || c == u'_') {
            // A name runs over letters, digits and underscores.
            int j = i + 1;
            while (j < text_.size() && (text_.at(j).isLetterOrNumber() || text_.at(j) == u'_'))
                ++j;
            token_.kind = Tok::Name;
            token_.text = text_.mid(i, j - i);
            pos_ = j;
        } else {
            Fail(QStringLiteral("unexpected '%1'").arg(c));
        }
        // Every token except a bracketed name clears quotedName_.
        quotedName_ = false;
    }

    std::unique_ptr<Node> Join(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Node> ParseOr() {
        auto node = ParseAnd();
        // Left-associative: "a=1 or b=2 or c=3" builds Or(Or(a, b), c).
        while (IsWord("or") && !quotedName_) {
            Advance();
            node = Join(Node::Or, std::move(node), ParseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> ParseAnd() {
        auto node = ParseNot();
        while (IsWord("and") && !quotedName_) {
            Advance();
            node = Join(Node::And, std::move(node), ParseNot());
        }
        return node;
    }

    std::unique_ptr<Node> ParseNot() {
        // Not recurses, so "not not x" nests, and it binds tighter than and: "not a=1 and b=2" is
        // (not a=1) and b=2.
        if (IsWord("not") && !quotedName_) {
            Advance();
            return Join(Node::Not, ParseNot(), nullptr);
        }
        return ParsePrimary();
    }

    std::unique_ptr<Node> ParsePrimary() {
        if (token_.kind == Tok::LParen) {
            Advance();
            auto node = ParseOr();
            if (token_.kind != Tok::RParen)
                Fail(token_.kind == Tok::End ? QStringLiteral("missing ')'")
                                             : QStringLiteral("expected ')' instead of '%1'").arg(token_.text));
            Advance();
            return node;
        }
        return ParseComparison();
    }

    std::unique_ptr<Node> ParseComparison() {
        if (token_.kind != Tok::Name)
            Fail(token_.kind == Tok::End ? QStringLiteral("expected a field name")
                                         : QStringLiteral("expected a field name instead of '%1'").arg(token_.text));
        auto node = std::make_unique<Node>();
        node->field = -1;
        // Field names match in any letter case; with duplicates, the first in list order wins.
        for (int i = 0; i < fields_.size(); ++i) {
            if (fields_.at(i).name.compare(token_.text, Qt::CaseInsensitive) == 0) {
                node->field = i;
                break;
            }
        }
        if (node->field < 0)
            Fail(QStringLiteral("unknown field '%1'").arg(token_.text));
        node->type = fields_.at(node->field).type;
        Advance();

        if (IsWord("is")) {
            Advance();
            bool negated = false;
            if (IsWord("not")) {
                negated = true;
                Advance();
            }
            if (!IsWord("null"))
                Fail(QStringLiteral("expected null after 'is'"));
            Advance();
            node->kind = negated ? Node::IsNotNull : Node::IsNull;
            return node;
        }
        if (token_.kind != Tok::Op)
            Fail(token_.kind == Tok::End ? QStringLiteral("expected an operator")
                                         : QStringLiteral("expected an operator instead of '%1'").arg(token_.text));
        const QString op = token_.text;
        // Only these six strings reach here as operators, so the last branch means ">=".
        node->op = op == u"=" ? Node::Eq
                   : op == u"<>" || op == u"!=" ? Node::Ne
                   : op == u"<" ? Node::Lt
                   : op == u">" ? Node::Gt
                   : op == u"<=" ? Node::Le
                                 : Node::Ge;
        Advance();

        QVariant raw;
        // Numbers and texts are both kept as strings for conversion below; the only bare words
        // accepted as constants are true, false and null.
        switch (token_.kind) {
        case Tok::Number:
            raw = token_.text;
            break;
        case Tok::Text:
            raw = token_.text;
            break;
        case Tok::Name:
            if (IsWord("true"))
                raw = true;
            else if (IsWord("false"))
                raw = false;
            else if (IsWord("null"))
                raw = QVariant();
            else
                Fail(QStringLiteral("expected a constant instead of '%1'").arg(token_.text));
            break;
        default:
            Fail(token_.kind == Tok::End ? QStringLiteral("expected a constant after '%1'").arg(op)
                                         : QStringLiteral("expected a constant instead of '%1'").arg(token_.text));
        }
        // Saved before Advance, so a conversion error points at the constant and not at the token
        // after it.
        const int constantPosition = token_.position;
        const bool wasNullWord = token_.kind == Tok::Name && IsWord("null");
        Advance();

        // "= null" and "<> null" become null tests. Any other operator keeps kind Compare with a
        // null constant, which NodeSql renders as (0) and Evaluate treats as unknown.
        if (wasNullWord) {
            if (node->op == Node::Eq)
                node->kind = Node::IsNull;
            else if (node->op == Node::Ne)
                node->kind = Node::IsNotNull;
            else
                node->constant = QVariant(); // compares false
            return node;
        }
        const bool textField = node->type == ftString || node->type == ftMemo;
        if (textField) {
            // On a text field every constant is used as text, booleans as "True" or "False": Name
            // = 12 compares with "12".
            QString value = raw.typeId() == QMetaType::Bool ? (raw.toBool() ? QStringLiteral("True")
                                                                             : QStringLiteral("False"))
                                                            : raw.toString();
            node->noCase = options_ & foCaseInsensitive;
            // A trailing star means a prefix match only for = and <> and only without
            // foNoPartialCompare: Name = 'Ab*' matches "Abc" and "Ab", while with < the star stays
            // literal.
            if (!(options_ & foNoPartialCompare) && (node->op == Node::Eq || node->op == Node::Ne) &&
                value.endsWith(u'*')) {
                value.chop(1);
                node->prefix = true;
            }
            node->constant = value;
        } else {
            try {
                // A conversion error is raised again with the filter text and the constant's
                // position.
                node->constant = FieldCodec::Coerce(raw, node->type, fields_.at(node->field).name);
            } catch (const EDatabaseError &error) {
                token_.position = constantPosition;
                Fail(error.Message());
            }
            // Only the null word gives a Compare node a null constant; a constant that converts to
            // null is refused here.
            if (node->constant.isNull())
                Fail(QStringLiteral("empty constant for field '%1'").arg(fields_.at(node->field).name));
        }
        return node;
    }

    QString text_;
    const QList<TableFilter::Field> &fields_;
    TFilterOptions options_;
    int pos_ = 0;
    Token token_;
    bool quotedName_ = false;
};

const char *SqlOp(Node::Op op) {
    switch (op) {
    case Node::Eq: return "=";
    case Node::Ne: return "<>";
    case Node::Lt: return "<";
    case Node::Gt: return ">";
    case Node::Le: return "<=";
    case Node::Ge: return ">=";
    }
    return "=";
}

// Builds the SQL text and appends each value to binds in the order its "?" appears; column maps a
// field index to its SQL expression.
QString NodeSql(const Node &node, const std::function<QString(int)> &column, QVariantList &binds) {
    switch (node.kind) {
    case Node::And:
    case Node::Or: {
        // Left before right: the binds must follow the text's order.
        const QString left = NodeSql(*node.left, column, binds);
        const QString right = NodeSql(*node.right, column, binds);
        return u'(' + left + (node.kind == Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + right + u')';
    }
    case Node::Not:
        return QStringLiteral("(NOT ") + NodeSql(*node.left, column, binds) + u')';
    case Node::IsNull:
        return u'(' + column(node.field) + QStringLiteral(" IS NULL)");
    case Node::IsNotNull:
        return u'(' + column(node.field) + QStringLiteral(" IS NOT NULL)");
    case Node::Compare:
        break;
    }
    if (node.constant.isNull())
        return QStringLiteral("(0)");
    QString target = column(node.field);
    if (node.prefix) {
        // The length bind goes first because its "?" comes first in the text: Name = 'Ab*' gives
        // (substr(col, 1, ?) = ?) with binds 2 and "Ab".
        binds.append(qlonglong(node.constant.toString().size()));
        target = QStringLiteral("substr(%1, 1, ?)").arg(target);
    }
    binds.append(node.constant);
    return QStringLiteral("(%1 %2 ?%3)").arg(target, QLatin1String(SqlOp(node.op)),
                                             node.noCase ? QStringLiteral(" COLLATE NOCASE") : QString());
}

// -1, 0, 1, or nothing when a side is null: SQL's comparison rules.
std::optional<int> CompareValues(const QVariant &value, const Node &node) {
    // Either side null gives no order, which Evaluate turns into unknown.
    if (value.isNull() || node.constant.isNull())
        return std::nullopt;
    switch (node.type) {
    case ftString:
    case ftMemo: {
        QString a = value.toString();
        const QString b = node.constant.toString();
        if (node.prefix)
            a = a.left(b.size());
        // Ordinal comparison; case-insensitive for ASCII letters only, as
        // SQLite's NOCASE.
        if (node.noCase) {
            auto fold = [](QString s) {
                for (QChar &c : s)
                    if (c.unicode() < 128)
                        c = c.toLower();
                return s;
            };
            const int r = fold(a).compare(fold(b), Qt::CaseSensitive);
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        }
        const int r = a.compare(b, Qt::CaseSensitive);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case ftBoolean: {
        // Booleans compare as 0 and 1, so false sorts before true.
        const int a = value.toBool(), b = node.constant.toBool();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case ftDate: {
        const QDate a = value.toDate(), b = node.constant.toDate();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case ftTime: {
        const QTime a = value.toTime(), b = node.constant.toTime();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case ftDateTime: {
        const QDateTime a = value.toDateTime(), b = node.constant.toDateTime();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case ftBlob: {
        const QByteArray a = value.toByteArray(), b = node.constant.toByteArray();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    default: {
        // Every remaining type compares as a double.
        const double a = value.toDouble(), b = node.constant.toDouble();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    }
}

// Three-valued evaluation: true, false or unknown (null).
std::optional<bool> Evaluate(const Node &node, const std::function<QVariant(int)> &value) {
    switch (node.kind) {
    case Node::And: {
        // False on either side decides And, even when the other side is unknown: null and false is
        // false, true and null is unknown. When the left side is false, the right is never
        // evaluated.
        const auto a = Evaluate(*node.left, value);
        if (a == false)
            return false;
        const auto b = Evaluate(*node.right, value);
        if (b == false)
            return false;
        if (a && b)
            return true;
        return std::nullopt;
    }
    case Node::Or: {
        // Or mirrors And: true on either side decides it, false or null is unknown, and the right
        // is skipped after a true left.
        const auto a = Evaluate(*node.left, value);
        if (a == true)
            return true;
        const auto b = Evaluate(*node.right, value);
        if (b == true)
            return true;
        if (a && b)
            return false;
        return std::nullopt;
    }
    case Node::Not: {
        const auto a = Evaluate(*node.left, value);
        // Not of unknown stays unknown.
        if (!a)
            return std::nullopt;
        return !*a;
    }
    case Node::IsNull:
        // Null tests read the value directly and are never unknown.
        return value(node.field).isNull();
    case Node::IsNotNull:
        return !value(node.field).isNull();
    case Node::Compare:
        break;
    }
    const auto r = CompareValues(value(node.field), node);
    if (!r)
        return std::nullopt;
    switch (node.op) {
    case Node::Eq: return *r == 0;
    case Node::Ne: return *r != 0;
    case Node::Lt: return *r < 0;
    case Node::Gt: return *r > 0;
    case Node::Le: return *r <= 0;
    case Node::Ge: return *r >= 0;
    }
    return std::nullopt;
}

} // namespace

TableFilter::TableFilter() = default;
TableFilter::~TableFilter() = default;
TableFilter::TableFilter(TableFilter &&) noexcept = default;
TableFilter &TableFilter::operator=(TableFilter &&) noexcept = default;

TableFilter TableFilter::Parse(const QString &text, const QList<Field> &fields, TFilterOptions options) {
    TableFilter filter;
    // Blank text gives a filter with no root, which matches every record and renders as "1".
    if (text.trimmed().isEmpty())
        return filter;
    Parser parser(text, fields, options);
    filter.root_ = parser.ParseAll();
    return filter;
}

QString TableFilter::Sql(const std::function<QString(int)> &columnSql, QVariantList &binds) const {
    if (!root_)
        return QStringLiteral("1");
    return NodeSql(*root_, columnSql, binds);
}

bool TableFilter::Matches(const std::function<QVariant(int)> &value) const {
    if (!root_)
        return true;
    // Unknown counts as false, as in a WHERE clause: a record whose Qty is null fails both "Qty >
    // 5" and "not (Qty > 5)".
    return Evaluate(*root_, value).value_or(false);
}
