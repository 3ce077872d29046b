/*
 * Checks that RichTextReader fills a QTextDocument from raw bytes. Text without the rich text
 * marker is decoded and kept literally. Rich text has its groups, destinations, escapes, and
 * character and paragraph formatting applied. Results are checked through plain text, through the
 * formatted runs of each block and through block alignment. Damaged and random input must load
 * without failing and keep whatever could be read.
 */
#include "Gb18030.h"
#include "RichTextReader.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// One fragment of a block: a stretch of text that shares a single character format, so a word's
// format can be looked up through the run that holds it.
struct TextRun {
    QString text;
    QTextCharFormat format;
};

// The text runs of a document, block by block.
QList<QList<TextRun>> runs(const QTextDocument &doc) {
    QList<QList<TextRun>> blocks;
    // Walks the blocks in order and, inside each, the fragments Qt keeps, so blocks[i] lines up
    // with the i-th paragraph of the document.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QList<TextRun> line;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            line << TextRun{it.fragment().text(), it.fragment().charFormat()};
        blocks << line;
    }
    return blocks;
}

// Loads into the caller's document and returns its plain text. Tests reuse one document across
// calls, so each expectation relies on a load replacing whatever the previous one left.
QString load(const QByteArray &bytes, QTextDocument &doc) {
    RichTextReader::load(bytes, &doc);
    return doc.toPlainText();
}

} // namespace

TEST(RichTextReader, PlainTextIsTakenAsItIs) {
    QTextDocument doc;
    // The CRLF becomes a single paragraph break. The brace and control word stay literal because
    // no rich text marker opens the data.
    EXPECT_EQ(load(Gb18030::encode(QStringLiteral("第一行\r\n第二行 {\\b x}")), doc),
              QStringLiteral("第一行\n第二行 {\\b x}"));
    EXPECT_EQ(doc.blockCount(), 2);
    // A UTF-8 byte-order mark is dropped and the rest is read as UTF-8.
    EXPECT_EQ(load(QByteArray("\xEF\xBB\xBF") + QStringLiteral("中文").toUtf8(), doc), QStringLiteral("中文"));
    // A UTF-16 little-endian byte-order mark selects that encoding for the two bytes after it.
    EXPECT_EQ(load(QByteArray("\xFF\xFE\x2D\x4E", 4), doc), QStringLiteral("中"));
    EXPECT_EQ(load(QByteArray(), doc), QString());
    // The marker counts only at the start of the data, after optional spaces and line ends.
    EXPECT_FALSE(RichTextReader::isRichText("plain {\\rtf1"));
    EXPECT_TRUE(RichTextReader::isRichText("  \r\n{\\rtf1\\ansi}"));
}

TEST(RichTextReader, ReadsTheRichEditFormOfAChineseTip) {
    // As a rich edit box on a Chinese system writes it: code page 936, a font
    // table with the font name in \'xx bytes, a colour table, formatting.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
        "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Riched20 5.50.99.2014;}\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs18 "
        "\\'d6\\'d0\\'ce\\'c4 \\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\cf1 red\\cf0  "
        "\\fs28 big\\fs18\\par\r\n"
        "\\pard\\qc\\f1 centred \\u20013? end\\par\r\n"
        "\\pard tab\\tab x\\line y\\par\r\n"
        "}\r\n\0";
    QTextDocument doc;
    RichTextReader::load(rtf, &doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("中文 bold italic under red big\ncentred 中 end\ntab\tx\ny"));
    ASSERT_EQ(doc.blockCount(), 3); // the closing \par adds no empty paragraph

    const auto blocks = runs(doc);
    ASSERT_FALSE(blocks[0].isEmpty());
    // Returns the format of the first run containing word. A missing word records a non-fatal
    // failure and yields a default format, so later checks fail instead of crashing.
    const auto formatOf = [&](const QString &word) -> QTextCharFormat {
        for (const auto &line : blocks)
            for (const TextRun &r : line)
                if (r.text.contains(word))
                    return r.format;
        ADD_FAILURE() << "no run with " << word.toStdString();
        return {};
    };
    EXPECT_EQ(formatOf(QStringLiteral("中文")).fontFamilies().toStringList(), QStringList{QStringLiteral("宋体")});
    // Font sizes are in half-points: \fs18 gives 9.0 points, and \fs28 below gives 14.0.
    EXPECT_EQ(formatOf(QStringLiteral("中文")).fontPointSize(), 9.0);
    EXPECT_EQ(formatOf("bold").fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatOf("bold").fontItalic());
    EXPECT_TRUE(formatOf("italic").fontItalic());
    EXPECT_NE(formatOf("italic").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf("under").fontUnderline());
    EXPECT_FALSE(formatOf("red").fontUnderline());
    EXPECT_EQ(formatOf("red").foreground().color(), QColor(255, 0, 0));
    // big follows \cf0, so the red of \cf1 must not carry over: either no brush is set or its
    // colour is not red.
    EXPECT_FALSE(formatOf("big").foreground().style() != Qt::NoBrush &&
                 formatOf("big").foreground().color() == QColor(255, 0, 0));
    EXPECT_EQ(formatOf("big").fontPointSize(), 14.0);
    // \f1 picks the second font table entry, whose name is plain text.
    EXPECT_EQ(formatOf("centred").fontFamilies().toStringList(), QStringList{"Arial"});

    // \qc applies to the second paragraph only; the \pard that opens the third resets the
    // alignment.
    EXPECT_FALSE(doc.begin().blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(doc.begin().next().blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(doc.begin().next().next().blockFormat().alignment() & Qt::AlignHCenter);
}

TEST(RichTextReader, GroupsScopeFormattingAndSkippedDestinationsShowNothing) {
    const QByteArray rtf = "{\\rtf1{\\info{\\title Secret}{\\author me}}"
                           "{\\colortbl;\\red0\\green128\\blue0;}"
                           "a{\\b b{\\i c}d}e"
                           "{\\*\\unknowndestination hidden}"
                           "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}"
                           "{\\pict\\wmetafile8 0102{}ff}"
                           "\\bin3 {}}\\'41"  // three raw bytes, all braces
                           "{\\highlight1 hl}\\uc2\\u8364\\'80\\'80!"
                           "\\~\\{\\}\\\\\\emdash\\ldblquote\\rdblquote}";
    QTextDocument doc;
    RichTextReader::load(rtf, &doc);
    EXPECT_EQ(doc.toRawText(), QStringLiteral("abcdelinkAhl€!\u00A0{}\\\u2014\u201C\u201D"));
    const auto blocks = runs(doc);
    ASSERT_EQ(blocks.size(), 1);
    QString bold, italic;
    // Bold and italic text is collected across runs: \b covers b, c and d, \i only c, and each
    // ends with its group.
    for (const TextRun &r : blocks[0]) {
        if (r.format.fontWeight() == QFont::Bold)
            bold += r.text;
        if (r.format.fontItalic())
            italic += r.text;
        if (r.text == "hl") {
            // \highlight1 indexes the colour table, whose entry 0 is the empty one before the
            // first semicolon, so 1 is the green defined there.
            EXPECT_EQ(r.format.background().color(), QColor(0, 128, 0));
        }
    }
    EXPECT_EQ(bold, "bcd");
    EXPECT_EQ(italic, "c");
}

TEST(RichTextReader, DamagedDocumentsGiveWhatCouldBeReadAndNeverFail) {
    QTextDocument doc;
    struct Case {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 unclosed \\b group", "unclosed group"},
        {"{\\rtf1 a}} after}", "a"},
        {"{\\rtf1 x\\'", "x"},
        {"{\\rtf1 x\\'4", "x\x04"},
        {"{\\rtf1 \\u", ""},
        {"{\\rtf1 \\bin999999 abc}", ""},
        {"{\\rtf1 \\fs99999999999999999999 big}", "big"},
        {"{\\rtf1 \\verylongcontrolwordthatgoesonandonandonandonandon text}", "text"},
        {"{\\rtf1 \\'d6 half}", QString::fromUtf8("\xEF\xBF\xBD") + " half"}, // a lone lead byte
    };
    // Streams the input along with a failure so the broken case is named.
    for (const auto &c : cases)
        EXPECT_EQ(load(c.rtf, doc), c.text) << c.rtf.toStdString();

    // Nesting 100000 groups deep must neither overflow the stack nor lose the text inside or after
    // the groups.
    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + " end}";
    EXPECT_EQ(load(deep, doc), "deep end");

    // A fixed seed makes the 300 random documents the same on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i) {
        QByteArray junk = "{\\rtf1";
        const int n = random.bounded(400);
        static const char pieces[] = "{}\\'u-0123456789abfrtcolpa;\xd6\xd0 \r\n";
        // sizeof minus one leaves out the terminating zero of the string literal, so only the
        // listed characters are picked.
        for (int k = 0; k < n; ++k)
            junk += pieces[random.bounded(int(sizeof(pieces) - 1))];
        RichTextReader::load(junk, &doc); // must simply not fail
    }
}
