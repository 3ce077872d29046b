#include "DrawingFile.h"

#include "BoxHandles.h"
#include "Gb18030.h"
#include "HelperThread.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLSemiEllipse.h"
#include "OGLTexture.h"
#include "ShapeArena.h"
#include "TwoByteTable.h"

#include <QList>
#include <QScopeGuard>
#include <QtEndian>
#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <unistd.h>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A fixed-size, zero-filled record image in the output, filled at offsets.
class Image {
public:
    explicit Image(char *at) : d_(at) {}
    void u8(int at, quint8 v) { d_[at] = char(v); }
    void i32(int at, qint32 v) { qToLittleEndian(v, d_ + at); }
    void u32(int at, quint32 v) { qToLittleEndian(v, d_ + at); }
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
    void point(int at, QPoint p) {
        i32(at, p.x());
        i32(at + 4, p.y());
    }
    void text(int at, const QByteArray &bytes) { std::memcpy(d_ + at, bytes.constData(), size_t(bytes.size())); }

private:
    char *d_;
};

// Reads fields of a validated span.
class Reader {
public:
    explicit Reader(const char *data) : d_(data) {}
    quint8 u8(int at) const { return quint8(d_[at]); }
    qint32 i32(int at) const { return qFromLittleEndian<qint32>(d_ + at); }
    quint32 u32(int at) const { return qFromLittleEndian<quint32>(d_ + at); }
    float f32(int at) const {
        const quint32 bits = u32(at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double f64(int at) const {
        const quint64 bits = qFromLittleEndian<quint64>(d_ + at);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    QPoint point(int at) const { return QPoint(i32(at), i32(at + 4)); }
    const char *at(int offset) const { return d_ + offset; }

private:
    const char *d_;
};

void common(Image &image, const OGLShape &shape) {
    image.u8(7, shape.grouped ? 1 : 0);
    image.i32(12, shape.groupId);
}

// The fields 36 to 51 of the rectangle, ellipse and half circle.
void styleFields(Image &m, quint8 fillStyle, quint32 penColor, quint32 fillColor, float width) {
    m.u8(36, fillStyle);
    m.u32(40, penColor);
    m.u32(44, fillColor);
    m.f32(48, width);
}

QByteArray zeroTerminated(const QString &text, int field) {
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    QByteArray bytes = ascii ? text.toLatin1() : Gb18030::encode(text);
    bytes.truncate(field - 1);
    return bytes;
}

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

void rectangleImage(char *image, const OGLRectangle &s) {
    Image m(image);
    common(m, s);
    QPoint a = s.base1, b = s.base2;
    BoxHandles::normalise(a, b);
    for (int at : {20, 120, 140})
        m.point(at, a);
    for (int at : {28, 128, 148})
        m.point(at, b);
    styleFields(m, s.fillStyle, s.penColor, s.fillColor, s.baseWidth);
    const BoxHandles::Points handles = BoxHandles::of(a, b);
    for (int i = 0; i < 8; ++i)
        m.point(52 + 8 * i, handles[i]);
    m.f32(136, s.baseWidth);
}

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
    const BoxHandles::Points handles = BoxHandles::of(a, b);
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

void textImage(char *image, const OGLTexture &s) {
    Image m(image);
    common(m, s);
    // Bytes as read are what encoding their text gives.
    int length = 0;
    if (const char *bytes = s.TextBytes(length))
        m.text(20, QByteArray::fromRawData(bytes, length));
    else
        m.text(20, zeroTerminated(s.GetText(), 255));
    m.u8(275, s.charset);
    m.u32(276, s.fontColor);
    m.i32(280, s.baseFontHeight);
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
    const void *nul = std::memchr(field, 0, size_t(size));
    if (!nul)
        return false;
    const int length = int(static_cast<const char *>(nul) - field);
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = quint8(field[i]) < 0x80;
    if (ascii) {
        text = QString::fromLatin1(field, length);
        return true;
    }
    const QByteArray bytes = QByteArray::fromRawData(field, length);
    if (cache) {
        for (const auto &[key, value] : *cache) {
            if (key == bytes) {
                text = value;
                return true;
            }
        }
    }
    if (!TwoByteTable::instance().decode(field, length, text))
        text = Gb18030::decode(QByteArray(field, length));
    if (cache && cache->size() < 8)
        cache->emplace_back(QByteArray(field, length), text);
    return true;
}

// A zero-terminated text field as a text shape takes it: its bytes when
// they round-trip (chars: their characters), else decoded as fieldText does
// (chars: UTF-16 units); false when it has no NUL.
bool fileText(const char *field, int size, OGLTexture::FileText &text, NameCache *cache = nullptr,
              int *chars = nullptr) {
    int count = 0;
    const int length = TwoByteTable::instance().roundTripLength(field, size, count);
    if (length >= 0) {
        text.bytes = field;
        text.length = length;
    } else {
        if (!fieldText(field, size, text.text, cache))
            return false;
        count = int(text.text.size());
    }
    if (chars)
        *chars = count;
    return true;
}

// A zero-terminated text field as a text shape takes it: its bytes, looked
// at when first used; false when it has no NUL.
bool heldText(const char *field, int size, OGLTexture::FileText &text) {
    text.bytes = field;
#ifdef __SSE2__
    // Most texts and names end within their first 16 bytes.
    if (size >= 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field));
        if (const int nuls = _mm_movemask_epi8(_mm_cmpeq_epi8(head, _mm_setzero_si128()))) {
            text.length = __builtin_ctz(unsigned(nuls));
            return true;
        }
    }
#endif
    const void *nul = std::memchr(field, 0, size_t(size));
    if (!nul)
        return false;
    text.length = int(static_cast<const char *>(nul) - field);
    return true;
}

bool coordinateOk(QPoint p) {
    const int m = DrawingFile::MaxCoordinate;
    return p.x() >= -m && p.x() <= m && p.y() >= -m && p.y() <= m;
}

bool widthOk(float w) {
    return std::isfinite(w) && w >= 0.5f && w <= 100.0f;
}

// Image size (0: no such tag) and room in the block of each tag byte.
struct TagLayout {
    int image[256] = {};
    int slot[256] = {};
    TagLayout() {
        for (int tag = OGLShape::TextKind; tag <= OGLShape::SemiEllipseKind; ++tag)
            image[tag] = DrawingFile::imageSize(tag);
        slot[OGLShape::TextKind] = int(ShapeArena::slot(sizeof(OGLTexture)));
        slot[OGLShape::LineKind] = int(ShapeArena::slot(sizeof(OGLLine)));
        slot[OGLShape::RectangleKind] = int(ShapeArena::slot(sizeof(OGLRectangle)));
        slot[OGLShape::EllipseKind] = int(ShapeArena::slot(sizeof(OGLEllipse)));
        slot[OGLShape::SemiEllipseKind] = int(ShapeArena::slot(sizeof(OGLSemiEllipse)));
    }
    // Room for the shapes of any records filling recordBytes of a file:
    // what they need if all were of the kind with the most room per byte.
    std::size_t blockBytes(qint64 recordBytes) const {
        std::size_t most = 0;
        for (int tag = OGLShape::TextKind; tag <= OGLShape::SemiEllipseKind; ++tag)
            most = std::max(most, std::size_t((recordBytes * slot[tag] + image[tag]) / (1 + image[tag])));
        return ShapeArena::slot(most);
    }
};

const TagLayout &tagLayout() {
    static const TagLayout layout;
    return layout;
}

// Checks the taken fields of a record whose tag and size are valid and
// builds its shape at arenaAt; null with the damage (after "the n-th shape")
// in why.
OGLShape *buildShape(int tag, const Reader &r, Drawing *owner, ShapeArena &arena, std::size_t arenaAt,
                     NameCache &names, QString &why) {
    const auto damage = [&why](const QString &what) {
        why = what;
        return nullptr;
    };
    if (tag == OGLShape::TextKind) {
        OGLTexture::FileText text, name;
        if (!heldText(r.at(20), 255, text))
            return damage(QStringLiteral("的文字没有结束符。"));
        // A name of no more bytes than the characters allowed has no more
        // characters either.
        if (!heldText(r.at(284), 52, name))
            return damage(QStringLiteral("的字体名没有结束符。"));
        if (name.length > OGLTexture::MaxFontNameChars) {
            int nameChars = 0;
            name = {};
            fileText(r.at(284), 52, name, &names, &nameChars);
            if (nameChars > OGLTexture::MaxFontNameChars &&
                (name.bytes || name.text.toUcs4().size() > OGLTexture::MaxFontNameChars))
                return damage(QStringLiteral("的字体名太长。"));
        }
        const qint32 height = r.i32(280), fontSize = r.i32(336);
        if (height == 0 || height < -1000 || height > 1000 || fontSize < 1 || fontSize > 1000)
            return damage(QStringLiteral("的字号不正确。"));
        const QPoint pos = r.point(344);
        if (!coordinateOk(pos))
            return damage(QStringLiteral("的位置超出范围。"));
        if (!text.bytes || !name.bytes)
            arena.markOwning();
        return arena.make<OGLTexture>(arenaAt, owner, std::move(text), pos.x(), pos.y(), r.u8(275), r.u32(276), height,
                                      std::move(name), fontSize, quint8(r.u8(340) & 0x0F));
    }
    const QPoint p1 = r.point(20), p2 = r.point(28);
    if (!coordinateOk(p1) || !coordinateOk(p2))
        return damage(QStringLiteral("的坐标超出范围。"));
    if (tag == OGLShape::LineKind) {
        const float width = r.f32(40);
        if (!widthOk(width))
            return damage(QStringLiteral("的线宽不正确。"));
        return arena.make<OGLLine>(arenaAt, owner, p1.x(), p1.y(), p2.x(), p2.y(), r.u32(36), width);
    }
    const quint8 fillStyle = r.u8(36);
    const quint32 penColor = r.u32(40), fillColor = r.u32(44);
    const float width = r.f32(48);
    if (!widthOk(width))
        return damage(QStringLiteral("的线宽不正确。"));
    if (tag == OGLShape::RectangleKind)
        return arena.make<OGLRectangle>(arenaAt, owner, p1.x(), p1.y(), p2.x(), p2.y(), fillStyle, penColor, fillColor,
                                        width);
    if (tag == OGLShape::EllipseKind)
        return arena.make<OGLEllipse>(arenaAt, owner, p1.x(), p1.y(), p2.x(), p2.y(), fillStyle, penColor, fillColor,
                                      width);
    return arena.make<OGLSemiEllipse>(arenaAt, owner, p1.x(), p1.y(), p2.x(), p2.y(), fillStyle, penColor, fillColor,
                                      width);
}

} // namespace

int DrawingFile::imageSize(int tag) {
    switch (tag) {
    case OGLShape::TextKind: return 384;
    case OGLShape::LineKind: return 100;
    case OGLShape::RectangleKind: return 156;
    case OGLShape::EllipseKind: return 216;
    case OGLShape::SemiEllipseKind: return 152;
    default: return 0;
    }
}

QByteArray DrawingFile::Write(const Drawing &drawing) {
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
    header.i32(50, count);
    qint64 at = HeaderSize;
    for (int i = 0; i < drawing.shapeCount(); ++i) {
        const OGLShape *s = drawing.shape(i);
        if (s->hidden)
            continue;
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
    Image(out.data() + at).i32(0, drawing.writtenPinnedCount());
    return out;
}

namespace {

// A run of records built in file order from record `next` at offset `at`,
// up to record `to`, a record that starts at or past stopAt, or the first
// damage. The shape of record i goes to shapes[i]; plain shapes are built up
// from plainAt, texts down from textAt.
struct RecordRun {
    const char *data = nullptr;
    qint64 end = 0;  // where the records must end
    qint64 stopAt = std::numeric_limits<qint64>::max();
    Drawing *owner = nullptr;
    ShapeArena *arena = nullptr;
    std::unique_ptr<OGLShape> *shapes = nullptr;
    qint32 next = 0, to = 0;
    qint64 at = 0;
    std::size_t plainAt = 0, textAt = 0;
    // The damage of record `next`, empty when none; numbered: it reads
    // after the record's number.
    QString failure;
    bool numbered = false;
    OGLShape *lastOfKind[6] = {};

    QString failureOf(qint32 index) const {
        return numbered ? QStringLiteral("第 %1 个图形").arg(index + 1) + failure : failure;
    }
    // Takes the last shapes of the kinds that records after ours had.
    void takeLastOfKind(OGLShape *const later[6]) {
        for (int tag = 0; tag < 6; ++tag) {
            if (later[tag])
                lastOfKind[tag] = later[tag];
        }
    }
};

void buildRun(RecordRun &run) {
    const TagLayout &layout = tagLayout();
    const char *data = run.data;
    const qint64 end = run.end, stopAt = run.stopAt;
    ShapeArena &arena = *run.arena;
    std::unique_ptr<OGLShape> *shapes = run.shapes;
    std::size_t plainAt = run.plainAt, textAt = run.textAt;
    qint64 at = run.at;
    NameCache names;
    QString failure;
    bool numbered = false;
    // Kept here: the runs of two threads lie side by side.
    OGLShape *lastOfKind[6] = {};
    qint32 i = run.next;
    for (; i < run.to && at < stopAt; ++i) {
        if (at + 1 > end) {
            failure = QStringLiteral("文件不完整。");
            break;
        }
        const int tag = quint8(data[at]);
        const int imageBytes = layout.image[tag];
        if (imageBytes == 0) {
            failure = QStringLiteral("未知的图形类型 %1。").arg(tag);
            break;
        }
        if (at + 1 + imageBytes > end) {
            failure = QStringLiteral("文件不完整。");
            break;
        }
        const std::size_t slot = size_t(layout.slot[tag]);
        const bool text = tag == OGLShape::TextKind;
        OGLShape *shape =
            buildShape(tag, Reader(data + at + 1), run.owner, arena, text ? textAt - slot : plainAt, names, failure);
        if (!shape) {
            numbered = true;
            break;
        }
        shapes[i].reset(shape);
        lastOfKind[tag] = shape;
        at += 1 + imageBytes;
        if (text)
            textAt -= slot;
        else
            plainAt += slot;
    }
    run.at = at;
    run.plainAt = plainAt;
    run.textAt = textAt;
    run.next = i;
    run.failure = std::move(failure);
    run.numbered = numbered;
    run.takeLastOfKind(lastOfKind);
}

// The start of a record at or shortly after offset `from`, as this program
// writes records: a known tag and a zero pointer word, for a few records in
// a row; -1 when none is found. It may be wrong (other bytes can look so);
// the records before it tell.
qint64 recordNear(const char *data, qint64 from, qint64 end) {
    constexpr int InARow = 8;
    const TagLayout &layout = tagLayout();
    auto looksLikeRecord = [&](qint64 at) {
        return at + 5 <= end && layout.image[quint8(data[at])] != 0 && qFromUnaligned<quint32>(data + at + 1) == 0;
    };
    for (qint64 x = from; x < std::min(end, from + 4096); ++x) {
        qint64 at = x;
        int seen = 0;
        while (seen < InARow && looksLikeRecord(at) && at + 1 + layout.image[quint8(data[at])] <= end) {
            at += 1 + layout.image[quint8(data[at])];
            ++seen;
        }
        if (seen == InARow || (seen > 0 && at == end))
            return x;
    }
    return -1;
}

// The helper's shapes before they join the list, kept for the next load;
// used only by the holder of the helper's claim.
std::vector<std::unique_ptr<OGLShape>> &helperList() {
    static std::vector<std::unique_ptr<OGLShape>> shapes;
    return shapes;
}

// Reads up to length bytes at offset into data; the count read (less at the
// end of the file), -1 on an error.
qint64 readAt(int fd, char *data, qint64 length, qint64 offset) {
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, data + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

// The helper's part of a load: it reads the file from `from` to its end
// into its own caches, finds a record there and builds the records from it.
struct DrawingFile::HelperPart {
    enum Stage { Reading, Read, Unread };

    HelperThread *helper = nullptr;
    int fd = -1;
    char *data = nullptr;
    qint64 from = 0, size = 0;
    // Read: the bytes from `from` on are in and middle is set; Unread: they
    // are not all the file's.
    std::atomic<int> stage{Reading};
    // The record the helper's run starts at, -1 for none.
    qint64 middle = -1;
    // Seen only after the helper's job: its run, and whether the run's
    // shapes were settled (taken or given back).
    RecordRun run;
    bool settled = false;

    static void job(void *context) {
        HelperPart &part = *static_cast<HelperPart *>(context);
        // One byte more than expected shows a file that grew.
        const qint64 want = part.size - part.from;
        if (readAt(part.fd, part.data + part.from, want + 1, part.from) != want) {
            part.stage.store(Unread, std::memory_order_release);
            return;
        }
        const qint64 end = part.size - 4;
        part.middle = recordNear(part.data, part.from, end);
        part.stage.store(Read, std::memory_order_release);
        if (part.middle < 0)
            return;
        const TagLayout &layout = tagLayout();
        const std::size_t blockBytes = layout.blockBytes(end - part.middle);
        std::vector<std::unique_ptr<OGLShape>> &shapes = helperList();
        // No more records than the bytes can hold; those beyond the file's
        // count are dropped.
        const qint32 most = qint32((end - part.middle) / 101 + 1);
        shapes.resize(size_t(most));
        RecordRun &run = part.run;
        run.data = part.data;
        run.end = end;
        run.arena = ShapeArena::create(blockBytes);
        run.shapes = shapes.data();
        run.to = most;
        run.at = part.middle;
        run.textAt = blockBytes;
        buildRun(run);
    }

    // After the job: the block holds a reference for each shape built.
    void finish() {
        helper->wait();
        if (settled)
            return;
        settled = true;
        if (ShapeArena *arena = run.arena) {
            arena->markPlain(run.plainAt);
            arena->addRefs(run.next);
            arena->release();
        }
    }
    // Destroys the helper's shapes not taken.
    void discard() {
        finish();
        if (run.arena)
            ShapeArena::destroy(run.shapes, size_t(run.next));
    }
};

DrawingFile::Outcome DrawingFile::ReadFile(int fd, qint64 size, QByteArray &bytes, HelperThread &helper, Drawing *owner,
                                           Contents &contents, QString *reason) {
    if (size < MinSplitSize || size > MaxFileSize)
        return Unread;
    // One byte more than expected shows a file that grew.
    if (bytes.capacity() < size + 1 || !bytes.isDetached())
        bytes = QByteArray(size + 1, Qt::Uninitialized);
    else
        bytes.resize(size + 1);
    HelperPart part;
    part.helper = &helper;
    part.fd = fd;
    part.data = bytes.data();
    part.from = size * SplitShare / 100;
    part.size = size;
    part.run.owner = owner;
    helper.run(&HelperPart::job, &part);
    // The helper's job ends before part does.
    const auto settle = qScopeGuard([&part] { part.discard(); });
    const bool mine = readAt(fd, bytes.data(), part.from, 0) == part.from;
    HelperThread::waitWhile(part.stage, HelperPart::Reading);
    if (!mine || part.stage.load(std::memory_order_acquire) != HelperPart::Read)
        return Unread;
    bytes.resize(size);
    return read(bytes, owner, contents, reason, &part) ? Loaded : Damaged;
}

bool DrawingFile::Read(const QByteArray &bytes, Drawing *owner, Contents &contents, QString *reason) {
    return read(bytes, owner, contents, reason, nullptr);
}

bool DrawingFile::read(const QByteArray &bytes, Drawing *owner, Contents &contents, QString *reason, HelperPart *part) {
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        contents.shapes.clear();
        std::fill(std::begin(contents.lastOfKind), std::end(contents.lastOfKind), nullptr);
        return false;
    };
    const qint64 size = bytes.size();
    if (size < EmptySize)
        return fail(QStringLiteral("文件太短。"));
    if (size > MaxFileSize)
        return fail(QStringLiteral("文件太大。"));
    const Reader head(bytes.constData());
    const qint32 n = head.i32(50);
    if (n < 0 || n > MaxShapes || n > (size - EmptySize) / 101)
        return fail(QStringLiteral("图形个数不正确。"));

    contents.left = head.i32(1);
    contents.top = head.i32(5);
    contents.width = head.i32(9);
    contents.height = head.i32(13);
    if (std::abs(qint64(contents.left)) > 1000000 || std::abs(qint64(contents.top)) > 1000000 || contents.width < 1 ||
        contents.width > 16384 || contents.height < 1 || contents.height > 16384)
        return fail(QStringLiteral("画布位置或大小不正确。"));
    Drawing::Bounds &b = contents.baseBounds;
    b.left = head.f64(17);
    b.top = head.f64(25);
    b.width = head.f64(33);
    b.height = head.f64(41);
    if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.width) || !std::isfinite(b.height) ||
        std::abs(b.left) > 1e6 || std::abs(b.top) > 1e6 || !(b.width > 0) || b.width > 16384 || !(b.height > 0) ||
        b.height > 16384)
        return fail(QStringLiteral("画布范围不正确。"));
    contents.cropped = bytes[49] != 0;

    // The shapes are used only when all of the file is valid. They are built
    // into a block large enough for any mix of records the file can hold:
    // texts from its end down, the plain shapes from its start up.
    const TagLayout &layout = tagLayout();
    const qint64 end = size - 4;
    const std::size_t blockBytes = layout.blockBytes(size - EmptySize);
    contents.shapes.clear();
    contents.shapes.resize(size_t(n));
    std::fill(std::begin(contents.lastOfKind), std::end(contents.lastOfKind), nullptr);
    contents.helperShapes = 0;
    RecordRun run;
    run.data = bytes.constData();
    run.end = end;
    run.owner = owner;
    run.arena = ShapeArena::create(blockBytes);
    run.shapes = contents.shapes.data();
    run.to = n;
    run.at = HeaderSize;
    run.textAt = blockBytes;

    // With a helper's part, this thread builds the records up to where the
    // helper's run starts, and takes the helper's shapes after them. When
    // the records before do not lead there (the helper's start only looked
    // like a record), this thread builds the rest itself.
    const qint64 middle = part && n >= MinSplitShapes ? part->middle : -1;
    if (middle > 0)
        run.stopAt = middle;
    buildRun(run);
    // The shapes this thread built: records 0 .. built - 1.
    qint32 built = run.next;
    bool joined = false;
    if (middle > 0) {
        part->finish();
        RecordRun &rest = part->run;
        const qint32 from = run.next;
        joined = run.failure.isEmpty() && run.at == middle && from < n;
        if (joined) {
            // Shapes beyond the n-th are not the file's.
            const qint32 taken = std::min(rest.next, n - from);
            std::move(rest.shapes, rest.shapes + taken, contents.shapes.begin() + from);
            contents.helperShapes = taken;
            run.takeLastOfKind(rest.lastOfKind);
            if (rest.next > n - from) {
                // The n-th record ends before the end of the file.
                run.at = -1;
            } else {
                run.at = rest.at;
                run.next = from + rest.next;
                if (run.next < n)
                    run.failure = rest.failureOf(run.next);
            }
        } else if (run.failure.isEmpty() && run.next < n) {
            run.stopAt = std::numeric_limits<qint64>::max();
            buildRun(run);
            built = run.next;
        }
    }
    ShapeArena *arena = run.arena;
    arena->markPlain(run.plainAt);
    arena->addRefs(built);
    arena->release();
    if (!run.failure.isEmpty())
        return fail(joined ? run.failure : run.failureOf(run.next));
    std::copy(std::begin(run.lastOfKind), std::end(run.lastOfKind), contents.lastOfKind);

    // The records must fill the file exactly.
    if (run.at != end)
        return fail(QStringLiteral("文件长度与图形记录不符。"));
    const qint32 pinned = head.i32(int(end));
    if (pinned < 0 || pinned > n)
        return fail(QStringLiteral("置顶图形个数不正确。"));
    contents.pinnedCount = pinned;
    if (reason)
        reason->clear();
    return true;
}
