#pragma once
// One cell of a sheet: its content (text, number or formula), its style
// index, input style and cell type, and the rarely used parts (note,
// drop-down items, picture placement) kept aside so that a plain cell stays
// small.

#include <QString>
#include <memory>

struct CellExtra {
    QString note;
    QString items;      // drop-down items, one per line
    int dropStyle = 0;
    int image = -1;     // picture list index, -1 none
    int imageStyle = 0; // bits 1 fit, 2 keep aspect, 4 tile
    int imageH = 0;     // 1 left, 2 centre, 3 right
    int imageV = 0;     // 1 top, 2 centre, 3 bottom

    bool isDefault() const {
        return note.isEmpty() && items.isEmpty() && dropStyle == 0 && image < 0;
    }
};

struct Cell {
    enum Kind : quint8 { Empty, Text, Number, Formula };
    enum Input : quint8 { InputNormal = 1, InputReadOnly = 5 };
    enum Type : quint8 { TypeNormal = 0, TypeDropList = 3, TypeCheckBox = 4 };

    // The text, the formula with its leading "=", or for a number the text it
    // shows (empty: the number in general format).
    QString text;
    double number = 0;
    Kind kind = Empty;
    quint8 input = InputNormal;
    quint8 type = TypeNormal;
    bool printHide = false;
    int style = 0;
    std::unique_ptr<CellExtra> extra;

    Cell() = default;
    Cell(Cell &&) noexcept = default;
    Cell &operator=(Cell &&) noexcept = default;
    Cell(const Cell &o) { *this = o; }
    Cell &operator=(const Cell &o) {
        if (this != &o) {
            text = o.text;
            number = o.number;
            kind = o.kind;
            input = o.input;
            type = o.type;
            printHide = o.printHide;
            style = o.style;
            extra = o.extra ? std::make_unique<CellExtra>(*o.extra) : nullptr;
        }
        return *this;
    }

    // The extra part, created on first write.
    CellExtra &ext() {
        if (!extra)
            extra = std::make_unique<CellExtra>();
        return *extra;
    }
    const QString &note() const { return extra ? extra->note : emptyText(); }
    const QString &items() const { return extra ? extra->items : emptyText(); }
    int image() const { return extra ? extra->image : -1; }

    bool isBlank() const {
        return kind == Empty && input == InputNormal && type == TypeNormal && !printHide &&
               style == 0 && (!extra || extra->isDefault());
    }

    static const QString &emptyText() {
        static const QString e;
        return e;
    }
};
