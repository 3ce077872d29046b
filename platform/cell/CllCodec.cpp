/*
 * Turns a Workbook into file bytes and back. encodePayload writes palettes, styles, pictures,
 * print settings and sheets into one payload. filed deflates the payload behind a header of
 * signature, version and flags. With a password, it also seals the size, CRC and stream using keys
 * derived from the password and a fresh salt, with the header bytes as a further input to encrypt.
 * decode runs the same path backwards: header checks, then key check and decryption when sealed,
 * then inflateBody with its size and CRC checks, then decodePayload. decodePayload fills a fresh
 * Workbook and moves it into out only on success.
 */
#include "CllCodec.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "CllCrypto.h"
#include "FileServices.h"
#include "ReplaceFile.h"
#include "Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <zlib.h>

namespace CllCodec {

namespace {

const QByteArray Magic(Signature, SignatureSize);
// 8 signature bytes, u16 version, u16 flags, u32 raw size and u32 CRC: 20 bytes before the stream.
constexpr int PlainHeader = 20;
// keyParams reads iterations at bytes 12 to 16 and salt from byte 16, so HeadSize covers the
// signature, version, flags, iterations and salt. The check value and nonce follow it.
constexpr int CryptHeader = HeadSize + CllCrypto::CheckSize + CllCrypto::NonceSize;
// Cells a file may make us allocate over all its sheets (about 400 MB).
constexpr qint64 MaxTotalCells = qint64(8) << 20;

// Bits of the per-cell mask. At most one of HasText, HasNumber and HasFormula may be set, and
// HasShownText only together with HasNumber.
enum CellBits {
    HasText = 1,
    HasNumber = 2,
    HasFormula = 4,
    HasNote = 8,
    HasInput = 16,
    HasType = 32,
    HasStyle = 64,
    HasDrop = 128,
    HasImage = 256,
    HasPrintHide = 512,
    // Since version 2: a number's shown text follows the number.
    HasShownText = 1024,
};

void writeStyle(ByteWriter &w, const CellStyle &s) {
    w.svar(s.font);
    w.f64(s.fontSize);
    w.svar(s.fontStyle);
    w.svar(s.textColor);
    w.svar(s.backColor);
    w.svar(s.align);
    w.svar(s.textStyle);
    w.svar(s.orientation);
    for (int i = 0; i < 4; ++i) {
        w.svar(s.border[i]);
        w.svar(s.borderColor[i]);
    }
    for (int i = 0; i < 2; ++i) {
        w.svar(s.diag[i]);
        w.svar(s.diagColor[i]);
    }
}

// Reads the fields in writeStyle's order. Each palette index must be -1 or inside the palettes
// read before the styles.
CellStyle readStyle(ByteReader &r, int fonts, int colors) {
    CellStyle s;
    s.font = r.intIn(-1, fonts - 1);
    s.fontSize = r.f64();
    if (!std::isfinite(s.fontSize) || s.fontSize < 0 || s.fontSize > 1000)
        r.fail();
    s.fontStyle = r.intIn(0, 0xFFFF);
    s.textColor = r.intIn(-1, colors - 1);
    s.backColor = r.intIn(-1, colors - 1);
    s.align = r.intIn(0, 0xFFFF);
    s.textStyle = r.intIn(0, 3);
    s.orientation = r.intIn(0, 3);
    for (int i = 0; i < 4; ++i) {
        s.border[i] = r.intIn(0, 8);
        s.borderColor[i] = r.intIn(-1, colors - 1);
    }
    for (int i = 0; i < 2; ++i) {
        s.diag[i] = r.intIn(0, 8);
        s.diagColor[i] = r.intIn(-1, colors - 1);
    }
    return s;
}

// Cells are written sparsely: only non-blank cells, each led by the gap since the one before it in
// cells() order. Non-blank cells at indices 3 and 7 write the gaps 3 and 3.
void writeSheet(ByteWriter &w, const Sheet &sh) {
    w.str(sh.label);
    w.var(quint64(sh.cols()));
    w.var(quint64(sh.rows()));
    // Bit 1 is the top labels, bit 2 the side labels and bit 4 the sheet label; readSheet reads
    // the same bits.
    w.var((sh.showTopLabel ? 1 : 0) | (sh.showSideLabel ? 2 : 0) | (sh.showSheetLabel ? 4 : 0));
    w.f64(sh.screenScale);
    for (int c = 0; c < sh.cols(); ++c)
        w.svar(sh.colWidth(c));
    for (int r = 0; r < sh.rows(); ++r)
        w.svar(sh.rowHeight(r));
    w.var(quint64(sh.merges().size()));
    for (const CellRange &m : sh.merges()) {
        w.var(quint64(m.c1));
        w.var(quint64(m.r1));
        w.var(quint64(m.c2));
        w.var(quint64(m.r2));
    }
    w.var(quint64(sh.rowBreaks().size()));
    for (int b : sh.rowBreaks())
        w.var(quint64(b));
    const auto &cells = sh.cells();
    int used = 0;
    for (const Cell &c : cells)
        used += c.isBlank() ? 0 : 1;
    w.var(quint64(used));
    qint64 prev = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell &c = cells[i];
        if (c.isBlank())
            continue;
        w.var(quint64(qint64(i) - prev - 1));
        prev = qint64(i);
        quint32 mask = 0;
        if (c.kind == Cell::Text) mask |= HasText;
        if (c.kind == Cell::Number) mask |= HasNumber;
        if (c.kind == Cell::Formula) mask |= HasFormula;
        if (!c.note().isEmpty()) mask |= HasNote;
        if (c.input != Cell::InputNormal) mask |= HasInput;
        if (c.type != Cell::TypeNormal) mask |= HasType;
        if (c.style) mask |= HasStyle;
        if (c.extra && (!c.extra->items.isEmpty() || c.extra->dropStyle)) mask |= HasDrop;
        if (c.image() >= 0) mask |= HasImage;
        if (c.printHide) mask |= HasPrintHide;
        if (c.kind == Cell::Number && !c.text.isEmpty()) mask |= HasShownText;
        w.var(mask);
        // Text and formula share one text field. Fields go out in the order readSheet reads them.
        if (mask & (HasText | HasFormula))
            w.str(c.text);
        if (mask & HasNumber)
            w.f64(c.number);
        if (mask & HasShownText)
            w.str(c.text);
        if (mask & HasNote)
            w.str(c.note());
        if (mask & HasInput)
            w.var(c.input);
        if (mask & HasType)
            w.var(c.type);
        if (mask & HasStyle)
            w.var(quint64(c.style));
        if (mask & HasDrop) {
            w.str(c.extra->items);
            w.svar(c.extra->dropStyle);
        }
        if (mask & HasImage) {
            w.svar(c.extra->image);
            w.svar(c.extra->imageStyle);
            w.svar(c.extra->imageH);
            w.svar(c.extra->imageV);
        }
    }
}

std::unique_ptr<Sheet> readSheet(ByteReader &r, int styles, int pictures, qint64 &cellBudget, quint16 version) {
    // Files of version 1 may not use bit 1024. For example, mask 1026 (number and shown text) is
    // refused for version 1 and accepted for version 2.
    const quint64 maskEnd = version >= 2 ? 2048 : 1024;
    auto sh = std::make_unique<Sheet>();
    sh->label = r.str();
    const quint64 cols = r.var(), rows = r.var();
    // The size is checked against the limits, against the bytes left in the payload, and against
    // the cell budget shared by every sheet, all before resize allocates anything.
    if (!r.ok() || cols < 1 || rows < 1 || cols > Sheet::MaxCols || rows > Sheet::MaxRows ||
        cols * rows > quint64(Sheet::MaxCells) || qint64(cols + rows) > r.remaining() ||
        qint64(cols * rows) > cellBudget || !sh->resize(int(cols), int(rows)))
        return nullptr;
    // With the 8,388,608-cell budget, a 1000 by 1000 sheet leaves 7,388,608 cells for the later
    // sheets.
    cellBudget -= qint64(cols * rows);
    const quint64 flags = r.var();
    sh->showTopLabel = flags & 1;
    sh->showSideLabel = flags & 2;
    sh->showSheetLabel = flags & 4;
    sh->screenScale = r.f64();
    if (!std::isfinite(sh->screenScale) || sh->screenScale < 0.01 || sh->screenScale > 100)
        return nullptr;
    for (int c = 0; c < int(cols); ++c)
        sh->setColWidth(c, r.intIn(0, 4096));
    for (int rr = 0; rr < int(rows); ++rr)
        sh->setRowHeight(rr, r.intIn(0, 4096));
    const int merges = r.count(Sheet::MaxCells, 4);
    QVector<CellRange> ms;
    for (int i = 0; i < merges && r.ok(); ++i) {
        const quint64 c1 = r.var(), r1 = r.var(), c2 = r.var(), r2 = r.var();
        // A merge must lie in data cells, columns and rows 0 excluded, with its corners ordered
        // and inside the sheet.
        if (c1 < 1 || r1 < 1 || c2 < c1 || r2 < r1 || c2 >= cols || r2 >= rows)
            return nullptr;
        ms.push_back(CellRange(int(c1), int(r1), int(c2), int(r2)));
    }
    sh->setMerges(ms);
    const int breaks = r.count(int(rows), 1);
    for (int i = 0; i < breaks && r.ok(); ++i) {
        const quint64 b = r.var();
        // A break must name a data row from 1 to rows-1.
        if (b < 1 || b >= rows)
            return nullptr;
        sh->setRowBreak(int(b), true);
    }
    const int used = r.count(int(cols * rows), 2);
    qint64 idx = -1;
    const qint64 total = qint64(cols * rows);
    for (int i = 0; i < used && r.ok(); ++i) {
        const quint64 delta = r.var();
        // A gap of total or more is refused before it is added, so idx stays small.
        if (delta >= quint64(total))
            return nullptr;
        idx += qint64(delta) + 1;
        if (idx >= total)
            return nullptr;
        // idx runs row by row from column 0, row 0. With 5 columns, idx 12 is column 2, row 2.
        Cell &c = *sh->cellRef(int(idx % qint64(cols)), int(idx / qint64(cols)));
        const quint64 mask = r.var();
        const int kinds = ((mask & HasText) ? 1 : 0) + ((mask & HasNumber) ? 1 : 0) + ((mask & HasFormula) ? 1 : 0);
        // Counting the kind bits refuses a cell that claims two kinds at once, such as text and
        // number.
        if (kinds > 1 || mask >= maskEnd || ((mask & HasShownText) && !(mask & HasNumber)))
            return nullptr;
        if (mask & (HasText | HasFormula)) {
            c.text = r.str();
            c.kind = (mask & HasText) ? Cell::Text : Cell::Formula;
        }
        if (mask & HasNumber) {
            c.number = r.f64();
            c.kind = Cell::Number;
        }
        // The shown text is read after the number, as writeSheet writes it, and replaces c.text.
        if (mask & HasShownText) {
            c.text = r.str();
            if (c.text.isEmpty())
                return nullptr; // written only for a text to show
        }
        if (mask & HasNote)
            c.ext().note = r.str();
        if (mask & HasInput) {
            const quint64 v = r.var();
            if (v > 255)
                return nullptr;
            c.input = quint8(v);
        }
        if (mask & HasType) {
            const quint64 v = r.var();
            if (v > 255)
                return nullptr;
            c.type = quint8(v);
        }
        if (mask & HasStyle) {
            const quint64 v = r.var();
            // A style index must point into the table read before the sheets.
            if (v >= quint64(styles))
                return nullptr;
            c.style = int(v);
        }
        if (mask & HasDrop) {
            c.ext().items = r.str();
            c.ext().dropStyle = r.intIn(0, 0xFFFF);
        }
        if (mask & HasImage) {
            CellExtra &e = c.ext();
            e.image = r.intIn(-1, pictures - 1);
            e.imageStyle = r.intIn(0, 0xFFFF);
            e.imageH = r.intIn(0, 3);
            e.imageV = r.intIn(0, 3);
        }
        if (mask & HasPrintHide)
            c.printHide = true;
    }
    // A read that failed inside the loops ends them through r.ok(); this answers the failure.
    if (!r.ok())
        return nullptr;
    return sh;
}

QByteArray deflate(const QByteArray &raw) {
    // compressBound gives the largest size compress2 can produce, so one call is enough; the
    // buffer is then cut to what was written.
    uLongf len = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(len), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(raw.constData()),
                  uLong(raw.size()), CompressionLevel) != Z_OK)
        return QByteArray();
    out.resize(qsizetype(len));
    return out;
}

quint32 crc(const QByteArray &b) {
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

// Reads "u32 rawSize u32 crc32 zlib-stream" into the payload. A size beyond
// MaxPayload is refused before anything is inflated; the payload then grows
// with what the stream gives, never past the size it declares, so that
// memory follows the bytes that are really there.
int inflateBody(const char *data, qsizetype size, QByteArray &payload) {
    if (size < 8)
        return Damaged;
    QByteArray head(data, 8);
    ByteReader r(head);
    // The 8 leading bytes are the declared raw size, then the CRC of the raw bytes.
    const quint32 rawSize = r.u32(), sum = r.u32();
    const qsizetype streamSize = size - 8;
    if (rawSize > MaxPayload)
        return TooLarge;
    // Deflate shrinks nothing more than 1032 times.
    if (qint64(rawSize) > qint64(streamSize) * 1032 + 64)
        return Damaged;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return Damaged;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + 8));
    zs.avail_in = uInt(streamSize);
    // One byte beyond the declared size tells a stream that goes on.
    const qsizetype room = qsizetype(rawSize) + 1;
    QByteArray out;
    int rc = Z_OK;
    // The buffer doubles from 64 KiB as output arrives and never grows past room. So a stream that
    // declares a large size but holds little gets only the memory its output needs.
    while (rc == Z_OK && qsizetype(zs.total_out) < room) {
        const qsizetype done = qsizetype(zs.total_out);
        out.resize(std::min(room, std::max<qsizetype>(64 << 10, 2 * done)));
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + done);
        zs.avail_out = uInt(out.size() - done);
        rc = inflate(&zs, Z_NO_FLUSH);
    }
    // Whole only when the stream ended, gave exactly rawSize bytes and left no input. A stream
    // that goes on fills the extra byte and stops before its end, which fails here.
    const bool whole = rc == Z_STREAM_END && zs.total_out == rawSize && zs.avail_in == 0;
    // inflateEnd runs before every return after inflateInit has succeeded.
    inflateEnd(&zs);
    out.truncate(qsizetype(zs.total_out));
    if (!whole || crc(out) != sum)
        return Damaged;
    payload = std::move(out);
    return Ok;
}

} // namespace

QString sizeText(qint64 bytes) { return FileServices::SizeText(bytes); }

QString resultText(int result) {
    switch (result) {
    // Codes not listed fall through to the text after the switch.
    case Ok: return QStringLiteral("成功");
    case NotFound: return QStringLiteral("文件不存在");
    case ReadError: return QStringLiteral("文件无法读取");
    case NotWorkbook: return QStringLiteral("不是工作表文件");
    case Damaged: return QStringLiteral("文件已损坏");
    case TooLarge: return QStringLiteral("文件或其内容大于 %1 MB，不能读取").arg(MaxPayload >> 20);
    case WrongPassword: return QStringLiteral("密码错误");
    case NewerVersion: return QStringLiteral("文件格式版本过新");
    case WriteError: return QStringLiteral("文件无法写入");
    }
    return QStringLiteral("未知错误");
}

QByteArray encodePayload(const Workbook &book) {
    ByteWriter w;
    // readOnly goes out as bit 1 of a flags value.
    w.var(book.readOnly ? 1 : 0);
    w.var(quint64(book.fonts().size()));
    for (const QString &f : book.fonts())
        w.str(f);
    w.var(quint64(book.colors().size()));
    for (quint32 c : book.colors())
        w.u32(c);
    w.var(quint64(book.styles().size()));
    for (int i = 0; i < book.styles().size(); ++i)
        writeStyle(w, book.styles().at(i));
    w.var(quint64(book.pictures().size()));
    for (const WorkbookPicture &p : book.pictures())
        w.bytes(p.data());
    const PrintSettings &ps = book.print;
    for (int m : ps.margin)
        w.svar(m);
    w.f64(ps.scale);
    w.svar(ps.paper);
    w.svar(ps.copies);
    w.svar(ps.alignH);
    w.svar(ps.alignV);
    w.svar(ps.sheetOpt);
    w.svar(ps.pageBreaks);
    w.svar(ps.orientation);
    w.var(quint64(book.sheetCount()));
    for (int s = 0; s < book.sheetCount(); ++s)
        writeSheet(w, *book.sheet(s));
    return w.buffer();
}

int decodePayload(const QByteArray &payload, Workbook &out, quint16 version) {
    ByteReader r(payload);
    Workbook book;
    const quint64 flags = r.var();
    book.readOnly = flags & 1;
    // The count limits bound what a file can make us allocate before any item is read.
    const int fonts = r.count(4096);
    QStringList fontList;
    for (int i = 0; i < fonts && r.ok(); ++i)
        fontList.push_back(r.str());
    const int colors = r.count(65536, 4);
    QVector<quint32> colorList;
    for (int i = 0; i < colors && r.ok(); ++i)
        colorList.push_back(r.u32() & 0xFFFFFF);
    book.setPalettes(fontList, colorList);
    const int styles = r.count(1 << 20, 20);
    // At least the default style must be stored.
    if (!r.ok() || styles < 1)
        return Damaged;
    for (int i = 0; i < styles && r.ok(); ++i) {
        const CellStyle st = readStyle(r, fonts, colors);
        // Interning style i must give index i. If style 3 equals style 1, intern answers 1 and the
        // file is refused.
        if (i > 0 && book.styles().intern(st) != i)
            return Damaged; // styles are stored once each, the default first
        // Style 0 must be the default, which the fresh table already holds at index 0.
        if (i == 0 && !(st == CellStyle()))
            return Damaged;
    }
    const int pictures = r.count(65536);
    QVector<WorkbookPicture> pics;
    for (int i = 0; i < pictures && r.ok(); ++i)
        pics.push_back(WorkbookPicture(r.bytes()));
    book.setPictures(pics);
    PrintSettings &ps = book.print;
    for (int &m : ps.margin)
        m = r.intIn(0, 10000);
    ps.scale = r.f64();
    if (!std::isfinite(ps.scale) || ps.scale < 0.01 || ps.scale > 100)
        return Damaged;
    ps.paper = r.intIn(0, 0xFFFF);
    ps.copies = r.intIn(1, 9999);
    ps.alignH = r.intIn(0, 0xFFFF);
    ps.alignV = r.intIn(0, 0xFFFF);
    ps.sheetOpt = r.intIn(0, 0xFFFF);
    ps.pageBreaks = r.intIn(0, 0xFFFF);
    ps.orientation = r.intIn(0, 1);
    const int sheets = r.count(Workbook::MaxSheets, 8);
    if (!r.ok() || sheets < 1)
        return Damaged;
    std::vector<std::unique_ptr<Sheet>> list;
    // One budget is shared by all sheets, so many small sheets cannot add up past MaxTotalCells.
    qint64 cellBudget = MaxTotalCells;
    for (int i = 0; i < sheets; ++i) {
        auto sh = readSheet(r, styles, pictures, cellBudget, version);
        if (!sh)
            return Damaged;
        list.push_back(std::move(sh));
    }
    // Bytes left over after the last sheet make the file damaged.
    if (!r.ok() || !r.atEnd())
        return Damaged;
    // The empty sheet a fresh workbook starts with gives way to the stored ones.
    for (auto &sh : list)
        book.appendSheet(std::move(sh));
    book.deleteSheets(0, 1);
    // out is replaced only here, so every failure above leaves it untouched.
    out = std::move(book);
    return Ok;
}

namespace {

// The file bytes of a payload; empty when it is too large or cannot be sealed.
QByteArray filed(const QByteArray &raw, const QString &password) {
    // Checked here too, since encode reaches filed without save's check.
    if (raw.size() > qsizetype(MaxPayload))
        return QByteArray();
    const QByteArray stream = deflate(raw);
    // An empty stream for a non-empty payload means deflate failed.
    if (stream.isEmpty() && !raw.isEmpty())
        return QByteArray();
    ByteWriter w;
    w.buffer().append(Magic);
    w.u16(Version);
    if (password.isEmpty()) {
        // Flags 0 marks a plain file; the sealed branch writes 1.
        w.u16(0);
        w.u32(quint32(raw.size()));
        w.u32(crc(raw));
        w.buffer().append(stream);
        return w.buffer();
    }
    // A fresh salt and nonce are drawn for every file written.
    const QByteArray salt = CllCrypto::randomBytes(CllCrypto::SaltSize);
    const QByteArray nonce = CllCrypto::randomBytes(CllCrypto::NonceSize);
    if (salt.isEmpty() || nonce.isEmpty())
        return QByteArray();
    const CllCrypto::Keys keys = CllCrypto::derive(password, salt, CllCrypto::Iterations);
    if (keys.enc.isEmpty())
        return QByteArray();
    w.u16(1);
    // Iterations and salt stay readable so that decode can derive the same keys. The check value
    // lets decode tell a wrong password before decrypting.
    w.u32(CllCrypto::Iterations);
    w.buffer().append(salt);
    w.buffer().append(keys.check);
    w.buffer().append(nonce);
    ByteWriter body;
    body.u32(quint32(raw.size()));
    body.u32(crc(raw));
    body.buffer().append(stream);
    QByteArray sealed;
    // The header written so far goes in as w.buffer(); decode passes file.left(CryptHeader), the
    // same bytes.
    if (!CllCrypto::encrypt(keys.enc, nonce, w.buffer(), body.buffer(), sealed))
        return QByteArray();
    w.buffer().append(sealed);
    return w.buffer();
}

} // namespace

QByteArray encode(const Workbook &book, const QString &password) { return filed(encodePayload(book), password); }

int decode(const QByteArray &file, const QString &password, Workbook &out) {
    if (!file.startsWith(Magic))
        return NotWorkbook;
    if (file.size() < 12)
        return Damaged;
    const QByteArray head = file.mid(8, 4);
    ByteReader r(head);
    const quint16 version = r.u16(), flags = r.u16();
    // A newer version is reported before the flags are judged.
    if (version > Version)
        return NewerVersion;
    if (version == 0 || flags > 1)
        return Damaged;
    QByteArray payload;
    int rc;
    if (flags == 0) {
        if (file.size() < PlainHeader)
            return Damaged;
        rc = inflateBody(file.constData() + 12, file.size() - 12, payload);
    } else {
        // A sealed file needs at least its header and TagSize bytes.
        if (file.size() < CryptHeader + CllCrypto::TagSize)
            return Damaged;
        // A sealed file with an empty password answers WrongPassword without deriving keys.
        if (password.isEmpty())
            return WrongPassword;
        CllCrypto::KeyParams params;
        // keyParams holds iterations to the allowed range before derive runs.
        if (!keyParams(file.left(HeadSize), params))
            return Damaged;
        int at = HeadSize;
        const QByteArray check = file.mid(at, CllCrypto::CheckSize);
        at += CllCrypto::CheckSize;
        const QByteArray nonce = file.mid(at, CllCrypto::NonceSize);
        const CllCrypto::Keys keys = CllCrypto::derive(password, params.salt, params.iterations);
        if (keys.enc.isEmpty())
            return Damaged;
        if (!CllCrypto::equal(keys.check, check))
            return WrongPassword;
        QByteArray body;
        // The header goes in again, so a change to the header or the body fails here as Damaged.
        if (!CllCrypto::decrypt(keys.enc, nonce, file.left(CryptHeader), file.mid(CryptHeader), body))
            return Damaged;
        rc = inflateBody(body.constData(), body.size(), payload);
    }
    if (rc != Ok)
        return rc;
    return decodePayload(payload, out, version);
}

namespace {
// Counts loads of paths that exist; read through loadsForTests.
std::atomic<int> loadsAsked{0};
}

int loadsForTests() { return loadsAsked.load(); }

int load(const QString &path, const QString &password, Workbook &out) {
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return NotFound;
    ++loadsAsked;
    if (!fi.isFile())
        return ReadError;
    // The size is checked before anything is read.
    if (fi.size() > MaxFileSize)
        return TooLarge;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ReadError;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ReadError;
    return decode(bytes, password, out);
}

bool keyParams(const QByteArray &head, CllCrypto::KeyParams &out) {
    // Only sealed files qualify: flags must be 1 and iterations within the allowed range.
    if (head.size() < HeadSize || !head.startsWith(Magic))
        return false;
    const QByteArray fields = head.mid(8, 8);
    ByteReader r(fields);
    const quint16 version = r.u16(), flags = r.u16();
    const quint32 iterations = r.u32();
    if (version == 0 || version > Version || flags != 1 || iterations < quint32(CllCrypto::MinIterations) ||
        iterations > quint32(CllCrypto::MaxIterations))
        return false;
    out.salt = head.mid(16, CllCrypto::SaltSize);
    out.iterations = int(iterations);
    return true;
}

bool fileKeyParams(const QString &path, CllCrypto::KeyParams &out) {
    QFile f(path);
    // Only the first HeadSize bytes are read.
    return f.open(QIODevice::ReadOnly) && keyParams(f.read(HeadSize), out);
}

int save(const QString &path, const QString &password, const Workbook &book, QString *why) {
    if (why)
        why->clear();
    if (path.isEmpty())
        return WriteError;
    const QByteArray raw = encodePayload(book);
    const auto tooLarge = [why](const QString &what, qint64 size, qint64 bound) {
        if (why)
            *why = QStringLiteral("%1有 %2，大于 %3 MB，不能保存。请删去一些图片再保存。")
                       .arg(what, sizeText(size))
                       .arg(bound >> 20);
        return WriteError;
    };
    // The payload limit is checked first so the message names the content; the file limit is
    // checked after sealing.
    if (raw.size() > qsizetype(MaxPayload))
        return tooLarge(QStringLiteral("工作表的内容"), raw.size(), MaxPayload);
    const QByteArray bytes = filed(raw, password);
    if (bytes.isEmpty())
        return WriteError;
    if (bytes.size() > MaxFileSize)
        return tooLarge(QStringLiteral("工作表文件"), bytes.size(), MaxFileSize);
    return ReplaceFile::Write(path, bytes, why) ? Ok : WriteError;
}

} // namespace CllCodec
