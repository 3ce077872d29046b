#include "IniText.h"

#include "Gb18030.h"

#include <QSet>

#include <algorithm>

IniText::IniText(const QByteArray &bytes) {
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    const char *text = bytes.constData();
    lines_.reserve(size_t(bytes.count('\n') + 1));
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines_.push_back(parse(bytes.mid(start, end - start)));
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

IniText::Line IniText::parse(const QByteArray &raw) {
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

QByteArray IniText::bytes() const {
    QByteArray out;
    for (const Line &l : lines_) {
        out += l.raw;
        out += "\r\n";
    }
    return out;
}

bool IniText::same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Folded code point by code point, as the comparison without regard to case
// folds them: two names are the same exactly when their keys are equal.
QString IniText::caseKey(const QString &name) {
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c))
            key.append(QChar(QChar::highSurrogate(c))).append(QChar(QChar::lowSurrogate(c)));
        else
            key.append(QChar(c));
    }
    return key;
}

qsizetype IniText::findSection(const QString &section) const {
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i)
        if (lines_[i].type == Line::Section && same(lines_[i].name, wanted))
            return i;
    return -1;
}

qsizetype IniText::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < qsizetype(lines_.size()) && lines_[i].type != Line::Section)
        ++i;
    return i;
}

const IniText::Line *IniText::findKey(const QString &section, const QString &ident) const {
    const qsizetype h = findSection(section);
    if (h < 0)
        return nullptr;
    for (qsizetype i = h + 1, e = sectionEnd(h); i < e; ++i)
        if (lines_[i].type == Line::Key && same(lines_[i].name, ident.trimmed()))
            return &lines_[i];
    return nullptr;
}

std::vector<const IniText::Line *> IniText::keys(const QString &section) const {
    std::vector<const Line *> out;
    const qsizetype h = findSection(section);
    if (h < 0)
        return out;
    QSet<QString> seen;
    for (qsizetype i = h + 1, e = sectionEnd(h); i < e; ++i) {
        if (lines_[i].type != Line::Key)
            continue;
        const qsizetype known = seen.size();
        seen.insert(caseKey(lines_[i].name));
        if (seen.size() > known)
            out.push_back(&lines_[i]);
    }
    return out;
}

QString IniText::ReadString(const QString &section, const QString &ident, const QString &def) const {
    const Line *key = findKey(section, ident);
    return key ? key->value : def;
}

QStringList IniText::ReadSection(const QString &section) const {
    QStringList strings;
    for (const Line *k : keys(section))
        strings << k->name;
    return strings;
}

QStringList IniText::ReadSectionValues(const QString &section) const {
    QStringList strings;
    for (const Line *k : keys(section))
        strings << k->name + u'=' + k->value;
    return strings;
}

QStringList IniText::ReadSections() const {
    QStringList strings;
    QSet<QString> seen;
    for (const Line &l : lines_) {
        if (l.type != Line::Section)
            continue;
        const qsizetype known = seen.size();
        seen.insert(caseKey(l.name));
        if (seen.size() > known)
            strings << l.name;
    }
    return strings;
}

void IniText::ReadSectionsAndKeys(QStringList &names, QList<QStringList> &keys) const {
    names.clear();
    keys.clear();
    QSet<QString> seen, seenKeys;
    bool first = false; // in the first block of its section
    for (const Line &l : lines_) {
        if (l.type == Line::Section) {
            const qsizetype known = seen.size();
            seen.insert(caseKey(l.name));
            first = seen.size() > known;
            if (first) {
                names << l.name;
                keys.append(QStringList());
                seenKeys.clear();
            }
        } else if (l.type == Line::Key && first) {
            const qsizetype known = seenKeys.size();
            seenKeys.insert(caseKey(l.name));
            if (seenKeys.size() > known)
                keys.last() << l.name;
        }
    }
}

bool IniText::SectionExists(const QString &section) const { return findSection(section) >= 0; }

bool IniText::ValueExists(const QString &section, const QString &ident) const {
    return findKey(section, ident) != nullptr;
}

bool IniText::Writable(const QString &section, const QString &ident, const QString &value) {
    const auto hasLineBreak = [](const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); };
    const QString k = ident.trimmed();
    return !hasLineBreak(section) && !hasLineBreak(ident) && !hasLineBreak(value) && !section.trimmed().contains(u']') &&
           !k.isEmpty() && !k.contains(u'=') && !k.startsWith(u'[') && !k.startsWith(u';');
}

bool IniText::WriteString(const QString &section, const QString &ident, const QString &value) {
    const QString s = section.trimmed();
    const QString k = ident.trimmed();
    const Line *old = findKey(s, k);
    if (old && old->name == k && Gb18030::decode(old->raw) == k + u'=' + value)
        return false;
    const QByteArray raw = Gb18030::encode(k + u'=' + value);
    const qsizetype h = findSection(s);
    if (h < 0) {
        lines_.push_back(parse(Gb18030::encode(u'[' + s + u']')));
        lines_.push_back(parse(raw));
        return true;
    }
    const qsizetype e = sectionEnd(h);
    for (qsizetype i = h + 1; i < e; ++i) {
        if (lines_[i].type == Line::Key && same(lines_[i].name, k)) {
            lines_[i] = parse(raw);
            return true;
        }
    }
    qsizetype at = e; // after the last line of the section that is not blank
    while (at > h + 1 && lines_[at - 1].raw.trimmed().isEmpty())
        --at;
    lines_.insert(lines_.begin() + at, parse(raw));
    return true;
}

bool IniText::EraseSection(const QString &section) {
    bool changed = false;
    for (qsizetype h = findSection(section); h >= 0; h = findSection(section)) {
        lines_.erase(lines_.begin() + h, lines_.begin() + sectionEnd(h));
        changed = true;
    }
    return changed;
}

bool IniText::DeleteKey(const QString &section, const QString &ident) {
    bool changed = false;
    for (qsizetype h = 0; h < qsizetype(lines_.size()); ++h) {
        if (lines_[h].type != Line::Section || !same(lines_[h].name, section.trimmed()))
            continue;
        const qsizetype end = sectionEnd(h);
        const auto gone = std::remove_if(lines_.begin() + h + 1, lines_.begin() + end, [&](const Line &l) {
            return l.type == Line::Key && same(l.name, ident.trimmed());
        });
        changed = changed || gone != lines_.begin() + end;
        lines_.erase(gone, lines_.begin() + end);
    }
    return changed;
}
