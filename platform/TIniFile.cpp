#include "TIniFile.h"

#include "Gb18030.h"
#include "SharedFileUpdate.h"

#include <QLocale>

#include <climits>
#include <optional>
#include <vector>

namespace {

// One line of the file: its bytes as they stand, and what they mean.
struct Line {
    enum Type { Other, Section, Key };
    QByteArray raw;
    Type type = Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed and unquoted
};

// The file split into lines; lines are parsed one by one so that a line the
// program does not understand is kept byte for byte when the file is written.
class IniLines {
public:
    explicit IniLines(const QByteArray &bytes) {
        qsizetype start = 0;
        const qsizetype n = bytes.size();
        while (start < n) {
            qsizetype end = start;
            while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
                ++end;
            lines.push_back(parse(bytes.mid(start, end - start)));
            if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
    }

    static Line parse(const QByteArray &raw) {
        Line line;
        line.raw = raw;
        const QString text = Gb18030::decode(raw).trimmed();
        if (text.startsWith(u'[')) {
            const qsizetype close = text.indexOf(u']');
            if (close > 0) {
                line.type = Line::Section;
                line.name = text.mid(1, close - 1).trimmed();
            }
            return line;
        }
        if (text.startsWith(u';'))
            return line;
        const qsizetype eq = text.indexOf(u'=');
        if (eq <= 0)
            return line;
        line.name = text.left(eq).trimmed();
        if (line.name.isEmpty())
            return line;
        line.type = Line::Key;
        QString v = text.mid(eq + 1).trimmed();
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        line.value = v;
        return line;
    }

    QByteArray bytes() const {
        QByteArray out;
        for (const Line &l : lines) {
            out += l.raw;
            out += "\r\n";
        }
        return out;
    }

    static bool same(const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }

    // Index of the first header of the section, or -1.
    qsizetype findSection(const QString &section) const {
        const QString wanted = section.trimmed();
        for (qsizetype i = 0; i < qsizetype(lines.size()); ++i)
            if (lines[i].type == Line::Section && same(lines[i].name, wanted))
                return i;
        return -1;
    }

    // One past the last line of the section that starts at header.
    qsizetype sectionEnd(qsizetype header) const {
        qsizetype i = header + 1;
        while (i < qsizetype(lines.size()) && lines[i].type != Line::Section)
            ++i;
        return i;
    }

    const Line *findKey(const QString &section, const QString &ident) const {
        const qsizetype h = findSection(section);
        if (h < 0)
            return nullptr;
        for (qsizetype i = h + 1, e = sectionEnd(h); i < e; ++i)
            if (lines[i].type == Line::Key && same(lines[i].name, ident.trimmed()))
                return &lines[i];
        return nullptr;
    }

    // Key lines of the first header of the section, first of equal names only.
    std::vector<const Line *> keys(const QString &section) const {
        std::vector<const Line *> out;
        const qsizetype h = findSection(section);
        if (h < 0)
            return out;
        for (qsizetype i = h + 1, e = sectionEnd(h); i < e; ++i) {
            if (lines[i].type != Line::Key)
                continue;
            bool seen = false;
            for (const Line *k : out)
                seen = seen || same(k->name, lines[i].name);
            if (!seen)
                out.push_back(&lines[i]);
        }
        return out;
    }

    void write(const QString &section, const QString &ident, const QString &value) {
        const QByteArray raw = Gb18030::encode(ident + u'=' + value);
        const qsizetype h = findSection(section);
        if (h < 0) {
            lines.push_back(parse(Gb18030::encode(u'[' + section + u']')));
            lines.push_back(parse(raw));
            return;
        }
        const qsizetype e = sectionEnd(h);
        for (qsizetype i = h + 1; i < e; ++i) {
            if (lines[i].type == Line::Key && same(lines[i].name, ident)) {
                lines[i] = parse(raw);
                return;
            }
        }
        qsizetype at = e; // after the last line of the section that is not blank
        while (at > h + 1 && lines[at - 1].raw.trimmed().isEmpty())
            --at;
        lines.insert(lines.begin() + at, parse(raw));
    }

    bool eraseSection(const QString &section) {
        bool changed = false;
        for (qsizetype h = findSection(section); h >= 0; h = findSection(section)) {
            lines.erase(lines.begin() + h, lines.begin() + sectionEnd(h));
            changed = true;
        }
        return changed;
    }

    bool deleteKey(const QString &section, const QString &ident) {
        bool changed = false;
        for (qsizetype h = 0; h < qsizetype(lines.size()); ++h) {
            if (lines[h].type != Line::Section || !same(lines[h].name, section.trimmed()))
                continue;
            for (qsizetype i = h + 1; i < sectionEnd(h);) {
                if (lines[i].type == Line::Key && same(lines[i].name, ident.trimmed())) {
                    lines.erase(lines.begin() + i);
                    changed = true;
                } else {
                    ++i;
                }
            }
        }
        return changed;
    }

    std::vector<Line> lines;
};

IniLines load(const QString &fileName) {
    return IniLines(SharedFileUpdate::read(fileName).value_or(QByteArray()));
}

bool hasLineBreak(const QString &s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

// Runs edit on the parsed file under the lock; writes only when edit reports
// a change. Any failure becomes EIniFileException.
void change(const QString &fileName, const std::function<bool(IniLines &)> &edit) {
    QString error;
    const bool ok = SharedFileUpdate::apply(
        fileName,
        [&](const QByteArray &current, bool) -> std::optional<QByteArray> {
            IniLines ini(current);
            if (!edit(ini))
                return std::nullopt;
            return ini.bytes();
        },
        &error);
    if (!ok)
        throw EIniFileException(QStringLiteral("Unable to write to %1 (%2)").arg(fileName, error));
}

// A 32-bit integer in the forms the settings use: decimal with sign, "$hex"
// or "0xhex".
std::optional<int> toInteger(const QString &text) {
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty() || t.startsWith(u'-') || t.startsWith(u'+'))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const qlonglong s = negative ? -v : v;
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL)
        return int(quint32(v)); // hex names the 32 bits
    if (s < INT_MIN || s > INT_MAX)
        return std::nullopt;
    return int(s);
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {}

QString TIniFile::ReadString(const QString &section, const QString &ident,
                             const QString &def) const {
    const IniLines ini = load(fileName_);
    const Line *key = ini.findKey(section, ident);
    return key ? key->value : def;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    const QString s = section.trimmed();
    const QString k = ident.trimmed();
    if (hasLineBreak(section) || hasLineBreak(ident) || hasLineBreak(value) ||
        s.contains(u']') || k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') ||
        k.startsWith(u';'))
        throw EIniFileException(
            QStringLiteral("Unable to write to %1: invalid entry [%2] %3").arg(fileName_, section, ident));
    change(fileName_, [&](IniLines &ini) {
        const Line *old = ini.findKey(s, k);
        if (old && old->name == k && Gb18030::decode(old->raw) == k + u'=' + value)
            return false;
        ini.write(s, k, value);
        return true;
    });
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const {
    return toInteger(ReadString(section, ident, QString())).value_or(def);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool def) const {
    const QString text = ReadString(section, ident, QString());
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<int> v = toInteger(text);
    return v ? *v != 0 : def;
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &section, const QString &ident, double def) const {
    const QString text = ReadString(section, ident, QString());
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    return ok ? v : def;
}

void TIniFile::WriteFloat(const QString &section, const QString &ident, double value) {
    WriteString(section, ident, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QDateTime TIniFile::ReadDateTime(const QString &section, const QString &ident,
                                 const QDateTime &def) const {
    QString text = ReadString(section, ident, QString()).trimmed();
    if (text.isEmpty())
        return def;
    text.replace(u'/', u'-').replace(u'T', u' ');
    static const char *const formats[] = {"yyyy-M-d H:m:s.z", "yyyy-M-d H:m:s", "yyyy-M-d H:m",
                                          "yyyy-M-d"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return def;
}

void TIniFile::WriteDateTime(const QString &section, const QString &ident, const QDateTime &value) {
    WriteString(section, ident, value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TIniFile::ReadSection(const QString &section, QStringList &strings) const {
    strings.clear();
    const IniLines ini = load(fileName_);
    for (const Line *k : ini.keys(section))
        strings << k->name;
}

void TIniFile::ReadSectionValues(const QString &section, QStringList &strings) const {
    strings.clear();
    const IniLines ini = load(fileName_);
    for (const Line *k : ini.keys(section))
        strings << k->name + u'=' + k->value;
}

void TIniFile::ReadSections(QStringList &strings) const {
    strings.clear();
    const IniLines ini = load(fileName_);
    for (const Line &l : ini.lines) {
        if (l.type != Line::Section)
            continue;
        bool seen = false;
        for (const QString &s : strings)
            seen = seen || IniLines::same(s, l.name);
        if (!seen)
            strings << l.name;
    }
}

bool TIniFile::SectionExists(const QString &section) const {
    return load(fileName_).findSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const {
    return load(fileName_).findKey(section, ident) != nullptr;
}

void TIniFile::EraseSection(const QString &section) {
    change(fileName_, [&](IniLines &ini) { return ini.eraseSection(section); });
}

void TIniFile::DeleteKey(const QString &section, const QString &ident) {
    change(fileName_, [&](IniLines &ini) { return ini.deleteKey(section, ident); });
}
