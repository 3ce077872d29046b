/*
 * Exports a workbook to an xlsx file through libxlsxwriter. `write` opens a `ReplaceFile`, has the
 * library write into the file that will take the target's place, and adds one worksheet per sheet
 * through `Writer`. It then closes the library workbook. The result is read back and checked as a
 * whole package by `completePackage` before it is committed over the target. `Writer` caches one
 * library format per style and number-format pair, and one PNG per picture and drawn size.
 * Failures are turned into a message by `failureText` or `ReplaceFile::FailureText`.
 */
#include "XlsxExport.h"

#include "FileServices.h"
#include "Formula.h"
#include "ReplaceFile.h"
#include "SheetLayout.h"
#include "TempFolder.h"
#include "Workbook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cerrno>
#include <list>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <xlsxwriter.h>
#include <zlib.h>

namespace XlsxExport {

namespace {

lxw_color_t rgbOf(const Workbook &book, int index) {
    const quint32 bgr = book.color(index);
    // Swaps the low and high bytes of the palette value. For example, 0x0000FF becomes 0xFF0000.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

uint8_t lineStyle(int style) {
    // Codes 2 to 8 map to library line styles. Anything else, including 0 and 1, means no line.
    switch (style) {
    case 2: return LXW_BORDER_THIN;
    case 3: return LXW_BORDER_MEDIUM;
    case 4: return LXW_BORDER_THICK;
    case 5: return LXW_BORDER_DASHED;
    case 6: return LXW_BORDER_DOTTED;
    case 7: return LXW_BORDER_DASH_DOT;
    case 8: return LXW_BORDER_DASH_DOT_DOT;
    default: return LXW_BORDER_NONE;
    }
}

// Sheet names: the label without the characters Excel refuses, at most 31
// characters ("第N页" when nothing is left), unique without regard to case.
QString sheetName(const QString &label, int index, QSet<QString> &used) {
    QString n = label;
    // The removed characters are the ones Excel refuses in sheet names.
    for (QChar ch : QStringLiteral("[]:*?/\\"))
        n.remove(ch);
    while (n.startsWith(u'\''))
        n.remove(0, 1);
    while (n.endsWith(u'\''))
        n.chop(1);
    // The name is trimmed before it is cut to 31 characters. A label with nothing usable left
    // takes the page label for its index.
    n = n.trimmed().left(31);
    if (n.isEmpty())
        n = Sheet::PageLabel(index);
    QString unique = n;
    // Names are compared lowercased. A clash adds "(2)", "(3)" and so on, shortening the base so
    // the whole name stays at 31 characters. For example, a 31-character duplicate becomes its
    // first 28 characters plus "(2)".
    for (int k = 2; used.contains(unique.toLower()); ++k) {
        const QString suffix = QStringLiteral("(%1)").arg(k);
        unique = n.left(31 - int(suffix.size())) + suffix;
    }
    used.insert(unique.toLower());
    return unique;
}

// An Excel number format that shows a number as the text a number cell
// shows it: its decimals, and a "+" before a positive value. Empty for the
// general format (no text, or a text with an exponent).
QString numberFormat(const QString &shown) {
    // For example, "12.50" has two decimals and gives "0.00". "+3.5" gives "+0.0;-0.0;0.0", "+7"
    // gives "+0;-0;0", and "7" gives an empty format.
    if (shown.isEmpty() || shown.contains(u'e', Qt::CaseInsensitive))
        return QString();
    const qsizetype dot = shown.indexOf(u'.');
    const qsizetype decimals = dot < 0 ? 0 : shown.size() - dot - 1;
    const QString body = decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
    if (shown.startsWith(u'+'))
        return u'+' + body + u';' + u'-' + body + u';' + body;
    return decimals > 0 ? body : QString();
}

class Writer {
public:
    // The formats created belong to `wb`. The cache only holds pointers to them, so it is valid
    // only while that workbook is open.
    Writer(const Workbook &book, lxw_workbook *wb) : book_(book), wb_(wb) {}

    // The format of a style, with a number format when numFormat is not empty.
    lxw_format *format(int styleId, const QString &numFormat = QString()) {
        const auto key = qMakePair(styleId, numFormat);
        auto it = formats_.constFind(key);
        if (it != formats_.constEnd())
            return it.value();
        const CellStyle &st = book_.styles().at(styleId);
        lxw_format *f = workbook_add_format(wb_);
        // A style without a font falls back to a fixed default face, and to size 10 when its size
        // is not positive.
        const QByteArray font = (st.font >= 0 ? book_.fontName(st.font) : QStringLiteral("宋体")).toUtf8();
        format_set_font_name(f, font.constData());
        format_set_font_size(f, st.fontSize > 0 ? st.fontSize : 10.0);
        // Font style bits 2, 4 and 8 select bold, italic and underline.
        if (st.fontStyle & 2) format_set_bold(f);
        if (st.fontStyle & 4) format_set_italic(f);
        if (st.fontStyle & 8) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (st.textColor >= 0) format_set_font_color(f, rgbOf(book_, st.textColor));
        if (st.backColor >= 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgbOf(book_, st.backColor));
        }
        // The low three bits choose the horizontal alignment, and values other than 1, 2 or 4
        // leave the library default. Bits 0x38 choose the vertical one: 8 is top, 32 is center,
        // and anything else is bottom.
        switch (st.align & 7) {
        case 1: format_set_align(f, LXW_ALIGN_LEFT); break;
        case 4: format_set_align(f, LXW_ALIGN_CENTER); break;
        case 2: format_set_align(f, LXW_ALIGN_RIGHT); break;
        }
        switch (st.align & 0x38) {
        case 8: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        case 32: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        default: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
        }
        // Text style 2 turns on wrapping. Orientation 2 rotates by 90 degrees and orientation 3 by
        // -90 degrees.
        if (st.textStyle == 2) format_set_text_wrap(f);
        if (st.orientation == 2) format_set_rotation(f, 90);
        else if (st.orientation == 3) format_set_rotation(f, -90);
        // The style's sides in their order: left, top, right, bottom.
        static constexpr struct {
            void (*line)(lxw_format *, uint8_t);
            void (*color)(lxw_format *, lxw_color_t);
        } sides[4] = {{format_set_left, format_set_left_color},
                      {format_set_top, format_set_top_color},
                      {format_set_right, format_set_right_color},
                      {format_set_bottom, format_set_bottom_color}};
        for (int i = 0; i < 4; ++i) {
            // Codes below 2 draw no line, so neither a line nor a colour is set for that side.
            if (st.border[i] < 2)
                continue;
            sides[i].line(f, lineStyle(st.border[i]));
            if (st.borderColor[i] >= 0) sides[i].color(f, rgbOf(book_, st.borderColor[i]));
        }
        const bool up = st.diag[0] >= 2, down = st.diag[1] >= 2;
        if (up || down) {
            format_set_diag_type(f, up && down ? LXW_DIAGONAL_BORDER_UP_DOWN
                                               : up ? LXW_DIAGONAL_BORDER_UP : LXW_DIAGONAL_BORDER_DOWN);
            // The library takes a single diagonal style and colour. They come from the up diagonal
            // when it is drawn, otherwise from the down one.
            const int d = up ? 0 : 1;
            format_set_diag_border(f, lineStyle(st.diag[d]));
            if (st.diagColor[d] >= 0) format_set_diag_color(f, rgbOf(book_, st.diagColor[d]));
        }
        if (!numFormat.isEmpty())
            format_set_num_format(f, numFormat.toUtf8().constData());
        formats_.insert(key, f);
        return f;
    }

    // Requires an existing cell. Sheet rows and columns count from 1, so both are shifted down by
    // one for the library.
    void writeValue(lxw_worksheet *ws, int s, int c, int r, lxw_format *fmt) {
        const Cell &cell = *book_.cell(s, c, r);
        const lxw_row_t row = lxw_row_t(r - 1);
        const lxw_col_t col = lxw_col_t(c - 1);
        if (cell.type == Cell::TypeCheckBox) {
            // A check box is written as a mark character, checked only when its text is exactly
            // "1".
            const QByteArray mark = (cell.text == QLatin1String("1") ? QStringLiteral("☑") : QStringLiteral("☐")).toUtf8();
            worksheet_write_string(ws, row, col, mark.constData(), fmt);
            return;
        }
        switch (cell.kind) {
        case Cell::Empty:
            worksheet_write_blank(ws, row, col, fmt);
            break;
        case Cell::Number: {
            // A number keeps the decimals and the plus sign it shows.
            const QString shown = numberFormat(cell.text);
            // A plain number uses the cell's own format. A number with a shown format gets a
            // separate cached format keyed by style and format.
            worksheet_write_number(ws, row, col, cell.number, shown.isEmpty() ? fmt : format(cell.style, shown));
            break;
        }
        case Cell::Text: {
            QString t = cell.text;
            // CRLF line breaks become LF.
            t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            const QByteArray b = t.toUtf8();
            worksheet_write_string(ws, row, col, b.constData(), fmt);
            break;
        }
        case Cell::Formula: {
            const FormulaValue v = book_.value(s, c, r);
            const QByteArray f = cell.text.toUtf8();
            // The formula text is written with its current result. Numbers and booleans pass
            // `v.num`, and every other result passes its display text.
            if (v.type == FormulaValue::Number || v.type == FormulaValue::Bool) {
                worksheet_write_formula_num(ws, row, col, f.constData(), fmt, v.num);
            } else {
                const QByteArray shown = v.display().toUtf8();
                worksheet_write_formula_str(ws, row, col, f.constData(), fmt, shown.constData());
            }
            break;
        }
        }
    }

    // False when the library failed to take the picture; a picture that
    // cannot be drawn is left out.
    bool writePicture(lxw_worksheet *ws, const Cell &cell, int c, int r, const QRect &rect) {
        // Requires `cell.extra`. A bad picture index, an undecodable picture or an empty natural
        // size counts as success and places nothing.
        const CellExtra &e = *cell.extra;
        if (e.image < 0 || e.image >= book_.pictures().size())
            return true;
        const CellPicture &pic = book_.pictures()[e.image].picture();
        if (pic.isNull())
            return true;
        QSizeF size = pic.naturalSize();
        if (size.isEmpty())
            return true;
        // Bit 1 or 4 fits the picture to the cell area, and adding bit 2 keeps the aspect ratio.
        // For example, 200x100 in a 50x50 area becomes 50x25 with bit 2 and 50x50 without it.
        // Otherwise the natural size is kept.
        if (e.imageStyle & (1 | 4)) {
            if (e.imageStyle & 2)
                size.scale(rect.size(), Qt::KeepAspectRatio);
            else
                size = rect.size();
        }
        const QSize px = size.toSize().expandedTo(QSize(1, 1));
        int x = 0, y = 0;
        // Alignment 2 centers and 3 aligns to the far edge. A picture larger than the area gets a
        // negative offset, which is raised to 0 when placed.
        if (e.imageH == 2) x = (rect.width() - px.width()) / 2;
        else if (e.imageH == 3) x = rect.width() - px.width();
        if (e.imageV == 2) y = (rect.height() - px.height()) / 2;
        else if (e.imageV == 3) y = rect.height() - px.height();
        // A picture in many cells of one size is drawn once.
        const auto key = qMakePair(e.image, qMakePair(px.width(), px.height()));
        auto drawn = drawn_.find(key);
        if (drawn == drawn_.end()) {
            // The picture is rendered at twice the pixel size and inserted at scale 0.5. For
            // example, 50x25 is drawn as a 100x50 PNG that shows at 50x25.
            const QImage img = pic.toImage(px * 2);
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            const QByteArray *kept = nullptr;
            if (!img.isNull() && img.save(&buf, "PNG")) {
                // A `std::list` keeps each PNG at a fixed address while more are added, so the
                // pointers stored in `drawn_` stay valid.
                images_.push_back(png);
                kept = &images_.back();
            }
            // A failed rendering is stored as null, so it is not tried again for the same picture
            // and size.
            drawn = drawn_.insert(key, kept);
        }
        const QByteArray *png = drawn.value();
        if (!png)
            return true;
        lxw_image_options opt{};
        opt.x_offset = std::max(0, x);
        opt.y_offset = std::max(0, y);
        opt.x_scale = 0.5;
        opt.y_scale = 0.5;
        return worksheet_insert_image_buffer_opt(ws, lxw_row_t(r - 1), lxw_col_t(c - 1),
                                                 reinterpret_cast<const unsigned char *>(png->constData()),
                                                 size_t(png->size()), &opt) == LXW_NO_ERROR;
    }

    // False when a part of the sheet could not be handed to the library.
    bool writeSheet(int s, lxw_worksheet *ws) {
        const Sheet &sh = *book_.sheet(s);
        // The layout gives the pixel rectangle of a merge range, which is where a picture is
        // fitted.
        const SheetLayout layout(sh, true, true);
        // Index 0 is never written, because columns and rows start at 1. Widths and heights are
        // given in pixels.
        for (int c = 1; c < sh.cols(); ++c)
            worksheet_set_column_pixels(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), uint32_t(sh.colWidth(c)), nullptr);
        for (int r = 1; r < sh.rows(); ++r)
            worksheet_set_row_pixels(ws, lxw_row_t(r - 1), uint32_t(sh.rowHeight(r)), nullptr);
        QSet<qint64> covered; // cells inside a merge other than its first
        // The merged area takes the first cell's format. An inner cell with a different style is
        // written blank in its own format so that style is still present.
        for (const CellRange &m : sh.merges()) {
            const Cell &first = *sh.cell(m.c1, m.r1);
            lxw_format *fmt = format(first.style);
            worksheet_merge_range(ws, lxw_row_t(m.r1 - 1), lxw_col_t(m.c1 - 1), lxw_row_t(m.r2 - 1),
                                  lxw_col_t(m.c2 - 1), "", fmt);
            for (int r = m.r1; r <= m.r2; ++r)
                for (int c = m.c1; c <= m.c2; ++c)
                    if (c != m.c1 || r != m.r1) {
                        // Covered cells are keyed r * cols + c and skipped by the cell loop below.
                        covered.insert(qint64(r) * sh.cols() + c);
                        const Cell &inner = *sh.cell(c, r);
                        if (inner.style != first.style)
                            worksheet_write_blank(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), format(inner.style));
                    }
        }
        for (int r = 1; r < sh.rows(); ++r)
            for (int c = 1; c < sh.cols(); ++c) {
                if (covered.contains(qint64(r) * sh.cols() + c))
                    continue;
                const Cell &cell = *sh.cell(c, r);
                // The picture is placed before the empty-cell test, so a picture in an otherwise
                // empty cell still appears. It is fitted to the whole merge range containing the
                // cell.
                if (cell.image() >= 0 && !writePicture(ws, cell, c, r, layout.rangeRect(sh.mergeRange(c, r))))
                    return false;
                // Cells with nothing to carry are skipped: empty, style 0, not a check box and
                // outside any merge.
                if (cell.kind == Cell::Empty && cell.style == 0 && cell.type != Cell::TypeCheckBox &&
                    sh.mergeIndexAt(c, r) < 0)
                    continue;
                writeValue(ws, s, c, r, format(cell.style));
            }
        const PrintSettings &ps = book_.print;
        // Only paper codes 1 to 255 are passed on.
        if (ps.paper > 0 && ps.paper < 256)
            worksheet_set_paper(ws, uint8_t(ps.paper));
        // Margins are passed in the library's left, right, top, bottom order as indices 0, 2, 1,
        // 3, each divided by 254. For example, 254 gives 1.0.
        worksheet_set_margins(ws, ps.margin[0] / 254.0, ps.margin[2] / 254.0, ps.margin[1] / 254.0,
                              ps.margin[3] / 254.0);
        // For example, a scale of 1.0 gives 100, and 0.05 is raised to the minimum of 10.
        worksheet_set_print_scale(ws, uint16_t(std::clamp(int(ps.scale * 100 + 0.5), 10, 400)));
        if (ps.alignH) worksheet_center_horizontally(ws);
        if (ps.alignV) worksheet_center_vertically(ws);
        if (ps.orientation == 1) worksheet_set_landscape(ws);
        if (ps.pageBreaks && !sh.rowBreaks().empty()) {
            std::vector<lxw_row_t> breaks;
            for (int b : sh.rowBreaks())
                if (breaks.size() < 1000)
                    breaks.push_back(lxw_row_t(b));
            // At most 1000 breaks are passed, followed by the 0 that ends the list for the
            // library.
            breaks.push_back(0);
            worksheet_set_h_pagebreaks(ws, breaks.data());
        }
        return true;
    }

private:
    const Workbook &book_;
    lxw_workbook *wb_;
    QHash<QPair<int, QString>, lxw_format *> formats_;
    std::list<QByteArray> images_; // kept alive until the workbook is closed
    // The PNG of each picture and size drawn (null when it cannot be drawn).
    QHash<QPair<int, QPair<int, int>>, const QByteArray *> drawn_;
};

// Whether a finished package holds every part whole: the central
// directory ends the file, every entry lies inside it and unpacks to its
// size and checksum, every XML part is well-formed, and the workbook and
// each of its sheets are there. The library writes its parts through
// temporary files whose write errors it does not see; a part cut short
// still makes a package it calls complete.
bool completePackage(const QByteArray &zip, int sheets) {
    // Both readers are little-endian and do no bounds checks. Every offset is checked against the
    // known sizes before it is read.
    const auto at16 = [&zip](qint64 at) {
        const auto *p = reinterpret_cast<const uchar *>(zip.constData() + at);
        return quint32(p[0] | (p[1] << 8));
    };
    const auto at32 = [&zip](qint64 at) {
        const auto *p = reinterpret_cast<const uchar *>(zip.constData() + at);
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    };
    const qint64 size = zip.size();
    // With no comment, the end-of-central-directory record is the last 22 bytes and starts with
    // its signature.
    const qint64 eocd = size - 22; // the library writes no archive comment
    if (eocd < 0 || at32(eocd) != 0x06054b50)
        return false;
    const quint32 entries = at16(eocd + 10), dirSize = at32(eocd + 12), dirStart = at32(eocd + 16);
    // The entries on this disk must equal the total entries, and the directory must end exactly
    // where that record begins.
    if (at16(eocd + 8) != entries || qint64(dirStart) + dirSize != eocd)
        return false;
    QSet<QString> names;
    qint64 at = dirStart;
    for (quint32 i = 0; i < entries; ++i) {
        // Each central entry has a 46-byte fixed part followed by name, extra field and comment.
        // Its local header, with a 30-byte fixed part, must lie before the directory.
        if (at + 46 > eocd || at32(at) != 0x02014b50)
            return false;
        const quint32 method = at16(at + 10), crc = at32(at + 16), packed = at32(at + 20), plain = at32(at + 24);
        const quint32 nameLength = at16(at + 28), entryEnd = 46 + nameLength + at16(at + 30) + at16(at + 32);
        const qint64 local = at32(at + 42);
        if (at + entryEnd > eocd || local + 30 > dirStart || at32(local) != 0x04034b50)
            return false;
        const QString name = QString::fromUtf8(zip.constData() + at + 46, nameLength);
        at += entryEnd;
        // The data offset uses the local header's own name and extra lengths, which may differ
        // from the central entry's.
        const qint64 data = local + 30 + at16(local + 26) + at16(local + 28);
        if (data + packed > dirStart)
            return false;
        QByteArray content;
        if (method == 0) {
            content = zip.mid(data, packed);
        } else if (method == 8) {
            content.resize(plain);
            z_stream zs{};
            if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
                return false;
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            zs.avail_in = packed;
            zs.next_out = reinterpret_cast<Bytef *>(content.data());
            zs.avail_out = plain;
            const int done = inflate(&zs, Z_FINISH);
            inflateEnd(&zs);
            if (done != Z_STREAM_END || zs.avail_out != 0)
                return false;
        } else {
            return false;
        }
        // The unpacked size and CRC-32 must both match the central entry.
        if (quint32(content.size()) != plain ||
            crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size())) != crc)
            return false;
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
            // Every XML and relationships part is read to the end, so a part cut short fails here.
            QXmlStreamReader xml(content);
            while (!xml.atEnd())
                xml.readNext();
            if (xml.hasError())
                return false;
        }
        names.insert(name);
    }
    // The walk must stop exactly at the end record. The package must name its content types, the
    // workbook and sheets 1 to `sheets`.
    if (at != eocd || !names.contains(QStringLiteral("[Content_Types].xml")) ||
        !names.contains(QStringLiteral("xl/workbook.xml")))
        return false;
    for (int s = 1; s <= sheets; ++s)
        if (!names.contains(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s)))
            return false;
    return true;
}

// The reason of a failed export for the clerk. The library's own error
// number when it left one that names a cause; else the file size limit or
// a disk without room, where that is what the process faces.
QString failureText(const QString &target, int libraryErrno) {
    // An unexplained failure falls back to `EIO`.
    int code = EIO;
    switch (libraryErrno) {
    // These library error numbers already name a cause and are kept.
    case ENOSPC: case EDQUOT: case EFBIG: case EROFS: case EACCES: case EPERM:
        code = libraryErrno;
        break;
    default: {
        const auto roomLeft = [](const QString &folder) {
            struct statvfs fs {};
            if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
                return qint64(-1);
            return qint64(fs.f_bavail) * qint64(fs.f_frsize);
        };
        // Under 1 MiB free in either the target folder or the temporary folder counts as no room.
        // A folder whose free space cannot be read is ignored. Otherwise, any finite file size
        // limit is given as the cause.
        constexpr qint64 kNearlyFull = 1 << 20;
        rlimit limit {};
        const qint64 targetRoom = roomLeft(QFileInfo(target).absolutePath()), tempRoom = roomLeft(TempFolder::path());
        if ((targetRoom >= 0 && targetRoom < kNearlyFull) || (tempRoom >= 0 && tempRoom < kNearlyFull))
            code = ENOSPC;
        else if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            code = EFBIG;
        break;
    }
    }
    return ReplaceFile::FailureText(target, code);
}

} // namespace

QString targetPath(const QString &path) {
    // The check ignores case. For example, "a.XLS" becomes "a.XLSx".
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return path + QLatin1Char('x');
    return path;
}

bool write(const Workbook &book, const QString &path, QString *why) {
    const auto failed = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // Clearing first means a successful write leaves `why` empty.
    if (why)
        why->clear();
    const QString target = targetPath(path);
    if (target.isEmpty())
        return failed(QString());
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return failed(ReplaceFile::FailureText(target, ENOENT));
    // A file marked read-only is never replaced, as a project file is not.
    if (FileServices::IsReadOnlyFile(target))
        return failed(QStringLiteral("文件“%1”是只读文件，不能替换。").arg(QDir::toNativeSeparators(target)));
    // libxlsxwriter opens a file by name and does not check all of its
    // writes: it writes the file that will take the target's place, which
    // is then read back and checked whole before it does.
    ReplaceFile out(target);
    if (!out.open())
        return failed(out.errorString());
    const QByteArray outName = QFile::encodeName(out.pathForWriter());
    // `options.tmpdir` points into this local, which lives until after `workbook_close`.
    QByteArray tmpdir = QFile::encodeName(TempFolder::path());
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    lxw_workbook *wb = workbook_new_opt(outName.constData(), &options);
    if (!wb)
        return failed(ReplaceFile::FailureText(target, errno ? errno : EIO));
    Writer w(book, wb);
    QSet<QString> used;
    bool complete = true;
    // The loop stops at the first sheet that fails, but `workbook_close` is still reached.
    for (int s = 0; s < book.sheetCount() && complete; ++s) {
        const QByteArray name = sheetName(book.sheet(s)->label, s, used).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        complete = ws && w.writeSheet(s, ws);
    }
    // `errno` is cleared so that the number read after closing comes from the close alone.
    errno = 0;
    const lxw_error rc = workbook_close(wb);
    const int code = errno;
    if (!complete || rc != LXW_NO_ERROR)
        return failed(failureText(target, code));
    QFile *file = out.device();
    // The written bytes are read back through the same device, from the start.
    if (!file || !file->seek(0))
        return failed(ReplaceFile::FailureText(target, EIO));
    const QByteArray bytes = file->readAll();
    // A read error or an incomplete package is reported with the error number left by closing.
    if (file->error() != QFileDevice::NoError || !completePackage(bytes, book.sheetCount()))
        return failed(failureText(target, code));
    // Only the checked byte count is taken, and committing then puts the file in the target's
    // place.
    if (!out.takeWritten(bytes.size()) || !out.commit())
        return failed(out.errorString());
    return true;
}

} // namespace XlsxExport
