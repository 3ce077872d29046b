/*
 * Turns a drawing into its file bytes and back. Write sizes the output from the non-hidden shapes,
 * zero-fills it, writes the header, then one tag byte and a fixed-size image per shape through the
 * per-kind image functions, and ends with the pinned count. Read checks the size and header, hands
 * each record image to buildShape for validation and construction, and collects each record's
 * group number through fileGroup. Only once every record is valid does takeGroups renumber the
 * groups. Text and font-name fields stay as byte pointers when they can; a font name is decoded
 * only when its byte length needs its characters counted.
 */
#include "DrawingFile.h"

#include "ByteReader.h"
#include "Gb18030.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLSemiEllipse.h"
#include "OGLTexture.h"
#include "TwoByteTable.h"

#include <QHash>
#include <QList>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A fixed-size, zero-filled record image in the output, filled at offsets.
class Image {
public:
    // Writes go straight to d_ + at with no bounds check, so every offset plus its field width
    // must lie inside the image the caller reserved.
    explicit Image(char *at) : d_(at) {}
    void u8(int at, quint8 v) { d_[at] = char(v); }
    void i32(int at, qint32 v) { qToLittleEndian(v, d_ + at); }
    void u32(int at, quint32 v) { qToLittleEndian(v, d_ + at); }
    // The float's bit pattern goes through memcpy and is stored as a little-endian 32-bit word, so
    // the file holds IEEE single bits whatever the host byte order.
    void f32(int at, float v) {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        u32(at, bits);
    }
    void f64(int at, double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, d_ + at);
    }
    // Eight bytes: x at at, y at at + 4, the same order readPoint takes them back.
    void point(int at, QPoint p) {
        i32(at, p.x());
        i32(at + 4, p.y());
    }
    // Copies no terminator; the field's zero fill supplies the NUL, so bytes must be shorter than
    // the field.
    void text(int at, const QByteArray &bytes) { std::memcpy(d_ + at, bytes.constData(), size_t(bytes.size())); }

private:
    char *d_;
};

// x is read into a local first because the evaluation order of constructor arguments is
// unspecified, and reading both inside the call could swap x and y.
QPoint readPoint(ByteReader &r) {
    const qint32 x = r.i32();
    return QPoint(x, r.i32());
}

// Offsets 7 and 12 are the ones fileGroup reads back; the other bytes below 20 stay zero.
void common(Image &image, const OGLShape &shape) {
    image.u8(7, shape.grouped ? 1 : 0);
    image.i32(12, shape.groupId);
}

// The fields 36 to 51 of the rectangle, ellipse and half circle.
void styleFields(Image &m, quint8 fillStyle, quint32 penColor, quint32 fillColor, float width) {
    // Bytes 37 to 39 stay zero as padding, matching the r.skip(3) in buildShape.
    m.u8(36, fillStyle);
    m.u32(40, penColor);
    m.u32(44, fillColor);
    m.f32(48, width);
}

// Pure ASCII goes through Latin-1, anything else through GB18030. Truncating to field - 1 bytes
// leaves at least one zero byte in the zero-filled field: a 255-byte text field keeps at most 254
// bytes.
QByteArray zeroTerminated(const QString &text, int field) {
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    QByteArray bytes = ascii ? text.toLatin1() : Gb18030::encode(text);
    bytes.truncate(field - 1);
    return bytes;
}

// Each endpoint is repeated at four offsets and the width at 40 and 96. The reader takes only the
// points at 20 and 28, the pen at 36 and the width at 40.
void lineImage(char *image, const OGLLine &s) {
    Image m(image);
    common(m, s);
    for (int at : {20, 44, 64, 80})
        m.point(at, s.base1);
    for (int at : {28, 52, 72, 88})
        m.point(at, s.base2);
    m.u32(36, s.penColor);
    m.f32(40, s.baseWidth);
    m.f32(96, s.baseWidth);
}

// Corners are ordered by normalise before writing, and the eight handle points fill offsets 52 to
// 115 at eight bytes each.
void rectangleImage(char *image, const OGLRectangle &s) {
    Image m(image);
    common(m, s);
    QPoint a = s.base1, b = s.base2;
    OGLBoxShape::normalise(a, b);
    for (int at : {20, 120, 140})
        m.point(at, a);
    for (int at : {28, 128, 148})
        m.point(at, b);
    styleFields(m, s.fillStyle, s.penColor, s.fillColor, s.baseWidth);
    const OGLBoxShape::Handles handles = OGLBoxShape::handlesOf(a, b);
    for (int i = 0; i < 8; ++i)
        m.point(52 + 8 * i, handles[i]);
    m.f32(136, s.baseWidth);
}

// Corners are written as stored, not normalised. The centre and radii appear twice, at 52/64/72
// and 164/176/184, but the reader rebuilds the ellipse from the corners alone.
void ellipseImage(char *image, const OGLEllipse &s) {
    Image m(image);
    common(m, s);
    const QPoint a = s.base1, b = s.base2;
    const QPoint c = OGLEllipse::centerOf(a, b);
    const double rx = OGLEllipse::radiusXOf(a, b), ry = OGLEllipse::radiusYOf(a, b);
    for (int at : {20, 148, 196})
        m.point(at, a);
    for (int at : {28, 156, 204})
        m.point(at, b);
    styleFields(m, s.fillStyle, s.penColor, s.fillColor, s.baseWidth);
    m.point(52, c);
    m.f64(64, rx);
    m.f64(72, ry);
    const OGLBoxShape::Handles handles = OGLBoxShape::handlesOf(a, b);
    for (int i = 0; i < 8; ++i)
        m.point(80 + 8 * i, handles[i]);
    m.point(164, c);
    m.f64(176, rx);
    m.f64(184, ry);
    m.f32(192, s.baseWidth);
}

void semiEllipseImage(char *image, const OGLSemiEllipse &s) {
    Image m(image);
    common(m, s);
    const QPoint a = s.base1, b = s.base2;
    // Integer division truncates toward zero: a = (0, 0), b = (5, 3) gives c = (2, 1).
    const QPoint c((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    const double r = OGLSemiEllipse::radiusOf(a, b);
    for (int at : {20, 84, 132})
        m.point(at, a);
    for (int at : {28, 92, 140})
        m.point(at, b);
    styleFields(m, s.fillStyle, s.penColor, s.fillColor, s.baseWidth);
    m.point(52, c);
    m.f64(64, r);
    m.i32(72, s.GetBaseStartAngle());
    m.i32(76, s.GetBaseEndAngle());
    m.point(100, c);
    m.f64(112, r);
    m.i32(120, s.GetBaseStartAngle());
    m.i32(124, s.GetBaseEndAngle());
    m.f32(128, s.baseWidth);
}

// Layout read back by buildShape: text 20 to 274, charset 275, colour 276, height 280, font name
// 284 to 335, size 336, style 340, position 344.
void textImage(char *image, const OGLTexture &s) {
    Image m(image);
    common(m, s);
    // Bytes as read are what encoding their text gives.
    int length = 0;
    // The held bytes are written as they are, with no re-encoding or truncation; only a shape
    // without them goes through zeroTerminated.
    if (const char *bytes = s.TextBytes(length))
        m.text(20, QByteArray::fromRawData(bytes, length));
    else
        m.text(20, zeroTerminated(s.GetText(), 255));
    m.u8(275, s.charset);
    m.u32(276, s.fontColor);
    m.i32(280, s.baseFontHeight);
    // A 52-byte field, so an encoded name keeps at most 51 bytes.
    if (const char *bytes = s.FontNameBytes(length))
        m.text(284, QByteArray::fromRawData(bytes, length));
    else
        m.text(284, zeroTerminated(s.GetFontName(), 52));
    m.i32(336, s.baseFontSize);
    m.u8(340, s.fontStyle);
    m.point(344, s.basePos);
    m.i32(352, s.GetBaseTextWidth());
    m.point(360, s.basePos);
    m.point(368, s.basePos);
    m.i32(376, s.baseFontHeight);
    m.i32(380, s.baseFontSize);
}

// The last few decoded font names: drawings use one or two faces.
using NameCache = std::vector<std::pair<QByteArray, QString>>;

// Decodes a zero-terminated GB18030 field; false when it has no NUL.
bool fieldText(const char *field, int size, QString &text, NameCache *cache = nullptr) {
    // The NUL search never looks past size, so an unterminated field fails instead of running into
    // the next field.
    const void *nul = std::memchr(field, 0, size_t(size));
    if (!nul)
        return false;
    const int length = int(static_cast<const char *>(nul) - field);
    // All bytes below 0x80 take the Latin-1 path, which skips both the cache and the table.
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = quint8(field[i]) < 0x80;
    if (ascii) {
        text = QString::fromLatin1(field, length);
        return true;
    }
    const QByteArray bytes = QByteArray::fromRawData(field, length);
    // Linear search; the cache holds at most eight entries.
    if (cache) {
        for (const auto &[key, value] : *cache) {
            if (key == bytes) {
                text = value;
                return true;
            }
        }
    }
    // The two-byte table is tried first, and Gb18030::decode only when it refuses.
    if (!TwoByteTable::instance().decode(field, length, text))
        text = Gb18030::decode(QByteArray(field, length));
    // Once eight names are held, further names are decoded each time and not cached.
    if (cache && cache->size() < 8)
        cache->emplace_back(QByteArray(field, length), text);
    return true;
}

// A zero-terminated text field as a text shape takes it: its bytes when
// they round-trip (chars: their characters), else decoded as fieldText does
// (chars: UTF-16 units); false when it has no NUL.
bool fileText(const char *field, int size, OGLTexture::FileText &text, NameCache *cache = nullptr,
              int *chars = nullptr) {
    // On a round trip, text.bytes points into the caller's buffer and is not a copy, so that
    // buffer decides how long the pointer stays usable.
    int count = 0;
    const int length = TwoByteTable::instance().roundTripLength(field, size, count);
    if (length >= 0) {
        text.bytes = field;
        text.length = length;
    } else {
        if (!fieldText(field, size, text.text, cache))
            return false;
        // Decoded text counts UTF-16 units, so a character outside the BMP counts twice here.
        count = int(text.text.size());
    }
    if (chars)
        *chars = count;
    return true;
}

// A zero-terminated text field as a text shape takes it: its bytes, looked
// at when first used; false when it has no NUL.
bool heldText(const ByteReader &field, OGLTexture::FileText &text) {
    // The search is bounded by the field's remaining bytes, so a field holds at most its own size.
    const void *nul = std::memchr(field.current(), 0, size_t(field.remaining()));
    if (!nul)
        return false;
    text.bytes = field.current();
    text.length = int(static_cast<const char *>(nul) - field.current());
    return true;
}

// Inclusive range: ±16777216 pass and ±16777217 fail.
bool coordinateOk(QPoint p) {
    const int m = DrawingFile::MaxCoordinate;
    return p.x() >= -m && p.x() <= m && p.y() >= -m && p.y() <= m;
}

// isfinite rejects NaN and infinities before the inclusive range 0.5 to 100.
bool widthOk(float w) {
    return std::isfinite(w) && w >= 0.5f && w <= 100.0f;
}

// The group number a record image gives its shape: -1 for none, also when
// grouped is neither 0 nor 1 or the number is out of range.
qint32 fileGroup(ByteReader r) {
    // r is taken by value, so the caller's reader stays at the image start; bytes 7 and 12 are the
    // ones common writes. Grouped = 1 with id = 5 gives 5; grouped = 2 gives -1.
    r.skip(7);
    const quint8 grouped = r.u8();
    r.skip(4);
    const qint32 id = r.i32();
    return grouped == 1 && id >= 0 && id <= DrawingFile::MaxGroupId ? id : -1;
}

// Groups the shapes whose file numbers (-1 for none) name the same group:
// a number held by one shape alone groups nothing; the groups are numbered
// from 0 in the order of their first shapes.
void takeGroups(const std::vector<std::unique_ptr<OGLShape>> &shapes, const std::vector<qint32> &numbers) {
    // Counts the shapes per file number so that a number held by a single shape can be skipped.
    QHash<qint32, int> members;
    for (const qint32 n : numbers)
        if (n >= 0)
            ++members[n];
    QHash<qint32, int> renumbered;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const qint32 n = numbers[i];
        if (n < 0 || members.value(n) < 2)
            continue;
        // Example: numbers {7, -1, 3, 7, 3, 9} put shapes 0 and 3 in group 0 and shapes 2 and 4 in
        // group 1, while shapes 1 and 5 stay untouched.
        const auto at = renumbered.constFind(n);
        shapes[i]->grouped = true;
        shapes[i]->groupId = at != renumbered.constEnd() ? *at : int(renumbered.size());
        if (at == renumbered.constEnd())
            renumbered.insert(n, shapes[i]->groupId);
    }
}

// Checks the taken fields of a record image (of the size its tag gives) and
// builds its shape; null with the damage (after "the n-th shape") in why.
// The fields before offset 20 are the grouping (fileGroup).
std::unique_ptr<OGLShape> buildShape(int tag, ByteReader r, Drawing *owner, NameCache &names, QString &why) {
    // The lambda returns nullptr so each check can return damage(...) as the null unique_ptr.
    const auto damage = [&why](const QString &what) {
        why = what;
        return nullptr;
    };
    // Bytes 0 to 19 belong to fileGroup, which reads them separately from the caller's image.
    r.skip(20);
    if (tag == OGLShape::TextKind) {
        // Each sub call takes a view of the next bytes and moves r past them, so the reads follow
        // the file layout in order.
        const ByteReader textField = r.sub(255);
        const quint8 charset = r.u8();
        const quint32 fontColor = r.u32();
        const qint32 height = r.i32();
        const ByteReader nameField = r.sub(52);
        const qint32 fontSize = r.i32();
        const quint8 fontStyle = r.u8();
        // Bytes 341 to 343 are padding before the position at 344.
        r.skip(3);
        const QPoint pos = readPoint(r);
        OGLTexture::FileText text, name;
        if (!heldText(textField, text))
            return damage(QStringLiteral("的文字没有结束符。"));
        // A name of no more bytes than the characters allowed has no more
        // characters either.
        if (!heldText(nameField, name))
            return damage(QStringLiteral("的字体名没有结束符。"));
        // Only a name longer in bytes than the allowed characters can be too long. When it is
        // decoded, its UTF-16 count can overstate characters through surrogate pairs, so the UCS-4
        // size decides.
        if (name.length > OGLTexture::MaxFontNameChars) {
            int nameChars = 0;
            // Cleared so no byte pointer from heldText survives when fileText fills the decoded
            // text.
            name = {};
            fileText(nameField.current(), int(nameField.size()), name, &names, &nameChars);
            if (nameChars > OGLTexture::MaxFontNameChars &&
                (name.bytes || name.text.toUcs4().size() > OGLTexture::MaxFontNameChars))
                return damage(QStringLiteral("的字体名太长。"));
        }
        // Height must be nonzero within ±1000 and size within 1 to 1000; a negative height is
        // accepted.
        if (height == 0 || height < -1000 || height > 1000 || fontSize < 1 || fontSize > 1000)
            return damage(QStringLiteral("的字号不正确。"));
        if (!coordinateOk(pos))
            return damage(QStringLiteral("的位置超出范围。"));
        // Only the low four style bits are kept.
        return std::make_unique<OGLTexture>(owner, std::move(text), pos.x(), pos.y(), charset, fontColor, height,
                                            std::move(name), fontSize, quint8(fontStyle & 0x0F));
    }
    // All four geometric kinds keep their corners at 20 and 28.
    const QPoint p1 = readPoint(r), p2 = readPoint(r);
    if (!coordinateOk(p1) || !coordinateOk(p2))
        return damage(QStringLiteral("的坐标超出范围。"));
    if (tag == OGLShape::LineKind) {
        const quint32 penColor = r.u32();
        const float width = r.f32();
        if (!widthOk(width))
            return damage(QStringLiteral("的线宽不正确。"));
        return std::make_unique<OGLLine>(owner, p1.x(), p1.y(), p2.x(), p2.y(), penColor, width);
    }
    // A fill style byte and three padding bytes precede the colours at 40 and 44.
    const quint8 fillStyle = r.u8();
    r.skip(3);
    const quint32 penColor = r.u32(), fillColor = r.u32();
    const float width = r.f32();
    if (!widthOk(width))
        return damage(QStringLiteral("的线宽不正确。"));
    if (tag == OGLShape::RectangleKind)
        return std::make_unique<OGLRectangle>(owner, p1.x(), p1.y(), p2.x(), p2.y(), fillStyle, penColor, fillColor,
                                              width);
    if (tag == OGLShape::EllipseKind)
        return std::make_unique<OGLEllipse>(owner, p1.x(), p1.y(), p2.x(), p2.y(), fillStyle, penColor, fillColor,
                                            width);
    // Any tag not matched above builds a half ellipse, so callers must pass only the five known
    // kinds.
    return std::make_unique<OGLSemiEllipse>(owner, p1.x(), p1.y(), p2.x(), p2.y(), fillStyle, penColor, fillColor,
                                            width);
}

} // namespace

QByteArray DrawingFile::Write(const Drawing &drawing) {
    // The first pass fixes the exact size, so the zero-filled buffer leaves every unwritten field
    // zero.
    qint64 size = EmptySize;
    int count = 0;
    for (int i = 0; i < drawing.shapeCount(); ++i) {
        const OGLShape *s = drawing.shape(i);
        if (!s->hidden) {
            size += 1 + imageSize(s->kind());
            ++count;
        }
    }
    QByteArray out(size, '\0');
    Image header(out.data());
    const Drawing::Bounds &b = drawing.baseBounds;
    // Byte 0 stays zero. The integer bounds are truncated by the qint32 conversion, while the
    // doubles at 17 to 48 keep them in full.
    header.i32(1, qint32(b.left));
    header.i32(5, qint32(b.top));
    // The surface is at least one pixel each way, also for a zoom-1 size
    // below one.
    header.i32(9, qMax(1, qint32(b.width)));
    header.i32(13, qMax(1, qint32(b.height)));
    header.f64(17, b.left);
    header.f64(25, b.top);
    header.f64(33, b.width);
    header.f64(41, b.height);
    header.u8(49, drawing.cropped ? 1 : 0);
    // Counts only non-hidden shapes, matching the records written below.
    header.i32(50, count);
    qint64 at = HeaderSize;
    for (int i = 0; i < drawing.shapeCount(); ++i) {
        const OGLShape *s = drawing.shape(i);
        if (s->hidden)
            continue;
        // The shape's kind value is its file tag, the key imageSize looks sizes up by.
        out[at] = char(s->kind());
        char *image = out.data() + at + 1;
        switch (s->kind()) {
        case OGLShape::LineKind: lineImage(image, *static_cast<const OGLLine *>(s)); break;
        case OGLShape::RectangleKind: rectangleImage(image, *static_cast<const OGLRectangle *>(s)); break;
        case OGLShape::EllipseKind: ellipseImage(image, *static_cast<const OGLEllipse *>(s)); break;
        case OGLShape::SemiEllipseKind: semiEllipseImage(image, *static_cast<const OGLSemiEllipse *>(s)); break;
        case OGLShape::TextKind: textImage(image, *static_cast<const OGLTexture *>(s)); break;
        }
        at += 1 + imageSize(s->kind());
    }
    // The pinned count takes the last four bytes. With one line the file is 58 + 101 = 159 bytes,
    // and the count sits at 155.
    Image(out.data() + at).i32(0, drawing.writtenPinnedCount());
    return out;
}

bool DrawingFile::Read(const QByteArray &bytes, Drawing *owner, Contents &contents, QString *reason) {
    // Every failure clears the shapes, so a partly read file never leaves shapes behind.
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        contents.shapes.clear();
        return false;
    };
    contents.shapes.clear();
    const qint64 size = bytes.size();
    if (size < EmptySize)
        return fail(QStringLiteral("文件太短。"));
    if (size > MaxFileSize)
        return fail(QStringLiteral("文件太大。"));
    // The header (its first byte is not taken), the records, and the
    // pinned count in the last four bytes.
    ByteReader file(bytes);
    // The first header byte is skipped, as the writer leaves it zero.
    file.skip(1);
    const qint32 left = file.i32(), top = file.i32(), width = file.i32(), height = file.i32();
    const double baseLeft = file.f64(), baseTop = file.f64(), baseWidth = file.f64(), baseHeight = file.f64();
    const bool cropped = file.u8() != 0;
    const qint32 n = file.i32();
    // The records are everything between the header and the last four bytes, so the pinned count
    // can be read before them.
    ByteReader records = file.sub(file.remaining() - 4);
    const qint32 pinned = file.i32();
    // 101 is the smallest record, a tag byte plus the 100-byte line image: a 260-byte file allows
    // at most (260 - 58) / 101 = 2 shapes.
    if (n < 0 || n > MaxShapes || n > (size - EmptySize) / 101)
        return fail(QStringLiteral("图形个数不正确。"));

    contents.left = left;
    contents.top = top;
    contents.width = width;
    contents.height = height;
    if (std::abs(qint64(contents.left)) > 1000000 || std::abs(qint64(contents.top)) > 1000000 || contents.width < 1 ||
        contents.width > 16384 || contents.height < 1 || contents.height > 16384)
        return fail(QStringLiteral("画布位置或大小不正确。"));
    Drawing::Bounds &b = contents.baseBounds;
    b.left = baseLeft;
    b.top = baseTop;
    b.width = baseWidth;
    b.height = baseHeight;
    // The negated comparisons reject zero and negative sizes.
    if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.width) || !std::isfinite(b.height) ||
        std::abs(b.left) > 1e6 || std::abs(b.top) > 1e6 || !(b.width > 0) || b.width > 16384 || !(b.height > 0) ||
        b.height > 16384)
        return fail(QStringLiteral("画布范围不正确。"));
    contents.cropped = cropped;

    // The shapes are used only when all of the file is valid.
    contents.shapes.reserve(size_t(n));
    std::vector<qint32> groups;
    groups.reserve(size_t(n));
    NameCache names;
    for (qint32 i = 0; i < n; ++i) {
        if (records.atEnd())
            return fail(QStringLiteral("文件不完整。"));
        const int tag = records.u8();
        const int imageBytes = imageSize(tag);
        if (imageBytes == 0)
            return fail(QStringLiteral("未知的图形类型 %1。").arg(tag));
        // ok() is false when fewer than imageBytes remain.
        const ByteReader image = records.sub(imageBytes);
        if (!image.ok())
            return fail(QStringLiteral("文件不完整。"));
        QString why;
        // image is passed by value, so it is still at its start when fileGroup reads it below.
        std::unique_ptr<OGLShape> shape = buildShape(tag, image, owner, names, why);
        if (!shape)
            return fail(QStringLiteral("第 %1 个图形").arg(i + 1) + why);
        contents.shapes.push_back(std::move(shape));
        groups.push_back(fileGroup(image));
    }
    // The records must fill the file exactly.
    if (!records.atEnd())
        return fail(QStringLiteral("文件长度与图形记录不符。"));
    if (pinned < 0 || pinned > n)
        return fail(QStringLiteral("置顶图形个数不正确。"));
    contents.pinnedCount = pinned;
    // Groups are decided only after every record is valid, so a failed read never renumbers
    // anything.
    takeGroups(contents.shapes, groups);
    if (reason)
        reason->clear();
    return true;
}
