// Unitpfunction: the expression calculator.

#include "Unitpfunction.h"

#include "Gb18030.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Marker bytes: an evaluated group, and the characters of quoted text that
// must not take part in the rewriting.
constexpr char GroupOpen = '\x01';
constexpr char GroupClose = '\x02';
// CalculateStr replaces (, ), %, space, CR and LF inside double quotes with these bytes. That way
// the group search, the "/100" rewrite and the blank removal pass quoted text by. UnmarkQuoted
// gives the characters back when a string function reads the text.
constexpr char QuotedOpen = '\x03';
constexpr char QuotedClose = '\x04';
constexpr char QuotedPercent = '\x05';
constexpr char QuotedSpace = '\x06';
constexpr char QuotedCr = '\x07';
constexpr char QuotedLf = '\x08';

constexpr double Pi = 3.14159265358979323846;

// Every failure inside the calculator is this throw. The bool entry points catch it and answer
// false.
[[noreturn]] void Fail() { throw ECalcError(); }

// Throws for a value that is not finite (division by zero, overflow, a
// logarithm or root outside its domain).
double Finite(double value) {
    if (!std::isfinite(value))
        Fail();
    return value;
}

// StrToReal applies this to the whole expression, quoted text included, so the string functions
// compare and search capitals.
void UpperAscii(std::string &text) {
    for (char &ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
}

// An evaluated group's marker pair comes back as ordinary parentheses, so "\x01" 5 "\x02" reads as
// "(5)".
void UnmarkGroups(std::string &text) {
    for (char &ch : text) {
        if (ch == GroupOpen)
            ch = '(';
        else if (ch == GroupClose)
            ch = ')';
    }
}

// Quoted text as it was typed: the markers become their characters again.
std::string UnmarkQuoted(std::string text) {
    for (char &ch : text) {
        switch (ch) {
        case QuotedOpen: ch = '('; break;
        case QuotedClose: ch = ')'; break;
        case QuotedPercent: ch = '%'; break;
        case QuotedSpace: ch = ' '; break;
        case QuotedCr: ch = '\r'; break;
        case QuotedLf: ch = '\n'; break;
        default: break;
        }
    }
    return text;
}

bool Contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// Removes only the space character, not tabs or line breaks.
std::string Trimmed(const std::string &text) {
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return text.substr(begin, end - begin);
}

// A whole number written as the calculator writes results that may be
// negative: "(0-n)" so that it subtracts from zero inside an expression.
std::string SignedResult(const std::string &number) {
    // Example: "-8" becomes "(0-8)", while "8" stays as it is.
    return !number.empty() && number[0] == '-' ? "(0" + number + ")" : number;
}

// Takes "<q>first<q>,<q>second<q>": the two parts between the outer quotes,
// split at the first quote-comma-quote.
bool SplitQuotedPair(const std::string &text, std::string &first, std::string &second) {
    // Example: "ab","c" with its quotes gives first ab and second c. The first and last characters
    // are dropped as the outer quotes, and the text between them is split at the first
    // quote-comma-quote.
    const size_t sep = text.find("\",\"");
    if (sep == std::string::npos || text.find('"') == std::string::npos || text.size() < 2 || text.back() != '"')
        return false;
    const std::string inner = text.substr(1, text.size() - 2);
    const size_t split = inner.find("\",\"");
    if (split == std::string::npos)
        return false;
    first = UnmarkQuoted(inner.substr(0, split));
    second = UnmarkQuoted(inner.substr(split + 3));
    return true;
}

// "0.00" .. with precision decimals, rounding halves of the exact binary
// value away from zero.
std::string FixedText(double value, int precision) {
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (ec != std::errc())
        Fail();
    std::string text(buffer, end);
    // to_chars breaks exact ties to even; look closer only near a tie.
    const double scaled = std::fabs(value) * std::pow(10.0, precision);
    // Only values whose scaled fraction lies within 1e-6 of .5 are re-rounded. Example, precision
    // 2 and value 0.125: to_chars gives "0.12", scaled is 12.5, kept is "0.12", the next exact
    // digit is 5, and the result is "0.13".
    if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-6) {
        // 1100 decimals cover the full exact binary expansion of any double, so exact[cut] is the
        // true next digit.
        std::string exact(1600, '\0');
        const auto r = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(value),
                                     std::chars_format::fixed, 1100);
        if (r.ec == std::errc()) {
            exact.resize(size_t(r.ptr - exact.data()));
            const size_t dot = exact.find('.');
            const size_t cut = dot + 1 + size_t(precision);
            // With precision 0, kept is the integer part and the cut digit is the first decimal:
            // 2.5 gives "2", then "3".
            std::string kept = exact.substr(0, precision == 0 ? dot : cut);
            if (exact[cut] >= '5') {
                // Add one unit in the last kept place.
                int i = int(kept.size()) - 1;
                for (; i >= 0; --i) {
                    if (kept[size_t(i)] == '.')
                        continue;
                    if (kept[size_t(i)] == '9') {
                        kept[size_t(i)] = '0';
                    } else {
                        ++kept[size_t(i)];
                        break;
                    }
                }
                // A carry out of the first digit adds a new leading digit: "9.99" becomes "10.00".
                if (i < 0)
                    kept.insert(kept.begin(), '1');
            }
            text = (value < 0 ? "-" : "") + kept;
        }
    }
    // A value that rounds to zero carries no sign.
    if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Splits a flat expression into its terms, each with its leading sign.
std::vector<std::string> SplitTerms(const std::string &text) {
    // A sign at position 0 stays with the first term. Example: "3-2*4+(-1)" gives "3", "-2*4" and
    // "+(-1)". The sign right after "(" and the minus of an exponent do not split.
    std::vector<std::string> terms;
    size_t start = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '+' && ch != '-')
            continue;
        const char before = text[i - 1];
        if (before == '(')
            continue;
        if (ch == '-' && (before == 'E' || before == 'e'))
            continue;
        terms.push_back(text.substr(start, i - start));
        start = i;
    }
    terms.push_back(text.substr(start));
    return terms;
}

// Removes one pair of parentheses enclosing the whole text (all pairs with
// every set).
std::string StripParens(std::string text, bool every) {
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = text.substr(1, text.size() - 2);
        if (!every)
            break;
    }
    return text;
}

// Func runs first, so "SIN(0.5)" or "PI" becomes a number before any parentheses are stripped. The
// last factor of a term loses all enclosing pairs; the others lose one pair.
double FactorValue(std::string factor, bool last) {
    if (!Func(factor))
        Fail();
    factor = StripParens(std::move(factor), last);
    double value = 0;
    if (!CalcReadNumber(factor, value))
        Fail();
    return value;
}

// The call a group stands for, known by the two letters before its "(".
struct CallKind {
    const char *letters;
    int nameLength;
    bool (*evaluate)(std::string &);
};
// letters are the two characters right before the "(", and nameLength is how many characters
// before the "(" are replaced along with the group. Example: in "2+IF(1>0,5,6)" the characters
// from "I" to ")" become a marked "5", giving 7.
constexpr CallKind Calls[] = {
    {"IF", 2, IfFunc}, {"ER", 5, PowerFunc}, {"MP", 7, StrcompFunc}, {"ST", 4, PosFunc}, {"TH", 6, LengthFunc},
};

// Only the two characters before the parenthesis are compared, so any longer word ending in the
// same letters takes the same route.
const CallKind *CallBefore(const std::string &text, size_t open) {
    if (open < 2)
        return nullptr;
    for (const CallKind &call : Calls)
        if (text[open - 2] == call.letters[0] && text[open - 1] == call.letters[1])
            return &call;
    return nullptr;
}

// A comparison sign or one of the words anywhere in a group sends the whole group through StrToTF
// instead of arithmetic.
bool IsLogic(const std::string &text) {
    return text.find_first_of("<>=") != std::string::npos || Contains(text, "AND") || Contains(text, "OR") ||
           Contains(text, "TRUE") || Contains(text, "FALSE");
}

// The "(TRUE)" form is the one UnmarkGroups gives back for a group that was already evaluated to
// TRUE.
bool IsTruth(const std::string &text, const char *word) {
    return text == word || text == std::string("(") + word + ")";
}

// The start both logic reducers share: text trimmed into trimmed; Failed
// when nothing is left, Done (text set) when it already is TRUE or FALSE.
enum class Truth { Failed, Done, Open };
Truth TrimTruth(std::string &text, std::string &trimmed) {
    trimmed = Trimmed(text);
    if (trimmed.empty())
        return Truth::Failed;
    if (IsTruth(trimmed, "TRUE") || IsTruth(trimmed, "FALSE")) {
        text = IsTruth(trimmed, "TRUE") ? "TRUE" : "FALSE";
        return Truth::Done;
    }
    return Truth::Open;
}

} // namespace

// --- Number text ------------------------------------------------------------------------------------------

std::string CalcFixedText(double value, int precision) { return FixedText(value, precision); }

// The value is printed with 15 significant digits and trailing zeros are removed. Exponents from
// -4 to 14 are written out in full; other exponents use "E". Examples: 1234.5 gives "1234.5", 100
// gives "100", 0.001 gives "0.001", 1e-5 gives "1E-5", and 1e20 gives "1E20".
std::string CalcNumberText(double value) {
    Finite(value);
    if (value == 0)
        return "0";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (ec != std::errc())
        Fail();
    const std::string sci(buffer, end);
    const bool negative = sci[0] == '-';
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::atoi(sci.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string text;
    if (exponent < -4 || exponent > 14) {
        text = digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        text += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // Example: 0.001 has digits "1" and exponent -3, so two zeros come after "0." and the text
        // is "0.001".
        text = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        // Example: 100 has digits "1" and exponent 2, so two zeros are padded on to give "100".
        if (digits.size() <= size_t(exponent) + 1) {
            text = digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
        } else {
            text = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
        }
    }
    return negative ? "-" + text : text;
}

// Accepts only a whole-text number: an optional sign, digits with an optional fraction (at least
// one digit in all), then an optional exponent. ".5" and "5." are read; ".", "1E" and "1 " are
// rejected. value changes only on success.
bool CalcReadNumber(const std::string &text, double &value) {
    const size_t n = text.size();
    size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t start = i;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // from_chars reads no "+" and no exponent sign "+"; hand it a clean copy.
    std::string clean;
    clean.reserve(n - start);
    for (size_t k = start; k < n; ++k)
        if (!(text[k] == '+' && k > start))
            clean += text[k];
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), parsed);
    // A number that overflows, such as "1E999", is refused, so it never becomes infinity.
    if (ec != std::errc() || ptr != clean.data() + clean.size() || !std::isfinite(parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

// --- Calculator ---------------------------------------------------------------------------------------------

bool CalculateStr(std::string &text, int precision) {
    // Quote marks toggle the quoted state, and the quotes themselves stay in the text for the
    // string functions.
    bool quoted = false;
    for (char &ch : text) {
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted)
            continue;
        switch (ch) {
        case '(': ch = QuotedOpen; break;
        case ')': ch = QuotedClose; break;
        case '%': ch = QuotedPercent; break;
        case ' ': ch = QuotedSpace; break;
        case '\r': ch = QuotedCr; break;
        case '\n': ch = QuotedLf; break;
        default: break;
        }
    }
    // Blanks and line breaks outside quotes are dropped; the ones inside quotes were turned into
    // markers and so survive.
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n'; });
    // Each search resumes after the four inserted characters. Example: "50%" becomes "50/100".
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 4))
        text.replace(at, 1, "/100");
    try {
        const double value = StrToReal(text, true);
        // Precision 0..8 gives fixed decimals. Any other precision gives the shortest form from
        // CalcNumberText.
        if (precision < 0 || precision > 8) {
            text = CalcNumberText(value);
        } else {
            // 10^-(precision+8): lifts values a hair below a half over it.
            const double nudge = std::pow(10.0, -(precision + 8));
            text = FixedText(Finite(value + nudge), precision);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// The calculation runs on GB18030 bytes, so positions and lengths from the string functions count
// bytes, and a double-byte character counts 2.
bool CalculateStr(QString &text, int precision) {
    std::string bytes = Gb18030::encode(text).toStdString();
    const bool ok = CalculateStr(bytes, precision);
    text = Gb18030::decode(QByteArray::fromStdString(bytes));
    return ok;
}

// Evaluates the innermost group first: the first ")" and the last "(" before it. That group is
// replaced by its result between marker bytes, and the loop repeats until no ")" is left. Then the
// flat text goes to StrToReal1.
double StrToReal(const std::string &text, bool allowLogic) {
    std::string u = text;
    UpperAscii(u);
    for (;;) {
        const size_t close = u.find(')');
        if (close == std::string::npos)
            break;
        const size_t open = u.rfind('(', close);
        // A ")" with no "(" before it fails.
        if (open == std::string::npos)
            Fail();
        std::string inner = u.substr(open + 1, close - open - 1);
        // Groups already evaluated inside this one read as parenthesised numbers. Example:
        // "2*(3+(1+1))" first becomes "2*(3+" marked 2 ")", and the outer group then reads
        // "3+(2)".
        UnmarkGroups(inner);
        std::string result;
        size_t from = open;
        if (const CallKind *call = CallBefore(u, open)) {
            // A call whose assumed name would begin before the text is none
            // the calculator knows.
            if (open < size_t(call->nameLength))
                Fail();
            if (!call->evaluate(inner))
                Fail();
            result = inner;
            from = open - size_t(call->nameLength);
        } else if (allowLogic && IsLogic(inner)) {
            if (!StrToTF(inner))
                Fail();
            result = inner;
        } else {
            double value = 0;
            if (!StrToReal1(inner, value))
                Fail();
            result = CalcNumberText(value);
        }
        // The marker bytes keep the result from being found again as a "(" or ")" by the next
        // search.
        u.replace(from, close - from + 1, GroupOpen + result + GroupClose);
    }
    UnmarkGroups(u);
    double value = 0;
    if (!StrToReal1(u, value))
        Fail();
    return value;
}

// A plain number is read directly. Otherwise terms are summed, and each term multiplies or divides
// its factors strictly left to right, so "8/2*4" is 16. A division by zero or an overflow gives
// false.
bool StrToReal1(const std::string &text, double &value) {
    try {
        if (CalcReadNumber(text, value))
            return true;
        double sum = 0;
        for (std::string term : SplitTerms(text)) {
            double sign = 1;
            if (!term.empty() && (term[0] == '+' || term[0] == '-')) {
                sign = term[0] == '-' ? -1 : 1;
                term.erase(0, 1);
            }
            double product = 1;
            size_t start = 0;
            char op = '*';
            for (;;) {
                const size_t at = term.find_first_of("*/", start);
                const bool last = at == std::string::npos;
                const double factor = FactorValue(term.substr(start, last ? std::string::npos : at - start), last);
                product = Finite(op == '*' ? product * factor : product / factor);
                if (last)
                    break;
                op = term[at];
                start = at + 1;
            }
            sum = Finite(sum + sign * product);
        }
        value = sum;
        return true;
    } catch (const ECalcError &) {
        return false;
    }
}

// "PI" becomes its value. A name followed by "(" plus a plain number and ")" gets the function's
// value. Any other text passes unchanged with true. The argument must already be a number; groups
// were evaluated earlier.
bool Func(std::string &text) {
    try {
        if (text == "PI")
            text = CalcNumberText(Pi);
        struct Function {
            const char *name;
            double (*apply)(double);
            bool whole = false; // answers a 32-bit whole number
        };
        static const Function functions[] = {
            {"ABS", [](double x) { return std::fabs(x); }},
            {"ARCTAN", [](double x) { return std::atan(x); }},
            {"COS", [](double x) { return std::cos(x); }},
            {"FRAC", [](double x) { return x - std::trunc(x); }},
            {"INT", [](double x) { return std::trunc(x); }},
            {"LN", [](double x) { return std::log(x); }},
            {"SIN", [](double x) { return std::sin(x); }},
            {"SQR", [](double x) { return x * x; }},
            {"SQRT", [](double x) { return std::sqrt(x); }},
            {"EXP", [](double x) { return std::exp(x); }},
            {"CEIL", [](double x) { return std::ceil(x); }, true},
            {"C", [](double x) { return std::ceil(x); }, true},
        };
        for (const Function &function : functions) {
            const size_t length = std::strlen(function.name);
            // Requiring "(" right after the name keeps "SQR" from taking "SQRT(...)" and "C" from
            // taking "CEIL(...)".
            if (text.size() < length + 2 || text.compare(0, length, function.name) != 0 || text[length] != '(' ||
                text.back() != ')')
                continue;
            double argument = 0;
            if (!CalcReadNumber(text.substr(length + 1, text.size() - length - 2), argument))
                return false;
            const double result = Finite(function.apply(argument));
            // CEIL and C must fit in a signed 32-bit integer, otherwise false.
            if (function.whole &&
                (result < double(std::numeric_limits<qint32>::min()) ||
                 result > double(std::numeric_limits<qint32>::max())))
                return false;
            text = CalcNumberText(result);
            break;
        }
        return true;
    } catch (const ECalcError &) {
        return false;
    }
}

// Splits at AND and OR and combines the pieces left to right with no precedence. Example:
// "1>0OR2>3AND0=1" is (TRUE OR FALSE) AND FALSE, which gives FALSE.
bool StrToTF(std::string &text) {
    std::string t;
    if (const Truth truth = TrimTruth(text, t); truth != Truth::Open)
        return truth == Truth::Done;
    bool running = false;
    std::string op;
    size_t start = 0;
    for (bool first = true;; first = false) {
        const size_t andAt = t.find("AND", start);
        const size_t orAt = t.find("OR", start);
        const size_t cut = std::min(andAt, orAt);
        std::string piece = t.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (!StrToTF1(piece))
            return false;
        const bool value = piece == "TRUE";
        running = first ? value : (op == "AND" ? running && value : running || value);
        if (cut == std::string::npos)
            break;
        op = cut == andAt ? "AND" : "OR";
        start = cut + op.size();
    }
    text = running ? "TRUE" : "FALSE";
    return true;
}

// Splits at whichever of ">", "<" and "=" occurs furthest right, comparing first occurrences. Both
// sides are calculated without logic. Example: "1+1=2" gives TRUE.
bool StrToTF1(std::string &text) {
    std::string t;
    if (const Truth truth = TrimTruth(text, t); truth != Truth::Open)
        return truth == Truth::Done;
    size_t split = std::string::npos;
    for (const char op : {'>', '<', '='}) {
        const size_t at = t.find(op);
        if (at != std::string::npos && (split == std::string::npos || at > split))
            split = at;
    }
    if (split == std::string::npos)
        return false;
    try {
        const double left = StrToReal(t.substr(0, split), false);
        const double right = StrToReal(t.substr(split + 1), false);
        const char op = t[split];
        const bool result = op == '>' ? left > right : op == '<' ? left < right : left == right;
        text = result ? "TRUE" : "FALSE";
        return true;
    } catch (const ECalcError &) {
        return false;
    }
}

// Needs exactly three comma-separated parts: a condition, a then-value and an else-value. Only the
// branch that is chosen is calculated, and without logic. Example: "1>0,5,6" gives "5".
bool IfFunc(std::string &text) {
    const size_t first = text.find(',');
    if (first == std::string::npos)
        return false;
    std::string condition = text.substr(0, first);
    const std::string rest = text.substr(first + 1);
    const size_t second = rest.find(',');
    if (second == std::string::npos)
        return false;
    const std::string thenValue = rest.substr(0, second);
    const std::string elseValue = rest.substr(second + 1);
    if (elseValue.find(',') != std::string::npos)
        return false;
    if (!StrToTF(condition))
        return false;
    try {
        text = CalcNumberText(StrToReal(condition == "TRUE" ? thenValue : elseValue, false));
        return true;
    } catch (const ECalcError &) {
        return false;
    }
}

// Takes a base and an exponent separated by the first comma, each an arithmetic expression.
bool PowerFunc(std::string &text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    try {
        const double base = StrToReal(text.substr(0, comma), false);
        const double exponent = StrToReal(text.substr(comma + 1), false);
        double result = 0;
        if (base > 0) {
            result = std::pow(base, exponent);
        } else if (base == 0) {
            // A zero base needs an exponent above 0.
            if (!(exponent > 0))
                return false;
            result = 0;
        } else {
            // A negative base needs a nonzero whole exponent. An odd exponent makes the result
            // negative. Example: -2 and 3 give 8, then -8, written "(0-8)".
            if (exponent == 0 || std::trunc(exponent) != exponent)
                return false;
            result = std::pow(-base, exponent);
            if (std::fmod(exponent, 2.0) != 0)
                result = -result;
        }
        text = SignedResult(CalcNumberText(result));
        return true;
    } catch (const ECalcError &) {
        return false;
    }
}

// Compares the two quoted texts byte by byte, as unsigned values. The answer is the difference at
// the first byte that differs, and the end of a text counts as 0. Example: "ab" and "ac" give
// "(0-1)"; "a" and "ab" give "(0-98)".
bool StrcompFunc(std::string &text) {
    std::string first, second;
    if (!SplitQuotedPair(text, first, second))
        return false;
    int difference = 0;
    for (size_t i = 0;; ++i) {
        const int a = i < first.size() ? static_cast<unsigned char>(first[i]) : 0;
        const int b = i < second.size() ? static_cast<unsigned char>(second[i]) : 0;
        if (a != b) {
            difference = a - b;
            break;
        }
        if (a == 0)
            break;
    }
    text = SignedResult(std::to_string(difference));
    return true;
}

bool PosFunc(std::string &text) {
    // The first double quote must open the text.
    if (text.empty() || text[0] != '"')
        return false;
    std::string needle, haystack;
    if (!SplitQuotedPair(text, needle, haystack))
        return false;
    // The 1-based byte position of the first text inside the second, or 0 when it is absent or the
    // first text is empty. Example: "b" in "abc" gives 2.
    const size_t at = needle.empty() ? std::string::npos : haystack.find(needle);
    text = std::to_string(at == std::string::npos ? 0 : at + 1);
    return true;
}

bool LengthFunc(std::string &text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    // Counts the bytes between the outer quotes, markers included. Example: "abc" in quotes gives
    // "3".
    text = std::to_string(text.size() - 2);
    return true;
}

// Takes three parts separated by semicolons: a condition, a value for true and a value for false.
// The condition is calculated as IF(condition,0,1) at precision 0, so "0" means true. The chosen
// part is returned as text.
bool IfFuncDRS(std::string &text) {
    const size_t first = text.find(';');
    if (first == std::string::npos)
        return false;
    const size_t second = text.find(';', first + 1);
    if (second == std::string::npos || text.find(';', second + 1) != std::string::npos)
        return false;
    std::string condition = "IF(" + text.substr(0, first) + ",0,1)";
    if (!CalculateStr(condition, 0))
        return false;
    std::string picked = condition == "0" ? text.substr(first + 1, second - first - 1) : text.substr(second + 1);
    std::string upper = picked;
    UpperAscii(upper);
    // A chosen part of the form CACULATE<digit>(expression), in any letter case, is calculated
    // with that digit as precision. Example: "CACULATE2(1/3)" gives "0.33". Parts of any other
    // form are returned as they stand.
    if (upper.size() >= 11 && upper.compare(0, 8, "CACULATE") == 0 && upper[8] >= '0' && upper[8] <= '9' &&
        upper[9] == '(' && upper.back() == ')') {
        std::string expression = picked.substr(10, picked.size() - 11);
        if (!CalculateStr(expression, upper[8] - '0'))
            return false;
        picked = expression;
    }
    text = picked;
    return true;
}

// Returns the text between the outer quotes; anything not enclosed in quotes fails.
bool SetstrFunc(std::string &text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    text = text.substr(1, text.size() - 2);
    return true;
}
