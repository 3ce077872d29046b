#pragma once
// The workbook model: sheets, font and colour palettes, interned cell
// styles, pictures, print settings and the read-only switch. Free of widget
// code; TCell is a thin layer of the program's calls over it.

#include "CellPicture.h"
#include "CellStyle.h"
#include "FormulaValue.h"
#include "PrintSettings.h"
#include "Sheet.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

// One entry of the picture list: the bytes as added, decoded on first use.
class WorkbookPicture {
public:
    WorkbookPicture() = default;
    explicit WorkbookPicture(QByteArray data) : data_(std::move(data)) {}
    explicit WorkbookPicture(const CellPicture &decoded)
        : data_(decoded.data()), decoded_(std::make_shared<CellPicture>(decoded)) {}
    const QByteArray &data() const { return data_; }
    const CellPicture &picture() const;

private:
    QByteArray data_;
    mutable std::shared_ptr<CellPicture> decoded_;
};

class Workbook {
public:
    // Carries styles and pictures of another workbook over into this one,
    // remembering what it mapped.
    class Importer {
    public:
        Importer(Workbook &to, const Workbook &from) : to_(to), from_(from) {}
        int style(int id);
        int picture(int id);
        // A copy of a cell of the other workbook with its style and picture mapped.
        Cell cell(const Cell &c);

    private:
        int color(int i);
        Workbook &to_;
        const Workbook &from_;
        QHash<int, int> styles_, pictures_;
    };

    static constexpr int MaxSheets = 1024;

    Workbook();
    Workbook(const Workbook &other);
    Workbook &operator=(const Workbook &other);
    Workbook(Workbook &&) noexcept = default;
    Workbook &operator=(Workbook &&) noexcept = default;

    // Back to one empty sheet, empty palettes and default settings.
    void clear();

    int sheetCount() const { return int(sheets_.size()); }
    Sheet *sheet(int i) { return i >= 0 && i < sheetCount() ? sheets_[i].get() : nullptr; }
    const Sheet *sheet(int i) const { return i >= 0 && i < sheetCount() ? sheets_[i].get() : nullptr; }
    Cell *cellRef(int s, int c, int r);
    const Cell *cell(int s, int c, int r) const;

    // Sheets. Inserting places n fresh sheets before index (index = count
    // appends); deleting never removes the last sheet. False when nothing changed.
    bool insertSheets(int index, int n);
    bool deleteSheets(int index, int n);
    void appendSheet(std::unique_ptr<Sheet> sheet);
    // Copies the content and layout of sheet src over sheet dst (label kept).
    bool copySheet(int dst, int src);
    // Appends copies of sheets first .. first+count-1 of another workbook
    // (count -1: all from first on), carrying fonts, colours, styles and
    // pictures over. Returns the number appended.
    int appendSheetsFrom(const Workbook &other, int first, int count);

    // Palettes.
    int findFont(const QString &name, bool add);
    QString fontName(int index) const;
    int findColor(quint32 rgb, bool add);
    quint32 color(int index) const;
    const QStringList &fonts() const { return fonts_; }
    const QVector<quint32> &colors() const { return colors_; }
    void setPalettes(QStringList fonts, QVector<quint32> colors) {
        fonts_ = std::move(fonts);
        colors_ = std::move(colors);
    }

    StyleTable &styles() { return styles_; }
    const StyleTable &styles() const { return styles_; }
    const CellStyle &styleOf(int s, int c, int r) const;
    // Changes the style of one cell through f; nothing for an address outside.
    void editStyle(int s, int c, int r, const std::function<void(CellStyle &)> &f);

    // Pictures.
    const QVector<WorkbookPicture> &pictures() const { return pictures_; }
    int addPicture(const WorkbookPicture &p);
    bool replacePicture(int index, const WorkbookPicture &p);
    void setPictures(QVector<WorkbookPicture> p) { pictures_ = std::move(p); }

    // Content. Text starting with "=" becomes a formula; an empty text clears.
    void setCellText(int s, int c, int r, const QString &text);
    // A number; shown as `shown` when that is not empty, else in general format.
    void setCellNumber(int s, int c, int r, double v, const QString &shown = QString());
    FormulaValue value(int s, int c, int r) const;
    // The text the cell shows: its text, number or formula result.
    QString displayText(int s, int c, int r) const;
    void calculateAll() const;

    // Every change of content or structure moves the generation on, which
    // makes cached formula values stale.
    quint64 generation() const { return generation_; }
    void touch() { ++generation_; }

    PrintSettings print;
    bool readOnly = false;

private:
    // What every change keeps: at least one sheet, each of them there.
    bool consistent() const;

    std::vector<std::unique_ptr<Sheet>> sheets_;
    QStringList fonts_;
    QVector<quint32> colors_;
    StyleTable styles_;
    QVector<WorkbookPicture> pictures_;
    quint64 generation_ = 1;
};
