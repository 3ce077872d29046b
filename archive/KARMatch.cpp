/*
 * Compares and matches names: byte-string compares (plain, case-folding, or through rank tables),
 * wildcard matching with '*' and '?', and KARNameMask, which matches Unicode names against a file
 * mask. The byte functions share one KARCharTables, built on first use, whose ANSI and OEM maps
 * are identity and whose case folding touches only ASCII letters. KARNameMask normalises the mask
 * once in its constructor. Matches then compares ASCII names directly in UTF-16 and all others as
 * GB18030 bytes through IsStrMatchPattern. Null C strings count as empty throughout.
 */
#include "KARMatch.h"

#include "Gb18030.h"

#include <cstring>

namespace {

KARCharTables buildTables() {
    KARCharTables t{};
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<unsigned char>(i);
        t.ToAnsiChars[i] = b;
        t.ToOemChars[i] = b;
        t.ToUpperChars[i] = (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
        t.ToLowerChars[i] = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
    }
    // UseRankTables ends true only if ToAnsiChars reaches every byte value; with the identity map
    // above it always does.
    bool seen[256] = {};
    for (unsigned char v : t.ToAnsiChars)
        seen[v] = true;
    t.UseRankTables = true;
    for (bool s : seen)
        t.UseRankTables = t.UseRankTables && s;
    return t;
}

const char *nz(const char *s) {
    return s ? s : "";
}

unsigned char ub(char c) {
    return static_cast<unsigned char>(c);
}

// Compare up to maxL bytes (maxL < 0: unlimited), folding through `fold` when set.
int compareBytes(const char *a, const char *b, int maxL, const unsigned char *fold,
                 const unsigned char *rank) {
    a = nz(a);
    b = nz(b);
    // Rank is applied first, and fold only when the ranked bytes still differ. The result is the
    // difference of the mapped bytes; for example, Q_PCompText("abc","ABD") gives 'C'-'D' = -1.
    // The loop stops at the end of a once the bytes agree.
    for (int i = 0; maxL < 0 || i < maxL; ++i) {
        unsigned char x = ub(a[i]), y = ub(b[i]);
        if (rank) {
            x = rank[x];
            y = rank[y];
        }
        if (x != y && fold) {
            x = fold[x];
            y = fold[y];
        }
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        if (a[i] == '\0')
            return 0;
    }
    return 0;
}

bool matchFrom(const char *s, const char *p, bool ignoreCase) {
    for (;;) {
        // A trailing '*' matches whatever is left, including nothing.
        if (p[0] == '*' && p[1] == '\0')
            return true;
        if (*s == '\0')
            return *p == '\0';
        // A '*' followed by more pattern tries the rest of the pattern at each later position of
        // s.
        if (*p == '*') {
            const auto n = std::strlen(s);
            for (size_t k = 0; k < n; ++k)
                if (matchFrom(s + k, p + 1, ignoreCase))
                    return true;
            return false;
        }
        if (*p != '?') {
            const int d = ignoreCase ? Q_AnsiCompTextL(s, p, 1) : Q_AnsiCompStrL(s, p, 1);
            if (d != 0)
                return false;
        }
        ++s;
        ++p;
    }
}

char16_t asciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// matchFrom (ignoring case) over ASCII text held as UTF-16, the name ending
// at sEnd or its first zero, the mask zero-terminated.
bool matchAscii(const char16_t *s, const char16_t *sEnd, const char16_t *p) {
    for (;;) {
        if (p[0] == u'*' && p[1] == 0)
            return true;
        if (s == sEnd || *s == 0)
            return *p == 0;
        if (*p == u'*') {
            for (const char16_t *k = s; k != sEnd && *k != 0; ++k)
                if (matchAscii(k, sEnd, p + 1))
                    return true;
            return false;
        }
        // Folding here is ASCII only, which is all this path receives.
        if (*p != u'?' && asciiUpper(*s) != asciiUpper(*p))
            return false;
        ++s;
        ++p;
    }
}

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Extension of a name as the system reports it: from the last dot after the
// last separator, empty when there is none.
QStringView extensionOf(QStringView name) {
    // Both separators count, so "dir.x/file" has no extension while "a.tar.gz" gives ".gz".
    const int sep = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > sep ? name.mid(dot) : QStringView();
}

} // namespace

// Built on first use; the language initialises a function-local static only once, even under
// concurrent calls.
const KARCharTables &KARTables() {
    static const KARCharTables tables = buildTables();
    return tables;
}

int Q_PCompStr(const char *a, const char *b) {
    return compareBytes(a, b, -1, nullptr, nullptr);
}

int Q_CompStrL(const char *a, const char *b, int maxL) {
    return maxL <= 0 ? 0 : compareBytes(a, b, maxL, nullptr, nullptr);
}

int Q_PCompText(const char *a, const char *b) {
    return compareBytes(a, b, -1, KARTables().ToUpperChars, nullptr);
}

int Q_CompTextL(const char *a, const char *b, int maxL) {
    return maxL <= 0 ? 0 : compareBytes(a, b, maxL, KARTables().ToUpperChars, nullptr);
}

char *Q_PStrToAnsi(char *s) {
    if (s)
        for (char *p = s; *p; ++p)
            *p = static_cast<char>(KARTables().ToAnsiChars[ub(*p)]);
    return s;
}

char *Q_PStrToOem(char *s) {
    if (s)
        for (char *p = s; *p; ++p)
            *p = static_cast<char>(KARTables().ToOemChars[ub(*p)]);
    return s;
}

// The locale compares go through the rank tables without touching the
// caller's strings.
int Q_AnsiPCompStr(const char *a, const char *b) {
    return compareBytes(a, b, -1, nullptr, KARTables().ToAnsiChars);
}

int Q_AnsiCompStrL(const char *a, const char *b, int maxL) {
    return maxL <= 0 ? 0 : compareBytes(a, b, maxL, nullptr, KARTables().ToAnsiChars);
}

int Q_AnsiPCompText(const char *a, const char *b) {
    return compareBytes(a, b, -1, KARTables().ToUpperChars, KARTables().ToAnsiChars);
}

int Q_AnsiCompTextL(const char *a, const char *b, int maxL) {
    return maxL <= 0 ? 0 : compareBytes(a, b, maxL, KARTables().ToUpperChars, KARTables().ToAnsiChars);
}

bool IsStrMatchPattern(const char *str, const char *pattern, bool ignoreCase) {
    str = nz(str);
    pattern = nz(pattern);
    // An empty pattern never matches, and "*.*" matches every string, with or without a dot.
    if (*pattern == '\0')
        return false;
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    return matchFrom(str, pattern, ignoreCase);
}

KARNameMask::KARNameMask(const QString &mask) : empty_(mask.isEmpty()) {
    if (empty_)
        return;
    mask_ = mask;
    // Only the first "*.*" becomes "*", so a mask such as "a*.*" also matches names with no dot.
    const int star = mask_.indexOf(QStringLiteral("*.*"));
    if (star >= 0)
        mask_.replace(star, 3, QStringLiteral("*"));
    // A trailing dot on the mask means "no extension": it is removed here and enforced after
    // matching. For example, "*.*." becomes "*" with endsWithDot_, so "readme" matches and "a.txt"
    // does not.
    endsWithDot_ = mask.endsWith(QLatin1Char('.'));
    if (endsWithDot_)
        mask_.chop(1);
    everything_ = mask_ == QLatin1String("*");
    ascii_ = isAscii(mask_);
    // Encoded once, so each call only encodes the name.
    bytes_ = Gb18030::encode(mask_);
}

bool KARNameMask::Matches(QStringView name) const {
    if (empty_)
        return false;
    if (everything_)
        return !endsWithDot_ || extensionOf(name).size() <= 1;
    QStringView n = name;
    // A trailing dot on the name is ignored, as for the mask.
    if (n.endsWith(QLatin1Char('.')))
        n.chop(1);
    bool result = false;
    // mask_ is empty when the mask was just ".", and such a mask matches nothing.
    if (mask_.isEmpty()) {
        result = false;
    } else if (ascii_ && isAscii(n)) {
        const auto *s = reinterpret_cast<const char16_t *>(n.utf16());
        result = matchAscii(s, s + n.size(), reinterpret_cast<const char16_t *>(mask_.utf16()));
    } else {
        // Non-ASCII names or masks are matched as GB18030 bytes, ignoring case, so matchFrom's
        // one-byte rules apply.
        result = IsStrMatchPattern(Gb18030::encode(n.toString()).constData(), bytes_.constData(), true);
    }
    if (result && endsWithDot_) {
        const QStringView ext = extensionOf(name);
        result = ext.isEmpty() || ext == QLatin1String(".");
    }
    return result;
}

// Builds and encodes the mask on every call; one KARNameMask can be reused for many names instead.
bool KARIsInternalFileMatchMask(const QString &name, const QString &mask) {
    return KARNameMask(mask).Matches(name);
}

// Uses Qt's Unicode case folding, unlike the ASCII-only folding of the byte compares.
bool KARSameText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
