/*
 * Parses GB18030 settings text into per-line views and keeps sorted name indexes for look-ups that
 * ignore case. The constructor decodes the bytes in blocks that end at line breaks, walks bytes
 * and characters in step to cut lines, and hands each line to parse; reindex then builds the
 * header and key indexes and marks which line of each name counts. Reads go through findSection,
 * firstNamed and findKey. Writes replace, insert or drop Line entries, store new bytes through
 * own, and end with settle, which either reindexes or rebuilds the whole text once its stores
 * outgrow the lines. Every Line views data in rawStore_ and textStore_, so those stores must
 * outlive the lines.
 */
#include "IniText.h"

#include "Gb18030.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace {

// Bytes decoded at once: whole lines, so that a multi-byte character never
// straddles two blocks (no GB18030 sequence holds a CR or LF byte).
constexpr qsizetype DecodeBlock = 1 << 20;

bool isBreak(char c) { return c == '\r' || c == '\n'; }
bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// Every byte is ORed together, so the loop needs no branch; any byte with the high bit set leaves
// the result at 0x80 or above.
bool isAscii(QByteArrayView bytes) {
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// CR and LF are each counted, so CR LF counts as two; decodeGb18030 counts both of its sides this
// way.
template <class Text>
qsizetype countBreaks(const Text &text) {
    qsizetype n = 0;
    for (const auto c : text)
        n += isBreak(c) ? 1 : 0;
    return n;
}

// The text of lines that hold a byte beyond ASCII. Every line break byte
// gives one line break character; should the converter ever disagree, the
// lines are decoded one by one.
QString decodeGb18030(QByteArrayView bytes) {
    QString text = Gb18030::decode(bytes.toByteArray());
    // The constructor cuts bytes and characters into lines in step, and that only lines up when
    // both sides hold the same breaks.
    if (countBreaks(text) == countBreaks(bytes))
        return text;
    text.clear();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && !isBreak(bytes[end]))
            ++end;
        text += Gb18030::decode(bytes.sliced(start, end - start).toByteArray());
        if (end < bytes.size())
            text += QChar::fromLatin1(bytes[end]);
        start = end + 1;
    }
    return text;
}

// Appends the text of bytes, which end at a line break or at the end of the
// file: runs of plain ASCII lines as they are, the others through the
// converter.
void appendDecoded(QByteArrayView bytes, QString &text) {
    qsizetype start = 0;
    bool ascii = true;
    // Emits the pending run from start to end, either as Latin-1, which maps ASCII bytes
    // unchanged, or through the converter.
    const auto flush = [&](qsizetype end) {
        const QByteArrayView run = bytes.sliced(start, end - start);
        if (ascii)
            text += QLatin1String(run.data(), run.size());
        else
            text += decodeGb18030(run);
        start = end;
    };
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = at;
        while (end < bytes.size() && !isBreak(bytes[end]))
            ++end;
        // The break byte stays with its line. For CR LF, the LF forms a line of its own, and that
        // line is ASCII.
        end = qMin(end + 1, bytes.size());
        const bool lineAscii = isAscii(bytes.sliced(at, end - at));
        // A run is flushed only when the kind changes; e.g. three ASCII lines and then one
        // non-ASCII line give one Latin-1 append and one converter call.
        if (at > start && lineAscii != ascii)
            flush(at);
        ascii = lineAscii;
        at = end;
    }
    flush(bytes.size());
}

} // namespace

IniText::IniText(const QByteArray &bytes) {
    // The bytes are stored first so that the views made below point into data kept as long as this
    // text.
    rawStore_.append(bytes);
    const QByteArrayView raw(rawStore_.last());
    const qsizetype n = raw.size();
    QString text;
    text.reserve(n); // a byte never gives more than one UTF-16 unit
    for (qsizetype start = 0; start < n;) {
        qsizetype cut = qMin(start + DecodeBlock, n);
        // The cut moves forward until just past a break, so a block ends at a line end; a single
        // huge line becomes one block.
        while (cut < n && !isBreak(raw[cut - 1]))
            ++cut;
        appendDecoded(raw.sliced(start, cut - start), text);
        start = cut;
    }
    textStore_.append(text);
    const QStringView chars(textStore_.last());

    // One line per break byte plus one is an upper bound, since CR LF counts twice but ends one
    // line.
    lines_.reserve(size_t(countBreaks(raw) + 1));
    // b walks the bytes and t the characters; the equal break counts make line k of one side match
    // line k of the other.
    qsizetype b = 0, t = 0;
    while (b < n) {
        qsizetype be = b, te = t;
        while (be < n && !isBreak(raw[be]))
            ++be;
        while (te < chars.size() && !isBreak(chars[te]))
            ++te;
        lines_.push_back(parse(raw.sliced(b, be - b), chars.sliced(t, te - t)));
        // A CR followed directly by LF ends one line, not two; a lone CR or a lone LF each end a
        // line.
        if (be + 1 < n && raw[be] == '\r' && raw[be + 1] == '\n') {
            ++be;
            ++te;
        }
        // Text that ends in a break gives no empty last line, because the loop stops at n; empty
        // bytes give no lines at all.
        b = be + 1;
        t = qMin(te + 1, chars.size());
    }
    reindex();
}

IniText::Line IniText::parse(QByteArrayView raw, QStringView line) {
    Line l;
    l.raw = raw;
    const QStringView text = line.trimmed();
    // A line that starts with "[" is never a key: without a "]" it stays Other, and "[]" gives a
    // section with an empty name.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            l.type = Line::Section;
            l.name = text.sliced(1, close - 1).trimmed();
            l.hash = nameHash(l.name);
        }
        return l;
    }
    if (text.startsWith(u';'))
        return l;
    const qsizetype eq = text.indexOf(u'=');
    // This covers both a line without "=" and one that starts with it, such as "=x".
    if (eq <= 0)
        return l;
    l.name = text.first(eq).trimmed();
    if (l.name.isEmpty())
        return l;
    l.type = Line::Key;
    l.hash = nameHash(l.name);
    QStringView v = text.sliced(eq + 1).trimmed();
    // Quotes come off only as a matching pair: "x" gives x, while "x' or a lone quote stays as it
    // is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    l.value = v;
    return l;
}

// The bytes and their text are kept before parsing so that the returned Line points into stored
// data.
IniText::Line IniText::own(const QByteArray &raw) {
    rawStore_.append(raw);
    textStore_.append(Gb18030::decode(raw));
    return parse(QByteArrayView(rawStore_.last()), QStringView(textStore_.last()));
}

// Every line gets CR LF, so a file that used LF alone, or had no final break, comes back with CR
// LF after every line.
QByteArray IniText::bytes() const {
    qsizetype size = 0;
    for (const Line &l : lines_)
        size += l.raw.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const Line &l : lines_) {
        out += l.raw;
        out += "\r\n";
    }
    return out;
}

qsizetype IniText::HeldBytes() const {
    qsizetype held = 0;
    for (const QByteArray &raw : rawStore_)
        held += qsizetype(sizeof raw + sizeof(QString)) + raw.size();
    for (const QString &text : textStore_)
        held += text.size() * qsizetype(sizeof(QChar));
    return held;
}

void IniText::settle() {
    qsizetype used = 0;
    for (const Line &l : lines_)
        used += l.raw.size() + 2;
    qsizetype stored = 0;
    for (const QByteArray &raw : std::as_const(rawStore_))
        stored += raw.size();
    // The text of a store is never longer than its bytes. Each write adds a
    // store, so the number of stores is bounded as well as their bytes.
    constexpr qsizetype Slack = 4096;
    // E.g. with 10,000 bytes in use, a rebuild happens once the stores hold more than 24,096
    // bytes, or with 100 lines once there are 165 stores; rebuilding from bytes() leaves a single
    // store.
    if (stored > 2 * used + Slack || rawStore_.size() > qsizetype(lines_.size()) + Slack / 64)
        *this = IniText(bytes());
    else
        reindex();
}

// Qt's comparison that ignores case; nameHash folds names the same way, so names that match here
// have equal hashes.
bool IniText::same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Folded code point by code point, as the comparison without regard to case
// folds them: names that are the same have equal hashes. The hash is seeded
// per run, so no file can be made whose names all share one.
size_t IniText::nameHash(QStringView name) {
    QVarLengthArray<char16_t, 128> folded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        // A valid surrogate pair is folded as one code point; a lone surrogate is folded on its
        // own.
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            folded.append(QChar::highSurrogate(c));
            folded.append(QChar::lowSurrogate(c));
        } else {
            folded.append(char16_t(c));
        }
    }
    return qHash(QStringView(folded.constData(), folded.size()), QHashSeed::globalSeed());
}

void IniText::reindex() {
    sections_.clear();
    keys_.clear();
    // Headers are counted first so that both vectors can be reserved: headers go to sections_, and
    // at most the remaining lines go to keys_.
    size_t headers = 0;
    for (const Line &l : lines_)
        headers += l.type == Line::Section ? 1 : 0;
    sections_.reserve(headers);
    keys_.reserve(lines_.size() - headers);
    // The value stays -1 until the first header, so keys above any section stay out of the index
    // and cannot be found.
    qsizetype header = -1;
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        Line &l = lines_[i];
        l.first = false;
        if (l.type == Line::Section) {
            header = i;
            // All headers share block -1, so equal names group across the whole file; keys use
            // their header's line, so they group within one block.
            sections_.push_back({l.hash, -1, i});
        } else if (l.type == Line::Key && header >= 0) {
            keys_.push_back({l.hash, header, i});
        }
    }
    // Within each run of one block and hash (lines in file order), a line
    // counts unless an earlier one of the run that counts has the same name
    // (a run holds one name but where two hashes meet).
    std::vector<qsizetype> counted;
    for (std::vector<Named> *index : {&sections_, &keys_}) {
        // The sort goes by block, hash and then line, so each run of one block and hash lists its
        // lines in file order, and the earliest line of a name is met first.
        std::sort(index->begin(), index->end());
        for (auto it = index->begin(); it != index->end(); ++it) {
            if (it == index->begin() || (it - 1)->block != it->block || (it - 1)->hash != it->hash)
                counted.clear();
            Line &l = lines_[it->line];
            l.first = std::none_of(counted.begin(), counted.end(),
                                   [&](qsizetype line) { return same(lines_[line].name, l.name); });
            if (l.first)
                counted.push_back(it->line);
        }
    }
}

qsizetype IniText::firstNamed(const std::vector<Named> &index, qsizetype block, QStringView name) const {
    const Named key{nameHash(name), block, -1};
    // With line -1, lower_bound lands on the first entry of this block and hash; the scan then
    // passes over other names that collide and later lines of the same name, whose first mark is
    // false.
    for (auto it = std::lower_bound(index.begin(), index.end(), key);
         it != index.end() && it->block == block && it->hash == key.hash; ++it)
        if (lines_[it->line].first && same(lines_[it->line].name, name))
            return it->line;
    return -1;
}

// Headers are indexed under block -1, so that block is searched.
qsizetype IniText::findSection(QStringView section) const { return firstNamed(sections_, -1, section.trimmed()); }

qsizetype IniText::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    // The scan stops at the next header of any name, so this ends one block, not every block with
    // that name.
    while (i < qsizetype(lines_.size()) && lines_[i].type != Line::Section)
        ++i;
    return i;
}

const IniText::Line *IniText::findKey(QStringView section, QStringView ident) const {
    const qsizetype h = findSection(section);
    if (h < 0)
        return nullptr;
    // Only the first block of the section's name is searched; a key that appears only in a later
    // block of that name is not found.
    const qsizetype line = firstNamed(keys_, h, ident.trimmed());
    return line < 0 ? nullptr : &lines_[line];
}

std::vector<const IniText::Line *> IniText::keys(qsizetype header) const {
    std::vector<const Line *> out;
    if (header < 0)
        return out;
    for (qsizetype i = header + 1, e = sectionEnd(header); i < e; ++i)
        if (lines_[i].type == Line::Key && lines_[i].first)
            out.push_back(&lines_[i]);
    return out;
}

QString IniText::ReadString(const QString &section, const QString &ident, const QString &def) const {
    const Line *key = findKey(section, ident);
    return key ? key->value.toString() : def;
}

QStringList IniText::ReadSection(const QString &section) const {
    QStringList strings;
    for (const Line *k : keys(findSection(section)))
        strings << k->name.toString();
    return strings;
}

QStringList IniText::ReadSectionValues(const QString &section) const {
    QStringList strings;
    for (const Line *k : keys(findSection(section)))
        strings << k->name.toString() + u'=' + k->value.toString();
    return strings;
}

QStringList IniText::ReadSections() const {
    QStringList strings;
    for (const Line &l : lines_)
        if (l.type == Line::Section && l.first)
            strings << l.name.toString();
    return strings;
}

void IniText::ReadSectionsAndKeys(QStringList &names, QList<QStringList> &keys) const {
    names.clear();
    keys.clear();
    bool first = false; // in the first block of its section
    for (const Line &l : lines_) {
        if (l.type == Line::Section) {
            first = l.first;
            if (first) {
                names << l.name.toString();
                keys.append(QStringList());
            }
        } else if (l.type == Line::Key && first && l.first) {
            keys.last() << l.name.toString();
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
    // parse ends a section name at its first "]", and a key starting with "[" or ";" would read
    // back as a header or a comment.
    return !hasLineBreak(section) && !hasLineBreak(ident) && !hasLineBreak(value) && !section.trimmed().contains(u']') &&
           !k.isEmpty() && !k.contains(u'=') && !k.startsWith(u'[') && !k.startsWith(u';');
}

bool IniText::WouldChange(const QString &section, const QString &ident, const QString &value) const {
    const QString k = ident.trimmed();
    const Line *old = findKey(section.trimmed(), k);
    // This is true unless the old line decodes to exactly key=value, so a line like "Size = 3"
    // written as Size=3 is rewritten in the plain form.
    return !(old && old->name == k && Gb18030::decode(old->raw.toByteArray()) == k + u'=' + value);
}

bool IniText::WriteString(const QString &section, const QString &ident, const QString &value) {
    if (!WouldChange(section, ident, value))
        return false;
    const QString s = section.trimmed();
    const QString k = ident.trimmed();
    // The value is written as given, so a value with surrounding blanks or quotes reads back
    // without them.
    const QByteArray raw = Gb18030::encode(k + u'=' + value);
    const qsizetype h = findSection(s);
    if (h < 0) {
        // A missing section is appended at the end of the text with its one key.
        lines_.push_back(own(Gb18030::encode(u'[' + s + u']')));
        lines_.push_back(own(raw));
    } else if (const qsizetype old = firstNamed(keys_, h, k); old >= 0) {
        // The line is replaced in place, so the key keeps its position; later duplicates of it
        // stay and still do not count.
        lines_[old] = own(raw);
    } else {
        qsizetype at = sectionEnd(h); // after the last line of the section that is not blank
        // Blank lines are stepped back over so the new key joins the entries and the gap before
        // the next header stays; in a section with no entries, at ends at h+1.
        while (at > h + 1 && lines_[at - 1].raw.trimmed().isEmpty())
            --at;
        lines_.insert(lines_.begin() + at, own(raw));
    }
    // The indexes hold line numbers, which the insert shifts, so settle must follow every change.
    settle();
    return true;
}

bool IniText::WouldErase(const QString &section) const { return findSection(section) >= 0; }

bool IniText::EraseSection(const QString &section) {
    if (!WouldErase(section))
        return false;
    // Every block whose header is of that name, from the header to the next
    // header of any name.
    const QString wanted = section.trimmed();
    bool erasing = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (const Line &l : lines_) {
        if (l.type == Line::Section)
            erasing = same(l.name, wanted);
        if (!erasing)
            kept.push_back(l);
    }
    lines_.swap(kept);
    settle();
    return true;
}

bool IniText::WouldDelete(const QString &section, const QString &ident) const {
    const QString wanted = section.trimmed(), key = ident.trimmed();
    bool inSection = false;
    // Every block of the name is scanned, including duplicate keys that do not count, unlike
    // findKey, which looks only at the first block.
    for (const Line &l : lines_) {
        if (l.type == Line::Section)
            inSection = same(l.name, wanted);
        else if (inSection && l.type == Line::Key && same(l.name, key))
            return true;
    }
    return false;
}

bool IniText::DeleteKey(const QString &section, const QString &ident) {
    if (!WouldDelete(section, ident))
        return false;
    const QString wanted = section.trimmed(), key = ident.trimmed();
    bool inSection = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (const Line &l : lines_) {
        if (l.type == Line::Section)
            inSection = same(l.name, wanted);
        // Every matching key line in every block of the section's name goes, including duplicates;
        // headers and other lines stay.
        if (!(inSection && l.type == Line::Key && same(l.name, key)))
            kept.push_back(l);
    }
    lines_.swap(kept);
    settle();
    return true;
}
