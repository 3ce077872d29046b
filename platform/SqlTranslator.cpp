/*
 * Rewrites one local SQL statement in a single pass over its tokens. Lex splits the text into
 * words, quoted names, strings, numbers, named parameters and punctuation, each with its offsets
 * and parenthesis depth. Translate then records replacements as source spans: table names become
 * attached schemas, :name becomes ?n and trailing semicolons are dropped. It splices those spans
 * into the original text. Table names resolve to files through TableFiles, and each file's
 * position in the resolved list fixes its schema number; the same spans, rebuilt with an inserted
 * row id column, give the live form of a single-table select.
 */
#include "SqlTranslator.h"

#include "EDatabaseError.h"
#include "TableFiles.h"

#include <QSet>

#include <algorithm>

namespace SqlTranslator {

namespace {

enum class T { Word, QuotedIdent, String, Number, Param, Punct };

// start and end are offsets into the statement, with end exclusive, so the text between tokens
// (spacing, comments) is copied unchanged when replacements are spliced in; depth is the
// parenthesis nesting, 0 at top level.
struct Token {
    T kind;
    int start;
    int end;
    QString text; // word as written; quoted name or string without quotes; parameter name
    int depth = 0;
};

// Any non-ASCII character counts as a word character, so a file name in another script lexes as
// one word; $ may continue a word but never start one.
bool IsWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; }

QList<Token> Lex(const QString &sql) {
    QList<Token> tokens;
    const int n = int(sql.size());
    int i = 0;
    int depth = 0;
    // Positions in the message are one-based: a comment opened at offset 0 is reported at position
    // 1.
    auto fail = [&](const QString &what, int at) {
        throw EDatabaseError(QStringLiteral("Invalid SQL statement: %1 at position %2").arg(what).arg(at + 1));
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A line comment runs up to the newline, which the next pass skips as space; at the end of
        // the text it simply ends the loop.
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const int close = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0)
                fail(QStringLiteral("unterminated comment"), i);
            i = close + 2;
            continue;
        }
        // Every token starts as one-character punctuation at the current depth; the branches below
        // widen it, and anything they do not match, such as a comma or an operator, stays a single
        // Punct character.
        Token token{T::Punct, i, i + 1, QString(c), depth};
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString value;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(c == u'\'' ? QStringLiteral("unterminated text") : QStringLiteral("unterminated name"), i);
                if (sql.at(j) == close) {
                    // A doubled quote inside '...' or "..." stands for one quote, so 'it''s' gives
                    // it's; brackets have no such escape, so [a]]b] ends at the first ].
                    if (close != u']' && j + 1 < n && sql.at(j + 1) == close) {
                        value += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += sql.at(j++);
            }
            // Double-quoted and bracketed names both become QuotedIdent with their delimiters
            // dropped, so "remark.db" and [remark.db] name the same table.
            token.kind = c == u'\'' ? T::String : T::QuotedIdent;
            token.end = j + 1;
            token.text = value;
        } else if (c == u':' && i + 1 < n && IsWordChar(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && IsWordChar(sql.at(j)))
                ++j;
            token.kind = T::Param;
            token.end = j;
            token.text = sql.mid(i + 1, j - i - 1);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql.at(i + 1).isDigit())) {
            // Digits and dots are taken greedily, so 1.2.3 is one Number; an exponent is taken
            // only when a digit, or a sign and a digit, follows the e: 1e5 and 2E-3 are numbers,
            // but in "1e" the e starts a word.
            int j = i + 1;
            while (j < n) {
                const QChar d = sql.at(j);
                if (d.isDigit() || d == u'.')
                    ++j;
                else if ((d == u'e' || d == u'E') && j + 1 < n &&
                         (sql.at(j + 1).isDigit() || ((sql.at(j + 1) == u'-' || sql.at(j + 1) == u'+') &&
                                                      j + 2 < n && sql.at(j + 2).isDigit())))
                    j += 2;
                else
                    break;
            }
            token.kind = T::Number;
            token.end = j;
            token.text = sql.mid(i, j - i);
        } else if (IsWordStart(c)) {
            int j = i + 1;
            while (j < n && IsWordChar(sql.at(j)))
                ++j;
            token.kind = T::Word;
            token.end = j;
            token.text = sql.mid(i, j - i);
        } else if (c == u'(') {
            // An opening parenthesis keeps the outer depth on its own token and raises it for what
            // follows; a closing one lowers it first, so in f(a) both parentheses carry depth 0
            // and a carries 1.
            ++depth;
        } else if (c == u')') {
            --depth;
            token.depth = depth;
        }
        tokens.append(token);
        i = token.end;
    }
    return tokens;
}

// Keyword tests ignore case and match bare words only, so a quoted "from" is never taken as a
// keyword.
bool IsWord(const Token &token, const char *word) {
    return token.kind == T::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsPunct(const Token &token, QChar c) { return token.kind == T::Punct && token.text == c; }

// Words after a table name that start the next clause rather than name an
// alias.
bool IsClauseWord(const Token &token) {
    // Looked up lower-cased; any of these words after a table name is read as the next clause and
    // never as an alias.
    static const QSet<QString> words = {
        QStringLiteral("where"),  QStringLiteral("set"),       QStringLiteral("values"), QStringLiteral("select"),
        QStringLiteral("on"),     QStringLiteral("join"),      QStringLiteral("inner"),  QStringLiteral("left"),
        QStringLiteral("right"),  QStringLiteral("full"),      QStringLiteral("outer"),  QStringLiteral("cross"),
        QStringLiteral("natural"), QStringLiteral("order"),    QStringLiteral("group"),  QStringLiteral("having"),
        QStringLiteral("union"),  QStringLiteral("except"),    QStringLiteral("intersect"), QStringLiteral("limit"),
        QStringLiteral("using"),  QStringLiteral("default"),   QStringLiteral("and"),    QStringLiteral("or"),
        QStringLiteral("not"),    QStringLiteral("when"),      QStringLiteral("returning")};
    return token.kind == T::Word && words.contains(token.text.toLower());
}

// A span [start, end) of the original text and the text that replaces it; an empty text deletes
// the span.
struct Replacement {
    int start;
    int end;
    QString text;
};

} // namespace

// Uses the same lexer as Translate, so an unterminated comment, text or name throws here too; :Id
// and :id count as one name, kept in the first spelling.
QStringList ParameterNames(const QString &sql) {
    QStringList names;
    for (const Token &token : Lex(sql)) {
        if (token.kind != T::Param)
            continue;
        bool seen = false;
        for (const QString &name : names)
            seen = seen || name.compare(token.text, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(token.text);
    }
    return names;
}

Result Translate(const QString &sql, const QString &folder) {
    const QList<Token> tokens = Lex(sql);
    // Text holding only blanks or comments lexes to nothing and is refused here.
    if (tokens.isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL statement given"));
    Result result;
    const Token &first = tokens.first();
    if (IsWord(first, "select"))
        result.kind = Kind::Select;
    else if (IsWord(first, "insert"))
        result.kind = Kind::Insert;
    else if (IsWord(first, "update"))
        result.kind = Kind::Update;
    else if (IsWord(first, "delete"))
        result.kind = Kind::Delete;
    else
        throw EDatabaseError(QStringLiteral("Unsupported SQL statement \"%1\": only select, insert, update and delete are allowed")
                                 .arg(sql.trimmed().left(60)));

    QList<Replacement> replacements;
    // end cuts the token list at the first semicolon. Only more semicolons may follow, and each is
    // removed from the output, so "select 1;;" passes but "select 1; delete from a" throws.
    int end = int(tokens.size());
    for (int i = 0; i < int(tokens.size()); ++i) {
        if (IsPunct(tokens.at(i), u';')) {
            for (int j = i; j < int(tokens.size()); ++j) {
                if (!IsPunct(tokens.at(j), u';'))
                    throw EDatabaseError(QStringLiteral("Only one SQL statement may be given at a time"));
                replacements.append({tokens.at(j).start, tokens.at(j).end, QString()});
            }
            end = i;
            break;
        }
    }

    // topLevelTables counts table names at depth 0, and the live form needs exactly one. liveable
    // is cleared by a top-level join, grouping, set operation or having, by distinct, or when no
    // table is named.
    int topLevelTables = 0;
    bool liveable = result.kind == Kind::Select;
    auto addTable = [&](int at) -> int {
        // A table name: a word, a word "." word written together, or a
        // quoted name. Returns the index after it, or -1 when there is none.
        if (at >= end)
            return -1;
        const Token &t = tokens.at(at);
        QString name;
        int next = at + 1;
        if (t.kind == T::QuotedIdent || t.kind == T::String) {
            name = t.text;
        } else if (t.kind == T::Word && !IsClauseWord(t)) {
            name = t.text;
            // Parts are joined across a dot only when the three tokens touch: remark.db becomes
            // one name, while "remark . db" leaves the bare name remark.
            if (at + 2 < end && IsPunct(tokens.at(at + 1), u'.') && tokens.at(at + 1).start == t.end &&
                (tokens.at(at + 2).kind == T::Word || tokens.at(at + 2).kind == T::Number) &&
                tokens.at(at + 2).start == tokens.at(at + 1).end) {
                name += u'.' + tokens.at(at + 2).text;
                next = at + 3;
            }
        } else {
            return -1;
        }
        // Names with a path separator are refused before lookup, so every name is looked up in
        // folder itself.
        if (name.contains(u'/') || name.contains(u'\\'))
            throw EDatabaseError(QStringLiteral("Table name %1 must not contain a folder").arg(name));
        QString path = TableFiles::Resolve(folder, name);
        // A name without a dot gets a second try with .db appended: remark finds remark.db, while
        // remark.txt is looked up only as written.
        if (path.isEmpty() && !name.contains(u'.'))
            path = TableFiles::Resolve(folder, name + QStringLiteral(".db"));
        if (path.isEmpty())
            throw EDatabaseError(QStringLiteral("Table file not found: %1").arg(TableFiles::PathFor(folder, name)));
        // A file named twice shares one schema: in "from a.db x join a.db y" both names become
        // "t1"."data".
        int index = int(result.files.indexOf(path));
        if (index < 0) {
            result.files.append(path);
            index = int(result.files.size()) - 1;
        }
        // The span runs from the name's first token to the last one used, and the schema number is
        // the file's index plus one, matching the order of files.
        replacements.append({t.start, tokens.at(next - 1).end, QStringLiteral("\"t%1\".\"data\"").arg(index + 1)});
        if (t.depth == 0)
            ++topLevelTables;
        // An alias, with or without "as".
        if (next < end && IsWord(tokens.at(next), "as"))
            next += 2;
        else if (next < end && (tokens.at(next).kind == T::Word || tokens.at(next).kind == T::QuotedIdent) &&
                 !IsClauseWord(tokens.at(next)))
            next += 1;
        return next;
    };

    for (int i = 0; i < end; ++i) {
        const Token &t = tokens.at(i);
        // Parameters are numbered by first use ignoring case, so ":a = :b or :A" becomes "?1 = ?2
        // or ?1" with params [a, b].
        if (t.kind == T::Param) {
            int index = -1;
            for (int k = 0; k < result.params.size(); ++k) {
                if (result.params.at(k).compare(t.text, Qt::CaseInsensitive) == 0)
                    index = k;
            }
            if (index < 0) {
                result.params.append(t.text);
                index = int(result.params.size()) - 1;
            }
            replacements.append({t.start, t.end, QStringLiteral("?%1").arg(index + 1)});
            continue;
        }
        // A bare ? lexes as punctuation; it is refused so that every ?n in the output comes from a
        // named parameter.
        if (IsPunct(t, u'?'))
            throw EDatabaseError(QStringLiteral("Parameters must be named (:name) in SQL statements"));
        if (t.depth == 0 && (IsWord(t, "join") || IsWord(t, "group") || IsWord(t, "union") || IsWord(t, "intersect") ||
                             IsWord(t, "except") || IsWord(t, "having")))
            liveable = false;
        // Only the word right after select is checked here: distinct makes the result not
        // liveable, all leaves liveable as it was.
        if (i == 1 && (IsWord(t, "distinct") || IsWord(t, "all")))
            liveable = liveable && IsWord(t, "all");
        const bool fromList = IsWord(t, "from");
        // update counts only as the first word, and into covers insert. from may list tables
        // separated by commas, while join and into take one. The index then jumps past the name
        // and alias, so an alias is never read as a keyword.
        if (fromList || IsWord(t, "join") || (IsWord(t, "update") && i == 0) || IsWord(t, "into")) {
            int next = addTable(i + 1);
            while (fromList && next >= 0 && next < end && IsPunct(tokens.at(next), u','))
                next = addTable(next + 1);
            if (next > i + 1)
                i = next - 1;
        }
    }
    if (result.files.isEmpty())
        liveable = false;

    // Replacements were gathered out of order, semicolons first, so they are sorted by start
    // before splicing.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.start < b.start; });
    // Copies the text between spans and inserts insertText at offset insertAt once the copy
    // reaches it; -1 inserts nothing. With insertAt at the end of the leading select, "select *
    // from a.db" becomes "select rowid AS palven_rowid, * from "t1"."data"".
    auto build = [&](int insertAt, const QString &insertText) {
        QString out;
        int at = 0;
        for (const Replacement &r : replacements) {
            if (insertAt >= at && insertAt <= r.start) {
                out += sql.mid(at, insertAt - at) + insertText;
                at = insertAt;
                insertAt = -1;
            }
            out += sql.mid(at, r.start - at) + r.text;
            at = r.end;
        }
        if (insertAt >= at) {
            out += sql.mid(at, insertAt - at) + insertText;
            at = insertAt;
        }
        out += sql.mid(at);
        // Trimming drops the blank left before a removed trailing semicolon, as in "select 1 ;".
        return out.trimmed();
    };
    result.sql = build(-1, QString());
    if (liveable && topLevelTables == 1)
        result.liveSql = build(first.end, QStringLiteral(" rowid AS %1,").arg(RowidColumn));
    return result;
}

} // namespace SqlTranslator
