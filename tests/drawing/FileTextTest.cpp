// Texts and face names of a drawing file as the reader takes them: every
// reader sees what decoding the field (U+FFFD for malformed bytes, cut to
// 254 bytes on a whole character) gives, and a save writes what encoding
// that text gives, whether the text was read before or not.

#include "DrawingFile.h"
#include "DrawingTestSupport.h"
#include "Gb18030.h"
#include "OGLTexture.h"
#include "PainterCanvas.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A record is a one-byte shape kind followed by 384 bytes of text data, matching the offsets
// written in textsFile.
constexpr int Header = 54;
constexpr int Record = 1 + 384;

// Gives the GB18030 bytes of a UTF-8 literal, as they would be stored in the file.
QByteArray gb(const char *utf8) {
    return Gb18030::encode(QString::fromUtf8(utf8));
}

// A drawing file of one text record per entry, each with the given text
// field bytes, a face name (also as bytes) and its own position.
QByteArray textsFile(const std::vector<QByteArray> &texts, const QByteArray &fontName = gb("宋体")) {
    // The header and records are followed by 4 trailing zero bytes, and every field not written
    // below stays zero.
    QByteArray file(Header + Record * qsizetype(texts.size()) + 4, '\0');
    char *d = file.data();
    qToLittleEndian<qint32>(0, d + 1);
    qToLittleEndian<qint32>(0, d + 5);
    // The header holds four ints at bytes 1 to 16 and four doubles at bytes 17 to 48, all
    // little-endian, giving a 480 x 360 area.
    qToLittleEndian<qint32>(480, d + 9);
    qToLittleEndian<qint32>(360, d + 13);
    const double bounds[4] = {0, 0, 480, 360};
    for (int i = 0; i < 4; ++i) {
        quint64 bits;
        std::memcpy(&bits, &bounds[i], 8);
        qToLittleEndian(bits, d + 17 + 8 * i);
    }
    // The shape count goes at byte 50, just before the first record at byte 54.
    qToLittleEndian<qint32>(qint32(texts.size()), d + 50);
    for (size_t i = 0; i < texts.size(); ++i) {
        char *r = d + Header + Record * i;
        r[0] = char(OGLShape::TextKind);
        char *m = r + 1;
        // The text field starts 20 bytes into the record data. The longest case here is 254 bytes,
        // which ends before byte 275.
        std::memcpy(m + 20, texts[i].constData(), size_t(texts[i].size()));
        m[275] = char(134);
        // Colour, height, size, style and position vary with i so that each record differs. The
        // height is always negative: -(12 + i % 9).
        qToLittleEndian<quint32>(0x102030u * quint32(i % 7), m + 276);
        qToLittleEndian<qint32>(-(12 + int(i % 9)), m + 280);
        // The face name is copied at offset 284, which starts the 52-byte span the face-name tests
        // compare.
        std::memcpy(m + 284, fontName.constData(), size_t(fontName.size()));
        qToLittleEndian<qint32>(9 + int(i % 9), m + 336);
        m[340] = char(i % 16);
        // Positions come out from -20 to 419 in x and -20 to 359 in y, so some texts start outside
        // the area.
        qToLittleEndian<qint32>(int(i * 37 % 440) - 20, m + 344);
        qToLittleEndian<qint32>(int(i * 53 % 380) - 20, m + 348);
    }
    return file;
}

// What a text read from these field bytes holds: the decoded bytes, cut as
// a typed text is.
QString decodedField(const QByteArray &bytes) {
    // Decodes first and cuts afterwards. A cut therefore never splits a character or a replacement
    // character.
    return Gb18030::leftBytes(Gb18030::decode(bytes), OGLTexture::MaxTextBytes);
}

struct FieldCase {
    const char *name;
    QByteArray bytes;
};

std::vector<FieldCase> fieldCases() {
    // A two-byte character repeated 127 times fills exactly 254 bytes, so "exactly254" needs no
    // cut. "needsCut" decodes to 253 x plus U+FFFD, which takes 4 bytes again (257 in all), so the
    // cut keeps the 253 x.
    const QByteArray cjk127 = gb("施").repeated(127);
    return {
        {"empty", QByteArray()},
        {"ascii", QByteArray("Ag 12 ~")},
        {"cjk", gb("施工资料 混凝土 C30 试块")},
        {"fourByte", gb("Été ÅÉ €")},
        {"loneLeadAtEnd", QByteArray("abc\xCA")},
        {"badTrail", QByteArray("\x81\x20x\x81\x7F")},
        {"byte80AndFF", QByteArray("\x80x\xFFy")},
        {"cut4ByteStart", QByteArray("\x81\x30\x81")},
        {"exactly254", cjk127},
        {"254Ascii", QByteArray(254, 'q')},
        {"needsCut", QByteArray(253, 'x') + "\xCA"},
        {"needsCutCjk", cjk127.left(252) + "\x81\xFF"},
    };
}

TEST(FileTextTest, TextsReadWrittenAndReadAgainAsDecoded) {
    const std::vector<FieldCase> cases = fieldCases();
    std::vector<QByteArray> fields;
    for (const FieldCase &c : cases)
        fields.push_back(c.bytes);
    const QByteArray file = textsFile(fields);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.kdg")), again = dir.filePath(QStringLiteral("u.kdg"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    // Saved without reading the texts first, and saved after reading them.
    auto unread = testDrawing();
    QString error;
    ASSERT_TRUE(unread->LoadFromFile(path, &error)) << error.toStdString();
    // This write comes straight after loading, before any text is asked for. It is the unread case
    // compared at the end.
    const QByteArray writtenUnread = DrawingFile::Write(*unread);
    auto read = testDrawing();
    ASSERT_TRUE(read->LoadFromFile(path, &error)) << error.toStdString();
    ASSERT_EQ(read->shapeCount(), int(cases.size()));

    // The same texts typed in: what an eager decode gives, and its bytes.
    auto typed = testDrawing();
    typed->SetBaseBounds({0, 0, 480, 360});
    std::vector<std::unique_ptr<OGLShape>> typedShapes;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto *t = static_cast<OGLTexture *>(read->shape(int(i)));
        const QString expected = decodedField(cases[i].bytes);
        EXPECT_EQ(t->GetText(), expected);
        EXPECT_LE(Gb18030::byteLength(t->GetText()), OGLTexture::MaxTextBytes);
        EXPECT_EQ(t->GetFontName(), QStringLiteral("宋体"));
        // Each character is 10 wide, and the height term adds because heights are negative. For
        // example, 4 characters at height -12 give int(40 + 4.37) = 44.
        EXPECT_EQ(t->GetTextWidth(), int(10 * expected.size() - 0.36397 * t->GetFontHeight()));
        // Builds each text anew from the expected string and the read attributes, so that writing
        // `typed` shows what typed-in text would save.
        typedShapes.push_back(std::make_unique<OGLTexture>(typed.get(), expected, t->pos.x(), t->pos.y(),
                                                           t->GetCharset(), t->GetFontColor(), t->GetFontHeight(),
                                                           t->GetFontName(), t->GetFontSize(), t->GetFontStyle()));
    }
    typed->replaceShapes(std::move(typedShapes), 0);
    // Only texts: the last of them is the last text, no other kind has one.
    EXPECT_EQ(read->lastText, read->shape(read->shapeCount() - 1));
    EXPECT_EQ(read->lastLine, nullptr);
    EXPECT_EQ(read->lastSemiEllipse, nullptr);
    const QByteArray writtenRead = DrawingFile::Write(*read);
    EXPECT_EQ(writtenUnread, writtenRead);
    EXPECT_EQ(writtenRead, DrawingFile::Write(*typed));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The field offset is the record start, plus 1 for the kind byte, plus 20.
        const char *field = writtenRead.constData() + Header + Record * qsizetype(i) + 1 + 20;
        const QByteArray expected = Gb18030::encode(decodedField(cases[i].bytes));
        // The comparison takes one byte beyond the encoding, so the field must be zero-terminated
        // right after the text.
        EXPECT_EQ(QByteArray(field, int(expected.size()) + 1), expected + '\0');
    }

    // Read back, the save is byte-identical.
    ASSERT_TRUE(read->SaveToFile(again, &error)) << error.toStdString();
    auto back = testDrawing();
    ASSERT_TRUE(back->LoadFromFile(again, &error)) << error.toStdString();
    EXPECT_EQ(DrawingFile::Write(*back), writtenRead);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(static_cast<OGLTexture *>(back->shape(int(i)))->GetText(), decodedField(cases[i].bytes))
            << cases[i].name;
}

TEST(FileTextTest, FaceNamesReadAsDecoded) {
    const std::pair<const char *, QByteArray> names[] = {
        {"ascii", QByteArray("arial")},
        {"cjk", gb("宋体")},
        {"malformed", QByteArray("\x81\x20\xCB")},
        {"malformedCut", QByteArray("\x81\x20").repeated(11)},
        {"31 characters", gb("宋").repeated(10) + QByteArray(21, 'a')},
        {"51 bytes", gb("宋").repeated(20) + QByteArray(11, 'a')},
        {"empty", QByteArray()},
    };
    for (const auto &[name, bytes] : names) {
        SCOPED_TRACE(name);
        auto d = testDrawing(), unread = testDrawing();
        DrawingFile::Contents contents, unreadContents;
        QString why;
        ASSERT_TRUE(DrawingFile::Read(textsFile({gb("施工")}, bytes), d.get(), contents, &why)) << why.toStdString();
        // A second read of the same file goes straight into a drawing without its face name being
        // read, for the unread comparison.
        ASSERT_TRUE(DrawingFile::Read(textsFile({gb("施工")}, bytes), unread.get(), unreadContents, &why));
        unread->replaceShapes(std::move(unreadContents.shapes), 0);
        auto *t = static_cast<OGLTexture *>(contents.shapes[0].get());
        const QString expected = OGLTexture::cutFontName(Gb18030::decode(bytes));
        EXPECT_EQ(t->GetFontName(), expected);
        EXPECT_EQ(t->font().name, expected);
        auto typed = testDrawing();
        // Committing the read text and font as a new text gives the bytes a typed text with this
        // face name would save.
        typed->CommitText(t->GetText(), t->pos, t->font());
        const QByteArray written = DrawingFile::Write(*typed);
        d->replaceShapes(std::move(contents.shapes), 0);
        // Compares the whole 52-byte face-name span of the first record, from offset 284, so the
        // padding after the name must match too.
        EXPECT_EQ(QByteArray(DrawingFile::Write(*d).constData() + Header + 1 + 284, 52),
                  QByteArray(written.constData() + Header + 1 + 284, 52));
        // Written without the name read first: the same.
        EXPECT_EQ(QByteArray(DrawingFile::Write(*unread).constData() + Header + 1 + 284, 52),
                  QByteArray(written.constData() + Header + 1 + 284, 52));
    }
    // A name of 32 characters is refused as before.
    auto d = testDrawing();
    DrawingFile::Contents contents;
    QString why;
    // 10 characters plus 22 letters make 32 characters, one over the 31 accepted above, so Read
    // fails.
    const QByteArray longName = gb("宋").repeated(10) + QByteArray(22, 'a');
    EXPECT_FALSE(DrawingFile::Read(textsFile({gb("施工")}, longName), d.get(), contents, &why));
    // The message names the shape by its one-based position.
    EXPECT_EQ(why, QStringLiteral("第 1 个图形的字体名太长。"));
}

// A read text edited, copied and zoomed behaves as a typed one.
TEST(FileTextTest, ReadTextEditsPastesAndZooms) {
    auto d = testDrawing();
    DrawingFile::Contents contents;
    QString why;
    ASSERT_TRUE(DrawingFile::Read(textsFile({gb("施工资料"), QByteArray("ab\xCA")}), d.get(), contents, &why));
    d->replaceShapes(std::move(contents.shapes), 0);
    auto *t = static_cast<OGLTexture *>(d->shape(0));
    // Key 13 with no text returns true and keeps the text as read.
    EXPECT_TRUE(t->EditKeyDown(13, QString()));
    EXPECT_EQ(t->GetText(), QStringLiteral("施工资料"));

    t->selected = true;
    d->CopySelected();
    d->PasteShapes();
    // Copy then paste adds one shape to the two read ones, and lastText moves to the pasted copy.
    ASSERT_EQ(d->shapeCount(), 3);
    auto *pasted = static_cast<OGLTexture *>(d->lastText);
    ASSERT_NE(pasted, t);
    EXPECT_EQ(pasted->GetText(), QStringLiteral("施工资料"));
    EXPECT_EQ(pasted->GetFontName(), QStringLiteral("宋体"));

    d->SetZoomFactor(2.0);
    // Zoom 2 doubles size 9 to 18 and height -12 to -24. The width is then 4 × 10 plus the height
    // term.
    EXPECT_EQ(t->GetFontSize(), 18);
    EXPECT_EQ(t->GetTextWidth(), int(40 + 0.36397 * 24));

    // Key 13 with text leaves exactly that text, here "新".
    EXPECT_TRUE(t->EditKeyDown(13, QStringLiteral("新")));
    EXPECT_EQ(t->GetText(), QStringLiteral("新"));
    auto *second = static_cast<OGLTexture *>(d->shape(1));
    EXPECT_EQ(second->GetText(), QStringLiteral("ab") + QChar(QChar::ReplacementCharacter));
    // The zoom goes back to 1 before writing, so the fields are checked at base scale.
    d->SetZoomFactor(1.0);
    const QByteArray written = DrawingFile::Write(*d);
    EXPECT_EQ(QByteArray(written.constData() + Header + 1 + 20, 3), gb("新") + '\0');
    EXPECT_EQ(QByteArray(written.constData() + Header + Record + 1 + 20, 7),
              QByteArray("ab") + gb("\xEF\xBF\xBD") + '\0');
}

// Strings a loaded text comes to hold (read, edited, renamed, or decoded at
// load) are freed with its drawing, also when only some texts hold one.
TEST(FileTextTest, TextStringsAreFreedWithTheirDrawing) {
    std::vector<QByteArray> plain, malformed;
    for (int i = 0; i < 1000; ++i) {
        plain.push_back(gb("施工资料 C30"));
        // One text in every 50 (i % 50 == 7) is malformed, 20 in all, so only some texts of the
        // eager file need a decode at load.
        malformed.push_back(i % 50 == 7 ? QByteArray("bad\xCA") : gb("施工资料 C30"));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.kdg")), eager = dir.filePath(QStringLiteral("eager.kdg"));
    for (const auto &[file, bytes] : {std::pair(path, textsFile(plain)), std::pair(eager, textsFile(malformed))}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    auto d = testDrawing();
    auto round = [&](int i) {
        // Every fourth round loads the file with malformed texts and leaves it as loaded. The
        // others load the plain file and then, in turn, read every text, edit one, or rename one's
        // face.
        ASSERT_TRUE(d->LoadFromFile(i % 4 == 3 ? eager : path));
        auto *t = static_cast<OGLTexture *>(d->shape(i % 1000));
        switch (i % 4) {
        case 0:
            for (int k = 0; k < d->shapeCount(); ++k)
                static_cast<OGLTexture *>(d->shape(k))->GetText();
            break;
        case 1: t->EditKeyDown(13, QStringLiteral("新的文字 %1").arg(i)); break;
        case 2: t->SetFontName(QStringLiteral("黑体%1").arg(i)); break;
        default: break;
        }
    };
    // When memoryStaysFlat returns false, the test is skipped rather than failed.
    if (!memoryStaysFlat(40, 440, round))
        GTEST_SKIP() << "no resident size to compare here";
}

} // namespace
