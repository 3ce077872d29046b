/*
 * Turns bytes into the content of a QTextDocument. Input that does not start with "{\rtf" after
 * trimming is decoded as plain text; RTF goes through a Parser that reads the bytes once. The
 * parser keeps a stack of GroupState copies, one per open brace, so formatting set inside a group
 * is undone when the group closes. Control words change the top state or switch its destination to
 * a font table, a colour table or skipped content. Text bytes collect undecoded, are decoded with
 * the current font's charset, and are inserted through a QTextCursor with the formatting in force
 * whenever a brace, control word or paragraph mark calls flush.
 */
#include "RichTextReader.h"

#include "Gb18030.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {

// Where the bytes of the current group go: into the document, nowhere, into font names or into
// colour entries. A group inherits its parent's destination when it opens.
enum class Destination { Text, Skip, FontTable, ColorTable };

// Formatting that RTF scopes to a group.
struct GroupState {
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;      // index into the colour table; 0 is the default colour
    int background = 0; // likewise
    int halfPoints = 0; // 0: size not given
    // -1 means no font is selected; charFormat then sets a family only if the font table has an
    // entry with that number.
    int font = -1;
    int uc = 1; // fallback characters after \uN
    Qt::Alignment align = Qt::AlignLeft;
};

// A font table entry. charset stays -1 when no \fcharset was given, and decode treats -1 as
// non-Western.
struct FontDef {
    QString name;
    int charset = -1;
};

// Destinations whose content is not text of the document.
bool isSkippedDestination(const QByteArray &word) {
    // Linear scan of a fixed list. A control word that matches switches the current group, and so
    // the groups nested in it, to Skip.
    static const char *const names[] = {
        "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr", "headerf",
        "footerl", "footerr", "footerf", "themedata", "colorschememapping", "latentstyles", "datastore",
        "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator", "mmathPr", "pgdsctbl",
        "filetbl", "revtbl", "author", "operator", "title", "subject", "keywords", "comment", "doccomm",
        "company", "falt", "panose", "fldinst", "bkmkstart", "bkmkend", "nonshppict", "shp", "shpinst",
        "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "footnote", "annotation", "atnid",
        "atnauthor", "xe", "tc", "txe", "userprops", "objdata", "objclass", "result", "fontemb", "fontfile"};
    for (const char *n : names)
        if (word == n)
            return true;
    return false;
}

// Construct it with the trimmed bytes and the target document, then call run once. The cursor
// starts at the start of the document, which load has just cleared.
class Parser {
public:
    Parser(const QByteArray &bytes, QTextDocument *document) : in_(bytes), cursor_(document) {}

    void run() {
        const qsizetype n = in_.size();
        while (pos_ < n) {
            const char c = in_[pos_++];
            if (c == '{') {
                flush();
                skip_ = 0;
                openGroup();
            } else if (c == '}') {
                flush();
                skip_ = 0;
                // closeGroup returns false only when the outer group has closed after \rtf, so any
                // bytes that follow it are ignored.
                if (!closeGroup())
                    break; // the document's outer group has ended
            } else if (c == '\\') {
                controlSequence();
            } else if (c == '\r' || c == '\n') {
                // line ends of the RTF text itself carry no meaning
            } else {
                textByte(c);
            }
        }
        // Inserts whatever text remains when the input ends without its closing braces.
        flush();
    }

private:
    // Limit on the state stack. Deeper braces are only counted in overflow_, so their closing
    // braces can be matched without popping real states.
    static constexpr int maxDepth = 256;

    GroupState &state() { return stack_.back(); }

    void openGroup() {
        if (stack_.size() >= maxDepth) {
            ++overflow_;
            return;
        }
        // A new group starts as a copy of its parent; for example, bold set outside a group stays
        // on inside it. A \* flag left over from before this brace must not apply to the new
        // group's first word.
        stack_.push_back(stack_.back());
        ignorable_ = false;
    }

    bool closeGroup() {
        // Braces opened beyond maxDepth close first, matching the opens that were only counted.
        if (overflow_ > 0) {
            --overflow_;
            return true;
        }
        if (stack_.size() <= 1)
            return true; // a stray brace
        if (state().destination == Destination::FontTable && !fontName_.isEmpty()) {
            // a font entry closed without its ";"
            fonts_[fontDef_].name = decode(fontName_, fonts_.value(fontDef_).charset).trimmed();
            fontName_.clear();
        }
        stack_.pop_back();
        // The parse ends once the stack is back at its base state after \rtf was seen. Before
        // \rtf, closing down to depth 1 keeps reading.
        return stack_.size() > 1 || !started_;
    }

    // Called just after a backslash. Handles \'hh, a control symbol, or a control word with an
    // optional signed parameter and one delimiting space.
    void controlSequence() {
        const qsizetype n = in_.size();
        if (pos_ >= n)
            return;
        const char c = in_[pos_];
        if (c == '\'') {
            pos_ += 1;
            int value = 0;
            int digits = 0;
            // At most two hex digits are read. \'4 followed by a non-hex byte still yields 4, and
            // \' with no hex digit adds nothing.
            while (digits < 2 && pos_ < n && isHex(in_[pos_])) {
                value = value * 16 + hexValue(in_[pos_++]);
                ++digits;
            }
            // For example, \'e4 gives 228, passed on as a raw byte and decoded later with the
            // font's charset.
            if (digits > 0)
                textByte(char(value));
            return;
        }
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        QByteArray word;
        // The kept word is limited to 32 letters.
        while (pos_ < n && isLetter(in_[pos_]) && word.size() < 32)
            word += in_[pos_++];
        while (pos_ < n && isLetter(in_[pos_])) // an overlong word is cut, its rest dropped
            ++pos_;
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        if (pos_ < n && in_[pos_] == '-' && pos_ + 1 < n && isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        int digits = 0;
        // Digits past the tenth are consumed but not added, so the value stays within qint64
        // before the clamp. For example, twelve 9s keep only 9999999999.
        while (pos_ < n && isDigit(in_[pos_])) {
            if (digits++ < 10)
                param = param * 10 + (in_[pos_] - '0');
            ++pos_;
            hasParam = true;
        }
        if (pos_ < n && in_[pos_] == ' ')
            ++pos_;
        if (negative)
            param = -param;
        // The parameter is clamped to int range, so 9999999999 becomes 2147483647.
        controlWord(word, hasParam, int(qBound(qint64(-2147483647), param, qint64(2147483647))));
    }

    void controlSymbol(char c) {
        if (c == '*') {
            // Marks the next control word. If controlWord does not know that word, the word turns
            // its group into Skip.
            ignorable_ = true;
            return;
        }
        // An escaped brace or backslash is literal text. It goes through textByte, so it can also
        // become part of a font name or be dropped as a fallback character.
        if (c == '\\' || c == '{' || c == '}') {
            textByte(c);
            return;
        }
        if (consumeSkip())
            return;
        switch (c) {
        case '~':
            appendChar(QChar(0x00A0));
            break;
        case '_':
            appendChar(QChar(0x2011));
            break;
        // A backslash before a raw line end acts as a paragraph mark.
        case '\r':
        case '\n':
            flush();
            paragraph();
            break;
        default: // \- optional hyphen, \| \: and others: nothing to show
            break;
        }
    }

    void controlWord(const QByteArray &w, bool hasParam, int p) {
        if (w == "bin") {
            // \binN jumps over N raw bytes without reading them. A negative N steps over nothing,
            // and the jump stops at the end of the input.
            pos_ = qMin(in_.size(), pos_ + qMax(0, p));
            return;
        }
        if (w == "u" && hasParam) {
            if (state().destination == Destination::Text) {
                flushBytes();
                text_ += QChar(char16_t(p < 0 ? p + 65536 : p));
            }
            // The next uc bytes, escapes or symbols are fallback characters and are dropped.
            skip_ = state().uc;
            return;
        }
        // A control word can itself be a fallback character, and then it has no effect.
        if (consumeSkip())
            return;
        // Text collected so far is inserted with the formatting in force before this word changes
        // it.
        flush();
        // A word with no parameter or a nonzero one turns its property on: \b and \b1 set bold,
        // \b0 clears it.
        const bool on = !hasParam || p != 0;
        GroupState &s = state();
        if (w == "rtf") {
            started_ = true;
        } else if (w == "fonttbl") {
            s.destination = Destination::FontTable;
        } else if (w == "colortbl") {
            s.destination = Destination::ColorTable;
            colorSeen_ = false;
        } else if (ignorable_ || isSkippedDestination(w)) {
            s.destination = Destination::Skip;
        } else if (s.destination == Destination::FontTable) {
            // Inside the font table, \fN selects the entry that the following name bytes and
            // \fcharset fill.
            if (w == "f")
                fontDef_ = p;
            else if (w == "fcharset")
                fonts_[fontDef_].charset = p;
        } else if (s.destination == Destination::ColorTable) {
            // Colour components collect until a ';' in textByte emits the colour.
            if (w == "red")
                red_ = p, colorSeen_ = true;
            else if (w == "green")
                green_ = p, colorSeen_ = true;
            else if (w == "blue")
                blue_ = p, colorSeen_ = true;
        } else if (w == "ansicpg") {
            // Used only by decode, to recognise a Western charset 0.
            codePage_ = p;
        } else if (w == "deff") {
            // Recorded for \plain, and also applied to the current group.
            defaultFont_ = p;
            s.font = p;
        } else if (w == "par") {
            paragraph();
        } else if (w == "line") {
            appendChar(QChar(QChar::LineSeparator));
        } else if (w == "tab") {
            appendChar(u'\t');
        } else if (w == "emdash") {
            appendChar(QChar(0x2014));
        } else if (w == "endash") {
            appendChar(QChar(0x2013));
        } else if (w == "bullet") {
            appendChar(QChar(0x2022));
        } else if (w == "lquote") {
            appendChar(QChar(0x2018));
        } else if (w == "rquote") {
            appendChar(QChar(0x2019));
        } else if (w == "ldblquote") {
            appendChar(QChar(0x201C));
        } else if (w == "rdblquote") {
            appendChar(QChar(0x201D));
        } else if (w == "b") {
            s.bold = on;
        } else if (w == "i") {
            s.italic = on;
        } else if (w == "strike") {
            s.strike = on;
        } else if (w == "ulnone") {
            s.underline = false;
        } else if (w.startsWith("ul") && w != "ulc") {
            s.underline = on;
        } else if (w == "cf") {
            s.color = p;
        } else if (w == "cb" || w == "highlight") {
            s.background = p;
        } else if (w == "fs") {
            // The size is in half-points, so \fs24 becomes 12 points in charFormat.
            s.halfPoints = qBound(0, p, 3276);
        } else if (w == "f") {
            s.font = p;
        } else if (w == "uc") {
            s.uc = qBound(0, p, 16);
        } else if (w == "plain") {
            // \plain resets character formatting only. The destination, fallback count and
            // alignment stay, and the font returns to the \deff font.
            const GroupState keep = s;
            s = GroupState();
            s.destination = keep.destination;
            s.uc = keep.uc;
            s.align = keep.align;
            s.font = defaultFont_;
        } else if (w == "pard") {
            // Only left alignment is restored; no other paragraph property is tracked.
            s.align = Qt::AlignLeft;
        } else if (w == "ql") {
            s.align = Qt::AlignLeft;
        } else if (w == "qr") {
            s.align = Qt::AlignRight;
        } else if (w == "qc") {
            s.align = Qt::AlignHCenter;
        } else if (w == "qj") {
            s.align = Qt::AlignJustify;
        }
        // Any control word that reaches this point clears a pending \*. Words absorbed as fallback
        // characters return earlier and do not clear it.
        ignorable_ = false;
    }

    // A fallback character after \uN is dropped; true when c was one.
    bool consumeSkip() {
        if (skip_ <= 0)
            return false;
        --skip_;
        return true;
    }

    void textByte(char c) {
        if (consumeSkip())
            return;
        // Plain content after \* cancels the flag, so only a word that follows \* directly counts
        // as ignorable.
        ignorable_ = false;
        switch (state().destination) {
        case Destination::Text:
            // Bytes stay undecoded so that multi-byte sequences spread over several \'hh escapes
            // decode together.
            bytes_ += c;
            break;
        case Destination::FontTable:
            if (c == ';') {
                // A ';' ends a font entry. The collected bytes are decoded with that entry's
                // charset, which is -1 if none was given.
                fonts_[fontDef_].name = decode(fontName_, fonts_.value(fontDef_).charset).trimmed();
                fontName_.clear();
            } else {
                fontName_ += c;
            }
            break;
        case Destination::ColorTable:
            if (c == ';') {
                // Each ';' appends one entry. An entry with no \red, \green or \blue becomes an
                // invalid QColor, which charFormat skips. For example, "{\colortbl;\red255;}"
                // gives an invalid colour at index 0 and (255,0,0) at index 1.
                colors_.push_back(colorSeen_ ? QColor(qBound(0, red_, 255), qBound(0, green_, 255),
                                                      qBound(0, blue_, 255))
                                             : QColor());
                red_ = green_ = blue_ = 0;
                colorSeen_ = false;
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    void appendChar(QChar ch) {
        if (state().destination != Destination::Text)
            return;
        // Pending bytes are decoded first, so the character lands after them in order.
        flushBytes();
        text_ += ch;
    }

    // Decodes text bytes in the code page of the current font.
    QString decode(const QByteArray &bytes, int charset) const {
        // Latin-1 is used only for charset 2, or for charset 0 when \ansicpg1252 was given. Every
        // other charset, including -1, decodes as GB18030.
        const bool western = (charset == 0 && codePage_ == 1252) || charset == 2;
        return western ? QString::fromLatin1(bytes) : Gb18030::decode(bytes);
    }

    void flushBytes() {
        if (bytes_.isEmpty())
            return;
        const int font = state().font;
        // A font number missing from the table decodes with charset -1, that is, as GB18030.
        text_ += decode(bytes_, fonts_.contains(font) ? fonts_.value(font).charset : -1);
        bytes_.clear();
    }

    QTextCharFormat charFormat() const {
        const GroupState &s = stack_.back();
        // A full format is built from the top state each time, so every inserted run sets bold,
        // italic, underline and strike-out explicitly.
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        // Index 0, an out-of-range index or an invalid entry leaves the colour unset, which gives
        // the document default.
        if (s.color > 0 && s.color < int(colors_.size()) && colors_[s.color].isValid())
            f.setForeground(colors_[s.color]);
        if (s.background > 0 && s.background < int(colors_.size()) && colors_[s.background].isValid())
            f.setBackground(colors_[s.background]);
        if (s.halfPoints > 0)
            f.setFontPointSize(s.halfPoints / 2.0);
        if (fonts_.contains(s.font) && !fonts_.value(s.font).name.isEmpty())
            f.setFontFamilies({fonts_.value(s.font).name});
        return f;
    }

    // Inserts the collected text with the current formatting.
    void flush() {
        flushBytes();
        if (text_.isEmpty())
            return;
        // A paragraph mark waiting in pendingBlock_ becomes a block only now that text follows it.
        startBlockIfPending();
        // The block takes the alignment of the group in force when its text is inserted, so \qc
        // before the text centres the current paragraph.
        if (cursor_.blockFormat().alignment() != state().align) {
            QTextBlockFormat b = cursor_.blockFormat();
            b.setAlignment(state().align);
            cursor_.setBlockFormat(b);
        }
        cursor_.insertText(text_, charFormat());
        text_.clear();
    }

    // A paragraph mark ends the current paragraph; the next one is begun only
    // when more text follows, so the document's closing mark adds no empty
    // paragraph.
    void paragraph() {
        if (state().destination != Destination::Text)
            return;
        flush();
        // A block still pending is created now, so "\par\par" leaves an empty paragraph between
        // the two texts.
        startBlockIfPending();
        pendingBlock_ = true;
    }

    void startBlockIfPending() {
        if (!pendingBlock_)
            return;
        pendingBlock_ = false;
        QTextBlockFormat b;
        b.setAlignment(state().align);
        // The new block's character format follows the current group.
        cursor_.insertBlock(b, charFormat());
    }

    // ASCII-only tests: bytes of 0x80 and above are never letters, digits or hex.
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static int hexValue(char c) {
        return isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    }

    // The trimmed input; pos_ is the index of the next byte to read.
    const QByteArray in_;
    qsizetype pos_ = 0;
    QTextCursor cursor_;
    std::vector<GroupState> stack_{GroupState()};
    // Opens beyond maxDepth that have not been closed yet.
    int overflow_ = 0;
    // Set by \*; cleared by the next control word, text byte or group open.
    bool ignorable_ = false;
    // Set by \rtf. Until then, closing back to the base state does not stop the parse.
    bool started_ = false;
    bool pendingBlock_ = false;
    int skip_ = 0;
    // Bytes not yet decoded; text_ holds decoded text not yet inserted.
    QByteArray bytes_;
    QString text_;
    // Maps a font number to its entry; filled only inside a font table.
    QHash<int, FontDef> fonts_;
    int fontDef_ = -1;
    QByteArray fontName_;
    int defaultFont_ = -1;
    // The default when no \ansicpg appears; only 1252 changes decoding.
    int codePage_ = 936;
    // Colour entries in order of their ';', indexed by \cf, \cb and \highlight.
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSeen_ = false;
};

// A leading byte-order mark selects UTF-8 or UTF-16 and is removed. Without a mark, the bytes are
// read as GB18030.
QString plainText(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    return Gb18030::decode(bytes);
}

} // namespace

bool RichTextReader::isRichText(const QByteArray &bytes) {
    // Leading whitespace is ignored; the comparison is case-sensitive.
    return bytes.trimmed().startsWith("{\\rtf");
}

void RichTextReader::load(const QByteArray &bytes, QTextDocument *document) {
    // A null document is left untouched. Otherwise its old content is cleared before either path
    // runs.
    if (!document)
        return;
    document->clear();
    if (!isRichText(bytes)) {
        document->setPlainText(plainText(bytes));
        return;
    }
    // Trimmed as in isRichText, so the parser's first byte is the opening brace.
    Parser(bytes.trimmed(), document).run();
}
