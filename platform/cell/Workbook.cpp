/*
 * Holds the workbook model. Sheets are owned through `unique_ptr`, styles are interned in
 * `styles_`, and fonts and colours sit in index palettes. Pictures keep their bytes and are
 * decoded lazily. Copying a workbook or its sheets makes deep copies with empty formula caches,
 * and an `Importer` remaps style, font, colour and picture indices between two workbooks,
 * remembering each mapping. Structural and content changes advance `generation_`. Cell addresses
 * are (sheet, column, row), and lookups of an address outside the workbook give null.
 */
#include "Workbook.h"

#include "Formula.h"
#include "FormulaEngine.h"

#include <QHash>

#include <algorithm>
#include <cassert>

const CellPicture &WorkbookPicture::picture() const {
    // Decodes on first use only. Copies of an entry made after that share the decoded picture
    // through the `shared_ptr`.
    if (!decoded_)
        decoded_ = std::make_shared<CellPicture>(CellPicture::fromData(data_));
    return *decoded_;
}

// Builds through `clear()`, so a new workbook already holds the one sheet that `consistent()`
// requires.
Workbook::Workbook() { clear(); }

bool Workbook::consistent() const {
    return !sheets_.empty() && std::all_of(sheets_.begin(), sheets_.end(), [](const auto &s) { return s != nullptr; });
}

Workbook::Workbook(const Workbook &other) { *this = other; }

Workbook &Workbook::operator=(const Workbook &other) {
    // The self-check matters because the next line empties `sheets_`, and that would destroy the
    // source during self-assignment.
    if (this == &other)
        return *this;
    sheets_.clear();
    for (const auto &s : other.sheets_) {
        auto copy = std::make_unique<Sheet>(*s);
        // Copied sheets start without cached formula results.
        copy->formulaCache.clear();
        sheets_.push_back(std::move(copy));
    }
    fonts_ = other.fonts_;
    colors_ = other.colors_;
    styles_ = other.styles_;
    pictures_ = other.pictures_;
    print = other.print;
    readOnly = other.readOnly;
    ++generation_;
    assert(consistent());
    return *this;
}

void Workbook::clear() {
    sheets_.clear();
    sheets_.push_back(std::make_unique<Sheet>());
    fonts_.clear();
    colors_.clear();
    styles_.clear();
    pictures_.clear();
    print = PrintSettings();
    readOnly = false;
    ++generation_;
}

Cell *Workbook::cellRef(int s, int c, int r) {
    Sheet *sh = sheet(s);
    return sh ? sh->cellRef(c, r) : nullptr;
}

const Cell *Workbook::cell(int s, int c, int r) const {
    const Sheet *sh = sheet(s);
    return sh ? sh->cell(c, r) : nullptr;
}

bool Workbook::insertSheets(int index, int n) {
    // Rejects a non-positive n, an index past the end, or a total above `MaxSheets`. For example,
    // 1020 sheets plus 5 fails and nothing is inserted.
    if (n <= 0 || index < 0 || index > sheetCount() || sheetCount() + n > MaxSheets)
        return false;
    for (int i = 0; i < n; ++i)
        sheets_.insert(sheets_.begin() + index + i, std::make_unique<Sheet>());
    ++generation_;
    assert(consistent());
    return true;
}

bool Workbook::deleteSheets(int index, int n) {
    if (index < 0 || index >= sheetCount() || n <= 0)
        return false;
    // Trims n to the sheets after index, then keeps one sheet. For example, deleting (0, 5) from 3
    // sheets trims n to 3, then to 2. Deleting (0, 1) from a single sheet ends at n = 0 and
    // returns false.
    n = std::min(n, sheetCount() - index);
    if (n >= sheetCount())
        n = sheetCount() - 1; // a workbook keeps one sheet
    if (n <= 0)
        return false;
    sheets_.erase(sheets_.begin() + index, sheets_.begin() + index + n);
    ++generation_;
    assert(consistent());
    return true;
}

void Workbook::appendSheet(std::unique_ptr<Sheet> sheet) {
    sheets_.push_back(std::move(sheet));
    ++generation_;
    assert(consistent());
}

bool Workbook::copySheet(int dst, int src) {
    if (!sheet(dst) || !sheet(src))
        return false;
    // The same index counts as success, with no change and no generation step.
    if (dst == src)
        return true;
    const QString label = sheets_[dst]->label;
    *sheets_[dst] = *sheets_[src];
    sheets_[dst]->label = label;
    sheets_[dst]->formulaCache.clear();
    ++generation_;
    return true;
}

int Workbook::appendSheetsFrom(const Workbook &other, int first, int count) {
    if (first < 0 || first >= other.sheetCount())
        return 0;
    // A negative count takes every sheet from first on. The result is then limited by the room
    // left under `MaxSheets`. For example, a source with 10 sheets, first 8 and count 5 gives last
    // 10 and n 2.
    const int last = count < 0 ? other.sheetCount() : std::min(other.sheetCount(), first + count);
    const int n = std::min(last - first, MaxSheets - sheetCount());
    if (n <= 0)
        return 0;
    // One `Importer` serves every copied sheet, so a style or picture used in many cells is
    // carried over once.
    Importer imp(*this, other);
    for (int i = first; i < first + n; ++i) {
        auto copy = std::make_unique<Sheet>(*other.sheets_[i]);
        copy->formulaCache.clear();
        for (int r = 0; r < copy->rows(); ++r)
            for (int c = 0; c < copy->cols(); ++c) {
                Cell *cell = copy->cellRef(c, r);
                // Style 0 stays as it is; only other ids are remapped.
                if (cell->style)
                    cell->style = imp.style(cell->style);
                if (cell->extra && cell->extra->image >= 0)
                    cell->extra->image = imp.picture(cell->extra->image);
            }
        sheets_.push_back(std::move(copy));
    }
    ++generation_;
    return n;
}

int Workbook::Importer::color(int i) {
    // An index outside the source palette maps to -1. Otherwise the colour is found in the target
    // palette, or added to it.
    return i < 0 || i >= from_.colors_.size() ? -1 : to_.findColor(from_.colors_[i], true);
}

int Workbook::Importer::style(int id) {
    // Style 0 maps to 0 without a lookup or memo entry.
    if (id == 0)
        return 0;
    auto it = styles_.constFind(id);
    if (it != styles_.constEnd())
        return it.value();
    // The style's font (by name) and colours (by value) are moved into the target palettes before
    // interning. A style equal to one the target already has therefore reuses that id.
    CellStyle st = from_.styles_.at(id);
    st.font = st.font < 0 || st.font >= from_.fonts_.size() ? -1 : to_.findFont(from_.fonts_[st.font], true);
    st.textColor = color(st.textColor);
    st.backColor = color(st.backColor);
    for (int &c : st.borderColor)
        c = color(c);
    for (int &c : st.diagColor)
        c = color(c);
    const int mapped = to_.styles_.intern(st);
    styles_.insert(id, mapped);
    return mapped;
}

int Workbook::Importer::picture(int id) {
    if (id < 0 || id >= from_.pictures_.size())
        return -1;
    auto it = pictures_.constFind(id);
    if (it != pictures_.constEnd())
        return it.value();
    // Each source picture is added once. Later references to the same index reuse the recorded
    // target index.
    const int mapped = to_.addPicture(from_.pictures_[id]);
    pictures_.insert(id, mapped);
    return mapped;
}

Cell Workbook::Importer::cell(const Cell &c) {
    Cell copy = c;
    copy.style = style(c.style);
    if (copy.extra && copy.extra->image >= 0)
        copy.extra->image = picture(copy.extra->image);
    return copy;
}

int Workbook::findFont(const QString &name, bool add) {
    // The search ignores case and is linear. An empty name is never added and gives -1.
    for (int i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    if (!add || name.isEmpty())
        return -1;
    fonts_.push_back(name);
    return int(fonts_.size()) - 1;
}

QString Workbook::fontName(int index) const {
    // Any index outside the palette, including -1, yields a fixed default face name.
    return index >= 0 && index < fonts_.size() ? fonts_[index] : QStringLiteral("宋体");
}

int Workbook::findColor(quint32 rgb, bool add) {
    // Only the low 24 bits are compared and stored. For example, 0xFF123456 is treated as
    // 0x123456.
    rgb &= 0xFFFFFF;
    const int i = int(colors_.indexOf(rgb));
    if (i >= 0 || !add)
        return i;
    colors_.push_back(rgb);
    return int(colors_.size()) - 1;
}

quint32 Workbook::color(int index) const {
    return index >= 0 && index < colors_.size() ? colors_[index] : 0x000000;
}

const CellStyle &Workbook::styleOf(int s, int c, int r) const {
    const Cell *cl = cell(s, c, r);
    // A missing cell reads the entry of style 0.
    return styles_.at(cl ? cl->style : 0);
}

void Workbook::editStyle(int s, int c, int r, const std::function<void(CellStyle &)> &f) {
    Cell *cl = cellRef(s, c, r);
    if (!cl)
        return;
    // The style is copied, changed and interned, so the entry shared by other cells is left alone.
    // Only this cell moves to the resulting id. The generation is not advanced here.
    CellStyle st = styles_.at(cl->style);
    f(st);
    cl->style = styles_.intern(st);
}

int Workbook::addPicture(const WorkbookPicture &p) {
    // Appends without looking for an equal picture and returns the new index.
    pictures_.push_back(p);
    return int(pictures_.size()) - 1;
}

bool Workbook::replacePicture(int index, const WorkbookPicture &p) {
    if (index < 0 || index >= pictures_.size())
        return false;
    pictures_[index] = p;
    return true;
}

void Workbook::setCellText(int s, int c, int r, const QString &text) {
    Cell *cl = cellRef(s, c, r);
    if (!cl)
        return;
    cl->text = text;
    cl->number = 0;
    // The kind follows the text: empty becomes `Empty`, text that `Formula::isFormulaText` accepts
    // becomes `Formula`, and anything else becomes `Text`. The number is reset in every case.
    cl->kind = text.isEmpty() ? Cell::Empty : Formula::isFormulaText(text) ? Cell::Formula : Cell::Text;
    if (cl->kind == Cell::Empty)
        cl->text.clear();
    // The formula cache key is r * cols + c. For example, 10 columns, row 3 and column 4 give key
    // 34.
    sheet(s)->formulaCache.erase(r * sheet(s)->cols() + c);
    ++generation_;
}

void Workbook::setCellNumber(int s, int c, int r, double v, const QString &shown) {
    Cell *cl = cellRef(s, c, r);
    if (!cl)
        return;
    // The shown text is stored in `text`, where `displayText` prefers it over general formatting.
    cl->text = shown;
    cl->number = v;
    cl->kind = Cell::Number;
    sheet(s)->formulaCache.erase(r * sheet(s)->cols() + c);
    ++generation_;
}

FormulaValue Workbook::value(int s, int c, int r) const { return FormulaEngine::cellValue(*this, s, c, r); }

QString Workbook::displayText(int s, int c, int r) const {
    const Cell *cl = cell(s, c, r);
    if (!cl)
        return QString();
    switch (cl->kind) {
    case Cell::Empty:
        return QString();
    case Cell::Text:
        return cl->text;
    case Cell::Number:
        return cl->text.isEmpty() ? FormulaValue::formatNumber(cl->number) : cl->text;
    case Cell::Formula:
        // A formula shows its value computed through `FormulaEngine`.
        return value(s, c, r).display();
    }
    return QString();
}

void Workbook::calculateAll() const {
    // Sheets are calculated in index order.
    for (int s = 0; s < sheetCount(); ++s)
        FormulaEngine::calculateSheet(*this, s);
}
