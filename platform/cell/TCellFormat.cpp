// TCell: palettes, cell formats, borders, clearing and filling, sizes,
// merges, inserting and deleting rows and columns.
#include "TCell.h"

#include "Formula.h"
#include "ProgramFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <cmath>

// Returns without doing anything when cell(c, r, s) yields null. recordCell runs before
// book_.editStyle, so anything it reads from the cell still shows the style as it was before f
// ran. changedCell comes only after the edit.
void TCell::editStyle(int c, int r, int s, const std::function<void(CellStyle &)> &f) {
    if (!cell(c, r, s))
        return;
    recordCell(c, r, s);
    book_.editStyle(s, c, r, f);
    changedCell(c, r, s);
}

// Tells whether the lookup grew the font list by comparing its size before and after. A name that
// is already listed leaves the size as it was, so modified_ stays untouched; only a font added
// because add is non-zero marks the document modified.
int TCell::FindFontIndex(const QString &name, int add) {
    const int before = int(book_.fonts().size());
    const int i = book_.findFont(name, add != 0);
    if (book_.fonts().size() != before)
        modified_ = true;
    return i;
}

QString TCell::GetFontName(int index) const { return book_.fontName(index); }

// Only the low 24 bits of rgb count, so 0x12FF8040 is looked up as 0xFF8040. As with fonts,
// modified_ is set only when the palette actually grew.
int TCell::FindColorIndex(int rgb, int add) {
    const int before = int(book_.colors().size());
    const int i = book_.findColor(quint32(rgb) & 0xFFFFFF, add != 0);
    if (book_.colors().size() != before)
        modified_ = true;
    return i;
}

int TCell::GetColor(int index) const { return int(book_.color(index)); }

int TCell::GetCellFont(int c, int r, int s) const { return book_.styleOf(s, c, r).font; }
void TCell::SetCellFont(int c, int r, int s, int index) {
    // Index -1 is accepted beside the real font indexes: GetRowBestHeight and beginEdit treat a
    // negative font as the default family.
    if (index < -1 || index >= book_.fonts().size())
        return;
    editStyle(c, r, s, [&](CellStyle &st) { st.font = index; });
}

double TCell::GetCellFontSize(int c, int r, int s) const { return book_.styleOf(s, c, r).fontSize; }
void TCell::SetCellFontSize(int c, int r, int s, double size) {
    // Rejects NaN, infinities, negatives and sizes above 400. Zero passes and means the default:
    // GetRowBestHeight and beginEdit use 10 points whenever fontSize is not above 0.
    if (!std::isfinite(size) || size < 0 || size > 400)
        return;
    editStyle(c, r, s, [&](CellStyle &st) { st.fontSize = size; });
}

int TCell::GetCellFontStyle(int c, int r, int s) const { return book_.styleOf(s, c, r).fontStyle; }
void TCell::SetCellFontStyle(int c, int r, int s, int style) {
    // The style keeps only its low 16 bits. beginEdit reads bit 2 as bold, 4 as italic and 8 as
    // underline.
    editStyle(c, r, s, [&](CellStyle &st) { st.fontStyle = style & 0xFFFF; });
}

int TCell::GetCellTextColor(int c, int r, int s) const { return book_.styleOf(s, c, r).textColor; }
void TCell::SetCellTextColor(int c, int r, int s, int index) {
    // -1 stands for no colour: beginEdit then falls back to black text. Any index past the palette
    // end is ignored.
    if (index < -1 || index >= book_.colors().size())
        return;
    editStyle(c, r, s, [&](CellStyle &st) { st.textColor = index; });
}

int TCell::GetCellBackColor(int c, int r, int s) const { return book_.styleOf(s, c, r).backColor; }
void TCell::SetCellBackColor(int c, int r, int s, int index) {
    // As with text colour, -1 means no background colour, which beginEdit draws as white.
    if (index < -1 || index >= book_.colors().size())
        return;
    editStyle(c, r, s, [&](CellStyle &st) { st.backColor = index; });
}

int TCell::GetCellAlign(int c, int r, int s) const { return book_.styleOf(s, c, r).align; }
void TCell::SetCellAlign(int c, int r, int s, int align) {
    // Values are masked to 6 bits rather than range-checked, so 0x47 is stored as 0x07.
    editStyle(c, r, s, [&](CellStyle &st) { st.align = align & 0x3F; });
}

int TCell::GetCellTextStyle(int c, int r, int s) const { return book_.styleOf(s, c, r).textStyle; }
void TCell::SetCellTextStyle(int c, int r, int s, int style) {
    // Only 0 to 3 are accepted. Style 2 turns on word wrap in GetRowBestHeight and in the editor.
    if (style < 0 || style > 3)
        return;
    editStyle(c, r, s, [&](CellStyle &st) { st.textStyle = style; });
}

int TCell::GetCellTextOrientation(int c, int r, int s) const { return book_.styleOf(s, c, r).orientation; }
void TCell::SetCellTextOrientation(int c, int r, int s, int orientation) {
    if (orientation < 0 || orientation > 3)
        return;
    editStyle(c, r, s, [&](CellStyle &st) { st.orientation = orientation; });
}

// Sides follow sidesOf: 0 left, 1 top, 2 right, 3 bottom. Styles 0 and 1 also reset the side's
// colour to -1. Only this cell changes; the neighbour's facing side keeps whatever it had.
void TCell::SetCellBorder(int c, int r, int s, int side, int style) {
    if (side < 0 || side > 3 || style < 0 || style > 8)
        return;
    editStyle(c, r, s, [&](CellStyle &st) {
        st.border[side] = style;
        if (style < 2)
            st.borderColor[side] = -1;
    });
}

// A side outside 0 to 3 answers 0 instead of indexing past the array.
int TCell::GetCellBorder(int c, int r, int s, int side) const {
    return side >= 0 && side < 4 ? book_.styleOf(s, c, r).border[side] : 0;
}

// Only the two diagonals, 0 and 1, exist; any other value answers 0.
int TCell::GetCellDiagonal(int c, int r, int s, int which) const {
    return which == 0 || which == 1 ? book_.styleOf(s, c, r).diag[which] : 0;
}

namespace {

// The sides of cell (c, r) that a line type covers within block b.
QVector<int> sidesOf(int type, const CellRange &b, int c, int r) {
    // Type 0 gives every cell all four sides. Type 1 gives only the block's outline. For block
    // (2,2)-(4,3), cell (2,3) gets sides 0 and 3, and cell (3,2) only side 1. Types 2 to 5 each
    // give one side. Types 6 and 7 (the diagonals) and any other type give no sides.
    switch (type) {
    case 0: return {0, 1, 2, 3};
    case 1: {
        QVector<int> s;
        if (c == b.c1) s << 0;
        if (r == b.r1) s << 1;
        if (c == b.c2) s << 2;
        if (r == b.r2) s << 3;
        return s;
    }
    case 2: return {0};
    case 3: return {2};
    case 4: return {1};
    case 5: return {3};
    }
    return {};
}

// Column and row 0 are kept out, and the far corner is cut to cols()-1 and rows()-1. On a sheet
// with cols() 10, block (0,3)-(15,5) becomes (1,3)-(9,5). A block wholly outside ends with c1 > c2
// or r1 > r2, so the callers' loops run zero times.
CellRange clampBlock(const Sheet &sh, int c1, int r1, int c2, int r2) {
    const CellRange b(c1, r1, c2, r2);
    return CellRange(std::max(b.c1, 1), std::max(b.r1, 1), std::min(b.c2, sh.cols() - 1), std::min(b.r2, sh.rows() - 1));
}

} // namespace

// Style 0 is refused here. A negative colour stores -1. Any other colour is looked up with add
// set, so a new colour can join the palette before any cell is edited.
void TCell::DrawGridLine(int c1, int r1, int c2, int r2, int type, int style, int color) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || type < 0 || type > 7 || style < 1 || style > 8)
        return;
    const CellRange b = clampBlock(*sh, c1, r1, c2, r2);
    recordBlock(curSheet_, b);
    const int colorIndex = color < 0 ? -1 : book_.findColor(quint32(color) & 0xFFFFFF, true);
    for (int r = b.r1; r <= b.r2; ++r)
        for (int c = b.c1; c <= b.c2; ++c)
            book_.editStyle(curSheet_, c, r, [&](CellStyle &st) {
                // Types 6 and 7 write diagonal 0 and 1. Style 1 stores 0 there, and any style
                // below 2 drops the colour.
                if (type >= 6) {
                    st.diag[type - 6] = style < 2 ? 0 : style;
                    st.diagColor[type - 6] = style < 2 ? -1 : colorIndex;
                    return;
                }
                // Only sides of the current cell are set. Clearing, below, must also reach the
                // neighbours, because a line drawn here can equally be stored on the adjacent
                // cell.
                for (int side : sidesOf(type, b, c, r)) {
                    st.border[side] = style;
                    st.borderColor[side] = style < 2 ? -1 : colorIndex;
                }
            });
    changed();
}

void TCell::ClearGridLine(int c1, int r1, int c2, int r2, int type) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || type < 0 || type > 7)
        return;
    const CellRange b = clampBlock(*sh, c1, r1, c2, r2);
    // The recorded block is one cell wider on every side, because the loop below edits the
    // neighbour across each cleared side.
    recordBlock(curSheet_, CellRange(b.c1 - 1, b.r1 - 1, b.c2 + 1, b.r2 + 1)); // neighbours share lines
    // dc and dr give the neighbour across each side, and opposite gives the side it shares.
    // Clearing side 2 of (4,5) therefore also clears side 0 of (5,5).
    static const int dc[4] = {-1, 0, 1, 0}, dr[4] = {0, -1, 0, 1}, opposite[4] = {2, 3, 0, 1};
    for (int r = b.r1; r <= b.r2; ++r)
        for (int c = b.c1; c <= b.c2; ++c) {
            if (type >= 6) {
                book_.editStyle(curSheet_, c, r, [&](CellStyle &st) {
                    st.diag[type - 6] = 0;
                    st.diagColor[type - 6] = -1;
                });
                continue;
            }
            // A line shows from either cell beside it: clear both.
            for (int side : sidesOf(type, b, c, r)) {
                book_.editStyle(curSheet_, c, r, [&](CellStyle &st) {
                    st.border[side] = 0;
                    st.borderColor[side] = -1;
                });
                book_.editStyle(curSheet_, c + dc[side], r + dr[side], [&](CellStyle &st) {
                    st.border[opposite[side]] = 0;
                    st.borderColor[opposite[side]] = -1;
                });
            }
        }
    changed();
}

// flags is a bit set; with no bits set there is nothing to clear and no undo record is taken.
void TCell::ClearArea(int c1, int r1, int c2, int r2, int flags) {
    Sheet *sh = book_.sheet(curSheet_);
    if (!sh || flags == 0)
        return;
    const CellRange b = clampBlock(*sh, c1, r1, c2, r2);
    recordBlock(curSheet_, b);
    for (int r = b.r1; r <= b.r2; ++r)
        for (int c = b.c1; c <= b.c2; ++c) {
            Cell *cl = sh->cellRef(c, r);
            // Content is cleared only when its kind matches a flag. A formula survives ClearTexts
            // alone, and an empty cell is never rewritten.
            if ((cl->kind == Cell::Text && (flags & ClearTexts)) || (cl->kind == Cell::Number && (flags & ClearNumbers)) ||
                (cl->kind == Cell::Formula && (flags & ClearFormulas)))
                book_.setCellText(curSheet_, c, r, QString());
            if (cl->extra && (flags & ClearNotes))
                cl->extra->note.clear();
            if (cl->extra && (flags & ClearPictures))
                cl->extra->image = -1;
            if (flags & (ClearFormats | ClearBorders))
                book_.editStyle(curSheet_, c, r, [&](CellStyle &st) {
                    // ClearFormats resets every field to a default CellStyle but carries the four
                    // borders and the diagonals over. When ClearBorders is also set, those are
                    // wiped right after, so nothing of the old style remains.
                    if (flags & ClearFormats) {
                        CellStyle fresh;
                        fresh.border = st.border;
                        fresh.borderColor = st.borderColor;
                        fresh.diag = st.diag;
                        fresh.diagColor = st.diagColor;
                        st = fresh;
                    }
                    if (flags & ClearBorders) {
                        st.border = {};
                        st.borderColor = {-1, -1, -1, -1};
                        st.diag = {};
                        st.diagColor = {-1, -1};
                    }
                });
            // Puts the cell back to normal input and type and drops any drop-down items it
            // carried.
            if (flags & ClearInputStyles) {
                cl->input = Cell::InputNormal;
                cl->type = Cell::TypeNormal;
                if (cl->extra) {
                    cl->extra->items.clear();
                    cl->extra->dropStyle = 0;
                }
            }
        }
    changed();
}

// code must be a single bit from 1 to 64. A code with two bits set fails the code & (code - 1)
// test: 6 & 5 is 4. The same check refuses a block that clamps to nothing.
void TCell::Fill(int c1, int r1, int c2, int r2, int code) {
    Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    const CellRange b = clampBlock(*sh, c1, r1, c2, r2);
    if (b.c1 > b.c2 || b.r1 > b.r2 || code < 1 || code > 64 || (code & (code - 1)))
        return;
    recordBlock(curSheet_, b);
    // Copies a cell (content moved with its formula, and its look) to another.
    auto copyCell = [&](int fc, int fr, int tc, int tr) {
        // Copying a formula shifts its references by the distance moved. The target's formulaCache
        // entry, keyed tr * cols() + tc, is erased so that no value computed for the old content
        // is reused.
        Cell copy = *sh->cell(fc, fr);
        if (copy.kind == Cell::Formula)
            copy.text = Formula::offset(copy.text, tc - fc, tr - fr);
        *sh->cellRef(tc, tr) = std::move(copy);
        sh->formulaCache.erase(tr * sh->cols() + tc);
    };
    // Lines of the block along the fill direction: columns, or rows for a one-row block.
    const bool alongRows = code >= 16 && b.r1 == b.r2;
    switch (code) {
    // Code 1 copies the top row down, 2 the left column right, 4 the bottom row up and 8 the right
    // column left. The source line itself is never overwritten.
    case 1:
        for (int c = b.c1; c <= b.c2; ++c)
            for (int r = b.r1 + 1; r <= b.r2; ++r)
                copyCell(c, b.r1, c, r);
        break;
    case 2:
        for (int r = b.r1; r <= b.r2; ++r)
            for (int c = b.c1 + 1; c <= b.c2; ++c)
                copyCell(b.c1, r, c, r);
        break;
    case 4:
        for (int c = b.c1; c <= b.c2; ++c)
            for (int r = b.r2 - 1; r >= b.r1; --r)
                copyCell(c, b.r2, c, r);
        break;
    case 8:
        for (int r = b.r1; r <= b.r2; ++r)
            for (int c = b.c2 - 1; c >= b.c1; --c)
                copyCell(b.c2, r, c, r);
        break;
    case 16:
    case 32:
    case 64: {
        const int lines = alongRows ? b.rows() : b.cols();
        const int len = alongRows ? b.cols() : b.rows();
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) {
                return alongRows ? std::pair{b.c1 + i, b.r1 + l} : std::pair{b.c1 + l, b.r1 + i};
            };
            // The pattern is the leading run of non-empty cells. In a line of 7 starting with two
            // filled cells, cells 2 to 6 take copies of cells 0, 1, 0, 1, 0. A line starting with
            // an empty cell is left alone.
            if (code == 16) {
                int pattern = 0;
                while (pattern < len && sh->cell(at(pattern).first, at(pattern).second)->kind != Cell::Empty)
                    ++pattern;
                if (pattern == 0)
                    continue;
                for (int i = pattern; i < len; ++i)
                    copyCell(at(i % pattern).first, at(i % pattern).second, at(i).first, at(i).second);
                continue;
            }
            // Codes 32 and 64 need a numeric first value. It is read from a number or from trimmed
            // text; otherwise the line is skipped.
            double first = 0, second = 0;
            bool ok1 = false, ok2 = false;
            const FormulaValue v1 = book_.value(curSheet_, at(0).first, at(0).second);
            first = v1.type == FormulaValue::Number ? (ok1 = true, v1.num) : v1.str.trimmed().toDouble(&ok1);
            if (!ok1)
                continue;
            int start = 1;
            double step = 1;
            if (len > 1) {
                const FormulaValue v2 = book_.value(curSheet_, at(1).first, at(1).second);
                second = v2.type == FormulaValue::Number ? (ok2 = true, v2.num) : v2.str.trimmed().toDouble(&ok2);
                if (ok2) {
                    // Code 32 steps by the difference and 64 by the ratio. Starting 2, 6 gives 10,
                    // 14 for code 32 and 18, 54 for code 64. When the first value is 0, the ratio
                    // falls back to 1.
                    step = code == 32 ? second - first : (first != 0 ? second / first : 1);
                    start = 2;
                }
            }
            // When only the first value is numeric, the fill starts at index 1 with step 1. Code
            // 32 then counts up by one, and code 64 repeats the value.
            double value = ok2 ? second : first;
            for (int i = start; i < len; ++i) {
                value = code == 32 ? value + step : value * step;
                Cell *t = sh->cellRef(at(i).first, at(i).second);
                // Each filled cell takes the look of the line's first cell before receiving its
                // number.
                t->style = sh->cell(at(0).first, at(0).second)->style;
                book_.setCellNumber(curSheet_, at(i).first, at(i).second, value);
            }
        }
        break;
    }
    default:
        return;
    }
    book_.touch();
    changed();
}

int TCell::GetRowBestHeight(int row) const {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || row < 0 || row >= sh->rows())
        return 0;
    // A 1x1 image serves as the paint device, so metrics do not depend on the screen the widget is
    // on.
    static const QImage probe(1, 1, QImage::Format_RGB32); // 96 dpi metrics
    double best = 0;
    for (int c = 1; c < sh->cols(); ++c) {
        const CellRange m = sh->mergeRange(c, row);
        // Cells inside a merge that spans several rows are skipped, as are cells of a merge other
        // than its first column. A single-row merge is measured once, across its full width.
        if (m.r1 != m.r2 || m.c1 != c)
            continue;
        const CellStyle &st = book_.styleOf(curSheet_, c, row);
        QFont f;
        f.setFamilies(ProgramFont::Families(st.font >= 0 ? book_.fontName(st.font) : QStringLiteral("宋体")));
        f.setPointSizeF(st.fontSize > 0 ? st.fontSize : 10.0);
        const QFontMetricsF fm(f, &probe);
        QString text = book_.displayText(curSheet_, c, row);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The width adds up every column of the merge. Four pixels are kept for padding, and at
        // least 1 remains.
        int width = 0;
        for (int k = m.c1; k <= m.c2; ++k)
            width += sh->colWidth(k);
        const int flags = st.textStyle == 2 ? Qt::TextWordWrap : 0;
        if (flags)
            text = CellRenderer::wrappingText(text);
        // A very tall box lets wrapped text take every line it needs. An empty cell is measured as
        // a space, so it still counts one line.
        const QRectF need = fm.boundingRect(QRectF(0, 0, std::max(1, width - 4), 1e6), flags,
                                            text.isEmpty() ? QStringLiteral(" ") : text);
        best = std::max(best, need.height() + 4);
    }
    // When no cell was measured, for example on a sheet with no data columns, the answer is one
    // line of the default 10-point font.
    if (best == 0) {
        QFont f;
        f.setPointSizeF(10);
        best = QFontMetricsF(f, &probe).height() + 4;
    }
    // Rounds up, so 17.2 becomes 18.
    return int(std::ceil(best));
}

void TCell::SetRowHeight(int redraw, int height, int row, int sheet) {
    Sheet *sh = book_.sheet(sheet);
    // A height of 0 is accepted; only negatives and rows outside the sheet are refused.
    if (!sh || row < 0 || row >= sh->rows() || height < 0)
        return;
    recordLayout(sheet);
    sh->setRowHeight(row, height);
    modified_ = true;
    if (redraw)
        update();
    // viewMoved runs even when redraw is 0, since the layout changed either way.
    viewMoved();
}

int TCell::GetRowHeight(int row, int sheet) const {
    const Sheet *sh = book_.sheet(sheet);
    return sh ? sh->rowHeight(row) : 0;
}

void TCell::SetColWidth(int redraw, int width, int col, int sheet) {
    Sheet *sh = book_.sheet(sheet);
    // As for rows: a width of 0 passes, negatives and columns outside the sheet do not.
    if (!sh || col < 0 || col >= sh->cols() || width < 0)
        return;
    recordLayout(sheet);
    sh->setColWidth(col, width);
    modified_ = true;
    if (redraw)
        update();
    viewMoved();
}

int TCell::GetColWidth(int col, int sheet) const {
    const Sheet *sh = book_.sheet(sheet);
    return sh ? sh->colWidth(col) : 0;
}

void TCell::MergeCells(int c1, int r1, int c2, int r2) {
    Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    // The layout is recorded before the merge, and viewMoved follows because merged blocks change
    // where cells lie.
    recordLayout(curSheet_);
    sh->merge(CellRange(c1, r1, c2, r2));
    changed();
    viewMoved();
}

void TCell::UnmergeCells(int c1, int r1, int c2, int r2) {
    Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    recordLayout(curSheet_);
    sh->unmerge(CellRange(c1, r1, c2, r2));
    changed();
    viewMoved();
}

void TCell::GetMergeRange(int c, int r, int &c1, int &r1, int &c2, int &r2) const {
    const Sheet *sh = book_.sheet(curSheet_);
    // Without a sheet, the answer is the single cell (c, r).
    const CellRange m = sh ? sh->mergeRange(c, r) : CellRange(c, r, c, r);
    c1 = m.c1;
    r1 = m.r1;
    c2 = m.c2;
    r2 = m.r2;
}

void TCell::InsertCol(int index, int n, int sheet) {
    Sheet *sh = book_.sheet(sheet);
    // The whole sheet is recorded only when columns are to be inserted. touch, changed and
    // viewMoved run only when insertCols reports that it did something.
    if (sh && n > 0)
        recordSheet(sheet);
    if (sh && sh->insertCols(index, n)) {
        book_.touch();
        changed();
        viewMoved();
    }
}

void TCell::InsertRow(int index, int n, int sheet) {
    Sheet *sh = book_.sheet(sheet);
    if (sh && n > 0)
        recordSheet(sheet);
    if (sh && sh->insertRows(index, n)) {
        book_.touch();
        changed();
        viewMoved();
    }
}

void TCell::DeleteCol(int index, int n, int sheet) {
    Sheet *sh = book_.sheet(sheet);
    if (sh && n > 0)
        recordSheet(sheet);
    if (sh && sh->deleteCols(index, n)) {
        book_.touch();
        // The current cell may now lie past the last column. With cols() 6 and curCol_ 7, it moves
        // to column 5 on the same row.
        if (sheet == curSheet_ && curCol_ >= sh->cols())
            MoveToCell(sh->cols() - 1, curRow_);
        changed();
        viewMoved();
    }
}

void TCell::DeleteRow(int index, int n, int sheet) {
    Sheet *sh = book_.sheet(sheet);
    if (sh && n > 0)
        recordSheet(sheet);
    if (sh && sh->deleteRows(index, n)) {
        book_.touch();
        // As for columns: a current row past the new end moves to the last row, rows() - 1,
        // keeping the column.
        if (sheet == curSheet_ && curRow_ >= sh->rows())
            MoveToCell(curCol_, sh->rows() - 1);
        changed();
        viewMoved();
    }
}
