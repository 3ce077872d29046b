// Unitpfunction: file, menu, number, pinyin, Chinese numeral and record
// helpers. Nothing in the program calls them; they keep the unit whole.

#include "Unitpfunction.h"

#include "EIniFileException.h"
#include "Gb18030.h"
#include "ReplaceFile.h"
#include "TIniFile.h"
#include "TempFolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <array>
#include <optional>

QString FormClassName;
std::unique_ptr<QLockFile> MutexHandle;

namespace {

// x with exactly n decimals, halves away from zero as in the calculator;
// no decimal point for n = 0.
QString FixedDecimals(double x, int n) {
    // CalcFixedText throws for a value it cannot write. The empty text that results here is what
    // SpellDigits takes as its signal to fall back to the plain form.
    try {
        return QString::fromStdString(CalcFixedText(x, n));
    } catch (const ECalcError &) {
        return QString();
    }
}

// The shortest text of x (15 significant digits).
QString ShortText(double x) {
    // A value that is not finite gives an empty text. For such a value both texts in SpellDigits
    // are empty, so dxXuhao and dxMoney return an empty string.
    try {
        return QString::fromStdString(CalcNumberText(x));
    } catch (const ECalcError &) {
        return QString();
    }
}

// Repeats each rewrite at its first occurrence until it no longer matches.
QString Rewrite(QString text, std::initializer_list<std::pair<const char16_t *, const char16_t *>> rules) {
    // Rules run in list order, and each one is applied to exhaustion before the next starts. Each
    // search restarts from the beginning of the text. Every rule passed in this unit maps two
    // characters to one, so each replacement shortens the text and the loops end.
    for (const auto &[from, to] : rules) {
        const QString f = QString::fromUtf16(from), t = QString::fromUtf16(to);
        for (qsizetype at = text.indexOf(f); at >= 0; at = text.indexOf(f))
            text.replace(at, f.size(), t);
    }
    return text;
}

// A number spelled digit by digit: the sign "负", and each digit's numeral
// followed by its place mark, from the fixed text of |x| with n (clamped to
// 0..maxDecimals) decimals; or, for a number too long for that, its plain
// signed text.
struct Spelled {
    QString sign, text;
    std::optional<QString> plain;
};

// Walks the fixed text from its last character, giving each digit its numeral and the mark for its
// power of ten. For example, in dxXuhao x = 12.5 with n = 1 gives "12.5". Walking back: '5'
// becomes "五X", the point is skipped, '2' becomes "二点" and '1' becomes "一十", giving "一十二点五X".
Spelled SpellDigits(double x, int n, int maxDecimals, const QString &numerals, QString (*place)(int)) {
    Spelled spelled;
    spelled.sign = x < 0 ? QStringLiteral("负") : QString();
    n = std::clamp(n, 0, maxDecimals);
    const QString fixed = FixedDecimals(std::abs(x), n);
    const QString shortest = ShortText(std::abs(x));
    // point is the number of integer digits. More than 14 of them, or an "E" in the short form,
    // means the place tables cannot spell the number.
    const qsizetype point = fixed.contains(u'.') ? fixed.indexOf(u'.') : fixed.size();
    if (shortest.contains(u'E', Qt::CaseInsensitive) || point > 14 || fixed.isEmpty()) {
        spelled.plain = ShortText(x);
        return spelled;
    }
    // p is the power of ten of the digit being read. Starting at -n gives the last decimal place
    // -n and the first integer digit place 0.
    int p = -n;
    for (qsizetype i = fixed.size() - 1; i >= 0; --i) {
        const QChar ch = fixed.at(i);
        if (ch == u'.')
            continue;
        // The fixed text of |x| holds only digits and one point, so ch - '0' indexes the ten
        // numerals.
        spelled.text.prepend(numerals.at(ch.unicode() - u'0') + place(p));
        ++p;
    }
    return spelled;
}

// Every decimal place is marked "X" so that dxXuhao can trim trailing zero decimals as "○X" pairs
// and then drop the marks. Place 0 carries "点", which becomes the decimal point or is removed when
// no fraction remains.
QString XuhaoPlace(int p) {
    static const char16_t *marks[] = {u"点", u"十", u"百", u"千", u"万", u"十", u"百", u"千",
                                      u"亿", u"十", u"百", u"千", u"兆", u"十", u"百", u"千"};
    if (p < 0)
        return QStringLiteral("X");
    return p < 16 ? QString::fromUtf16(marks[p]) : QString();
}

// Places -1 to -4 are the four fraction units. Place 0 is the yuan mark, which dxMoney removes
// when it leads.
QString MoneyPlace(int p) {
    static const char16_t *fractions[] = {u"角", u"分", u"厘", u"毫"};
    static const char16_t *marks[] = {u"元", u"拾", u"佰", u"仟", u"万", u"拾", u"佰", u"仟", u"亿", u"拾",
                                      u"佰", u"仟", u"兆", u"拾", u"佰", u"仟", u"吉", u"拾", u"佰", u"仟"};
    if (p < 0)
        return p >= -4 ? QString::fromUtf16(fractions[-p - 1]) : QString();
    return p < 20 ? QString::fromUtf16(marks[p]) : QString();
}

// "{name=value}" records with the given brackets.
QString RecordValue(const QString &open, const QString &close, const QString &name, const QString &text,
                    const QString &def) {
    // The first "{name=" wins. Because the bracket is part of the marker, "{xa=" does not match
    // the name "a". The value runs to the first closing bracket after it, or to the end when there
    // is none. For example, GetNeed("a", "x{a=5}y{a=6}", "d") gives "5".
    const QString marker = open + name + u'=';
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return def;
    QString rest = text.mid(at + marker.size());
    const qsizetype end = rest.indexOf(close);
    if (end >= 0)
        rest.truncate(end);
    return rest;
}

} // namespace

// --- Files and menus ------------------------------------------------------------------------------------

bool Pancopyfile(const QString &source, const QString &destination) {
    return ReplaceFile::Copy(source, destination);
}

// With a file name, the current list is read from the menu items rather than the settings, and a
// missing item counts as an empty slot. The settings are written back in both modes.
void lastopenmenu(const QString &fileName, QAction *separator, QAction *item1, QAction *item2, QAction *item3,
                  QAction *item4, QAction *item5, const QString &iniPath) {
    const std::array<QAction *, 5> items{item1, item2, item3, item4, item5};
    const QString section = QStringLiteral("lastopen");
    std::array<QString, 5> list;
    try {
        TIniFile ini(iniPath);
        for (int k = 0; k < 5; ++k)
            list[size_t(k)] = fileName.isEmpty()
                                  ? ini.ReadString(section, QString::number(k + 1), QString())
                                  : (items[size_t(k)] ? items[size_t(k)]->text() : QString());
        // An earlier occurrence of the file in slots 2 to 5 is removed and the tail closes up;
        // then the file goes to the front unless it is already first. For example, [A,B,C,D,E]
        // opening C becomes [A,B,D,E,""] and then [C,A,B,D,E].
        if (!fileName.isEmpty()) {
            for (int k = 1; k < 5; ++k)
                if (list[size_t(k)] == fileName) {
                    for (int j = k; j < 4; ++j)
                        list[size_t(j)] = list[size_t(j) + 1];
                    list[4].clear();
                }
            if (fileName != list[0]) {
                for (int j = 4; j > 0; --j)
                    list[size_t(j)] = list[size_t(j) - 1];
                list[0] = fileName;
            }
        }
        for (int k = 0; k < 5; ++k)
            if (QAction *item = items[size_t(k)]) {
                item->setText(list[size_t(k)]);
                item->setVisible(!list[size_t(k)].isEmpty());
            }
        // The separator shows only while the first slot is filled.
        if (separator)
            separator->setVisible(!list[0].isEmpty());
        for (int k = 0; k < 5; ++k)
            ini.WriteString(section, QString::number(k + 1), list[size_t(k)]);
    } catch (const EIniFileException &) {
        // The list is a convenience; failures are not reported.
    }
}

// Hidden and system folders are included, "." and ".." are not. The list is appended to rather
// than cleared, and the order is whatever the file system gives.
int ReadDirectoryNames(const QString &folder, QStringList &list) {
    const QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    list.append(names);
    return int(names.size());
}

QString SlashSep(const QString &path, const QString &name) {
    if (path.isEmpty())
        return name;
    // A path that already ends in "/" gets no second one; name is not trimmed.
    return path.endsWith(u'/') ? path + name : path + u'/' + name;
}

// --- Numbers as text --------------------------------------------------------------------------------------

int BinToInt(const QString &text) {
    // Accumulating in an unsigned 32-bit value lets digits beyond 32 shift the high bits out
    // without overflow. For example, "101" gives 5.
    quint32 value = 0;
    for (const QChar ch : text) {
        if (ch != u'0' && ch != u'1')
            return -1;
        value = (value << 1) | (ch == u'1' ? 1u : 0u);
    }
    return static_cast<int>(value);
}

// Taking i modulo 32 makes more than 32 digits repeat the bit pattern; digits of 0 or less gives
// "". For example, IntToBin(5, 4) gives "0101".
QString IntToBin(int value, int digits) {
    QString text;
    for (int i = digits - 1; i >= 0; --i)
        text += (static_cast<quint32>(value) >> (i % 32)) & 1u ? u'1' : u'0';
    return text;
}

// Example: 1005 spells "一千○百○十五点". The zero rules reduce it to "一千○○五点" and then "一千○五点", and the
// trailing point is removed, giving "一千○五".
QString dxXuhao(double x, int n) {
    const Spelled spelled = SpellDigits(x, n, 8, QStringLiteral("○一二三四五六七八九"), XuhaoPlace);
    if (spelled.plain)
        return *spelled.plain;
    const QString &sign = spelled.sign;
    QString text = Rewrite(spelled.text, {{u"○十", u"○"}, {u"○百", u"○"}, {u"○千", u"○"}, {u"○点", u"点"}, {u"○万", u"万"},
                          {u"○亿", u"亿"}, {u"○兆", u"兆"}, {u"○○", u"○"}, {u"亿万", u"亿"}, {u"兆亿", u"兆"}});
    // A leading "一十" becomes "十", so 15 reads "十五".
    if (text.startsWith(QStringLiteral("一十")))
        text.remove(0, 1);
    // Trailing zero decimals each appear as "○X". For example, 2.50 with n = 2 spells "二点五X○X",
    // which is cut to "二点五X" and then "二点五".
    while (text.endsWith(QStringLiteral("○X")))
        text.chop(2);
    text.remove(u'X');
    if (text.indexOf(u'点') >= 0 && text.indexOf(u'点') == text.size() - 1)
        text.chop(1);
    if (text.indexOf(u'○') >= 0 && text.indexOf(u'○') == text.size() - 1)
        text.chop(1);
    // A value whose digits all reduce away, such as 0 or a small negative rounded to 0 decimals,
    // answers "○" without the sign.
    if (text.isEmpty())
        return QStringLiteral("○");
    // For example, 0.5 reduces to "点五", and a zero is put in front of it.
    if (text.startsWith(u'点'))
        return sign + u'○' + text;
    return sign + text;
}

// Example: 10.5 with n = 2 spells "壹拾零元伍角零分", which becomes "壹拾元伍角零分". A trailing zero fraction
// unit is kept.
QString dxMoney(double x, int n) {
    const Spelled spelled = SpellDigits(x, n, 4, QStringLiteral("零壹贰叁肆伍陆柒捌玖"), MoneyPlace);
    if (spelled.plain)
        return *spelled.plain;
    QString text = Rewrite(spelled.text, {{u"零拾", u"零"}, {u"零佰", u"零"}, {u"零仟", u"零"}, {u"零元", u"元"}, {u"零万", u"万"},
                          {u"零亿", u"亿"}, {u"零兆", u"兆"}, {u"零吉", u"吉"}, {u"零零", u"零"}, {u"亿万", u"亿"},
                          {u"兆亿", u"兆"}, {u"吉兆", u"吉"}});
    // A zero integer part leaves only the yuan mark in front, so 0.5 with n = 1 gives "伍角".
    if (text.startsWith(u'元'))
        text.remove(0, 1);
    return spelled.sign + text;
}

// --- Records in text ----------------------------------------------------------------------------------------

QString GetNeed(const QString &name, const QString &text, const QString &def) {
    return RecordValue(QStringLiteral("{"), QStringLiteral("}"), name, text, def);
}

QString GetNeedzkh(const QString &name, const QString &text, const QString &def) {
    return RecordValue(QStringLiteral("["), QStringLiteral("]"), name, text, def);
}

// The value is trimmed before reading, so "{w= 2.5 }" gives 2.5. An empty or unreadable value
// gives def.
double GetNeedReal(const QString &name, const QString &text, double def) {
    const QString value = GetNeed(name, text, QString());
    double number = 0;
    if (value.isEmpty() || !CalcReadNumber(value.trimmed().toStdString(), number))
        return def;
    return number;
}

// Only the first record of the name is replaced. For example, WrNeed("a", "x{a=1}y", "2") gives
// "x{a=2}y". A new record follows a CRLF unless the text is empty.
QString WrNeed(const QString &name, const QString &text, const QString &value) {
    const QString marker = u'{' + name + u'=';
    const QString record = marker + value + u'}';
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return text.isEmpty() ? record : text + QStringLiteral("\r\n") + record;
    const qsizetype close = text.indexOf(u'}', at + marker.size());
    const QString after = close >= 0 ? text.mid(close + 1) : text.mid(at + marker.size());
    return text.left(at) + record + after;
}

// --- Instances and windows --------------------------------------------------------------------------------------

bool EnumApps(void *, void **) { return true; }

// Characters other than letters, digits, '-' and '_' become '_', so the name can serve as a file
// name; "my app" becomes "my_app".
bool isNextInstance(const QString &name) {
    QString safe = name;
    for (QChar &ch : safe)
        if (!ch.isLetterOrNumber() && ch != u'-' && ch != u'_')
            ch = u'_';
    const QString path = TempFolder::path() + safe + QStringLiteral(".instance");
    // A repeat call in the process that already holds this lock answers false without locking
    // again.
    if (MutexHandle && MutexHandle->fileName() == path)
        return false;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    // A wait of 0 makes a single attempt with no waiting.
    if (!lock->tryLock(0))
        return true;
    // Replacing the pointer destroys any lock held for an earlier name, which releases it.
    MutexHandle = std::move(lock);
    return false;
}

// --- Pinyin initials ----------------------------------------------------------------------------------------------

namespace {

// The initial of the character whose first two bytes are bytes[at], bytes[at + 1].
QString InitialOf(const QByteArray &bytes, qsizetype at) {
    // A character needs two bytes. Codes below the first range, or above the last bound, have no
    // initial.
    if (at + 1 >= bytes.size())
        return QString();
    const int code = static_cast<unsigned char>(bytes[at]) * 256 + static_cast<unsigned char>(bytes[at + 1]);
    struct Range {
        int last;
        char letter;
    };
    static constexpr Range ranges[] = {
        {0xB0C4, 'A'}, {0xB2C0, 'B'}, {0xB4ED, 'C'}, {0xB6E9, 'D'}, {0xB7A1, 'E'}, {0xB8C0, 'F'},
        {0xB9FD, 'G'}, {0xBBF6, 'H'}, {0xBFA5, 'J'}, {0xC0AB, 'K'}, {0xC2E7, 'L'}, {0xC4C2, 'M'},
        {0xC5B5, 'N'}, {0xC5BD, 'O'}, {0xC6D9, 'P'}, {0xC8BA, 'Q'}, {0xC8F9, 'R'}, {0xCBF9, 'S'},
        {0xCDD9, 'T'}, {0xCEF3, 'W'}, {0xD1B8, 'X'}, {0xD4D0, 'Y'}, {0xD7F9, 'Z'},
    };
    if (code < 0xB0A1)
        return QString();
    // The bounds ascend, so the first bound at or above the code gives the letter.
    for (const Range &range : ranges)
        if (code <= range.last)
            return QString(QChar::fromLatin1(range.letter));
    return QString();
}

} // namespace

// Only the first encoded character is looked at.
QString GetPYindexChar(const QString &text) { return InitialOf(Gb18030::encode(text), 0); }

QString GetPYString(const QString &text) {
    const QByteArray bytes = Gb18030::encode(text);
    QString result;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A byte above 0x7F starts a two-byte step. An unlisted character adds nothing, while
        // ASCII bytes other than the blank are copied.
        if (byte > 0x7F) {
            result += InitialOf(bytes, i);
            i += 2;
            continue;
        }
        if (byte != ' ')
            result += QChar::fromLatin1(char(byte));
        ++i;
    }
    return result;
}
