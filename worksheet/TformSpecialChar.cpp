/*
 * Builds the special-character picker. CharacterSet decodes one page's GB18030 text from Pages
 * into single characters, and the constructor lays each page into its own 7-row, 13-column grid on
 * a tab, in reading order. Every grid reports its current cell to the large preview label; only
 * the "特殊符号" grid also accepts on a double click. SelectedChar reads the grid whose index equals
 * the active tab index, so grids must be appended in the same order as the tabs. The dialog closes
 * with 1 for OK and with 2 for cancel.
 */
#include "TformSpecialChar.h"

#include "DialogButtons.h"
#include "Gb18030.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <array>

namespace {

// One tab of the picker: the object names given to its page widget and its grid, the tab caption,
// a count, and the page's characters as a single GB18030 byte string that CharacterSet decodes and
// splits.
struct CharacterPage {
    const char *page;
    const char *grid;
    const char *caption; // UTF-8
    int count;
    const char *gb18030; // the characters as one GB18030 text
};

// The "特殊符号" set ends with the 33 user-defined codes AAA1..AAAF,
// AAB1..AAB6 and AAC1..AACC; "拼音" holds A8BC (m with acute).
const std::array<CharacterPage, 6> Pages{{
    {"tsBiaodian", "strgridBiaodian", "标点符号", 78,
     "\xA1\xA1\xA3\xAC\xA1\xA2\xA1\xA3\xA3\xAE\xA3\xBB\xA3\xBA\xA3\xBF\xA3\xA1\xA9\x55\xA1\xAD\xA8\x45"
     "\xA1\xE4\xA8\x46\xA1\xA9\xA1\xAB\xA1\xAC\xA1\xA6\xA1\xA5\xA9\x6F\xA9\x70\xA9\x71\xA1\xA4\xA9\x72"
     "\xA9\x73\xA9\x74\xA9\x75\xA3\xFC\x2D\xA6\xF2\x2D\xA6\xF4\xA6\xF5\xA9\x6E\xA3\xA8\xA3\xA9\xA6\xE0"
     "\xA6\xE1\xA3\xFB\xA3\xFD\xA6\xF0\xA6\xF1\xA1\xB2\xA1\xB3\xA6\xE2\xA6\xE3\xA1\xBE\xA1\xBF\xA6\xEE"
     "\xA6\xEF\xA1\xB6\xA1\xB7\xA6\xE6\xA6\xE7\xA1\xB4\xA1\xB5\xA6\xE4\xA6\xE5\xA1\xB8\xA1\xB9\xA6\xE8"
     "\xA6\xE9\xA1\xBA\xA1\xBB\xA6\xEA\xA6\xEB\xA9\x76\xA9\x77\xA9\x78\xA9\x79\xA9\x7A\xA9\x7B\x27\x27"
     "\xA8\x94\xA8\x95\xA8\x41\xA8\x40"},
    {"tsTeshu", "strgridTeshu", "特殊符号", 87,
     "\xA3\xA3\xA3\xC0\xA3\xA6\xA3\xAA\xA1\xF9\xA1\xEC\xA1\xA8\xA1\xED\xA1\xFE\xA1\xF0\xA1\xF1\xA1\xF7"
     "\xA1\xF8\xA1\xF2\xA1\xEE\xA1\xEF\xA1\xF3\xA1\xF4\xA1\xF5\xA1\xF6\xA8\x8C\xA8\x8B\xA9\x49\xA8\x47"
     "\xA1\xA5\xA3\xFE\xA3\xDF\xA9\x68\xA9\x69\xA9\x6C\xA9\x6D\xA9\x6A\xA9\x6B\xA9\x7C\xA9\x7D\xA9\x7E"
     "\xA1\xE2\xA1\xE1\xA8\x92\xA1\xD1\xA1\xFC\xA1\xFD\xA1\xFB\xA1\xFA\xA8\x49\xA8\x4A\xA8\x4C\xA8\x4B"
     "\xA1\xCE\xA8\x4F\xA3\xAF\xA3\xDC\xA8\x4D\xA9\x85\xAA\xA1\xAA\xA2\xAA\xA3\xAA\xA4\xAA\xA5\xAA\xA6"
     "\xAA\xA7\xAA\xA8\xAA\xA9\xAA\xAA\xAA\xAB\xAA\xAC\xAA\xAD\xAA\xAE\xAA\xAF\xAA\xB1\xAA\xB2\xAA\xB3"
     "\xAA\xB4\xAA\xB5\xAA\xB6\xAA\xC1\xAA\xC2\xAA\xC3\xAA\xC4\xAA\xC5\xAA\xC6\xAA\xC7\xAA\xC8\xAA\xC9"
     "\xAA\xCA\xAA\xCB\xAA\xCC"},
    {"tsShuxue", "strgridShuxue", "数学符号", 51,
     "\xA1\xD6\xA1\xD4\xA1\xD9\xA3\xBD\xA1\xDC\xA1\xDD\xA3\xBC\xA3\xBE\xA1\xDA\xA1\xDB\xA1\xCB\xA1\xC0"
     "\xA3\xAB\xA3\xAD\xA1\xC1\xA1\xC2\xA3\xAF\xA1\xD2\xA1\xD3\xA1\xD8\xA1\xDE\xA1\xC4\xA1\xC5\xA1\xC6"
     "\xA1\xC7\xA1\xC8\xA1\xC9\xA1\xDF\xA1\xE0\xA1\xCD\xA1\xCE\xA1\xCF\xA1\xD0\xA1\xD1\xA1\xD5\xA1\xD7"
     "\xA1\xCC\xA8\x51\xA8\x52\xA8\x50\xA1\xD4\xA9\x80\xA9\x81\xA9\x82\xA9\x83\xA9\x84\xA1\xAB\xA8\x4E"
     "\xA8\x53\xA9\x53\xA9\x52"},
    {"tsDanwei", "strgridDanwei", "单位符号", 28,
     "\xA1\xE3\xA1\xE4\xA1\xE5\xA1\xE7\xA3\xA4\xA8\x93\xA1\xE9\xA1\xEA\xA3\xA5\xA3\xC0\xA1\xE6\xA8\x48"
     "\xA9\x86\xA9\x87\xA1\xEB\xA9\x88\xA9\x54\xA9\x4C\xA9\x4D\xA9\x4E\xA9\x51\xA9\x4F\xA9\x4A\xA9\x4B"
     "\xA9\x50\xA1\xE3\xA1\xF0\xA1\xE8"},
    {"tsShuzi", "strgridShuzi", "数字序号", 80,
     "\xA2\xA1\xA2\xA2\xA2\xA3\xA2\xA4\xA2\xA5\xA2\xA6\xA2\xA7\xA2\xA8\xA2\xA9\xA2\xF1\xA2\xF2\xA2\xF3"
     "\xA2\xF4\xA2\xF5\xA2\xF6\xA2\xF7\xA2\xF8\xA2\xF9\xA2\xFA\xA2\xFB\xA2\xFC\xA2\xB1\xA2\xB2\xA2\xB3"
     "\xA2\xB4\xA2\xB5\xA2\xB6\xA2\xB7\xA2\xB8\xA2\xB9\xA2\xBA\xA2\xBB\xA2\xBC\xA2\xBD\xA2\xBE\xA2\xBF"
     "\xA2\xC0\xA2\xC1\xA2\xC2\xA2\xC3\xA2\xC4\xA2\xC5\xA2\xC6\xA2\xC7\xA2\xC8\xA2\xC9\xA2\xCB\xA2\xCC"
     "\xA2\xCD\xA2\xCE\xA2\xCF\xA2\xD0\xA2\xD1\xA2\xD2\xA2\xD3\xA2\xD4\xA2\xD5\xA2\xD6\xA2\xD7\xA2\xD8"
     "\xA2\xD9\xA2\xDA\xA2\xDB\xA2\xDC\xA2\xDD\xA2\xDE\xA2\xDF\xA2\xE0\xA2\xE1\xA2\xE2\xA2\xE5\xA2\xE6"
     "\xA2\xE7\xA2\xE8\xA2\xE9\xA2\xEA\xA2\xEB\xA2\xEC\xA2\xED\xA2\xEE"},
    {"tsPinyin", "strgridPinyin", "拼音", 32,
     "\xA8\xA1\xA8\xA2\xA8\xA3\xA8\xA4\xA8\xAD\xA8\xAE\xA8\xAF\xA8\xB0\xA8\xA5\xA8\xA6\xA8\xA7\xA8\xA8"
     "\xA8\xA9\xA8\xAA\xA8\xAB\xA8\xAC\xA8\xB1\xA8\xB2\xA8\xB3\xA8\xB4\xA8\xB5\xA8\xB6\xA8\xB7\xA8\xB8"
     "\xA8\xB9\xA8\xBA\xA8\xBB\xA8\xBC\xA8\xBD\xA8\xBE\xA8\xBF\xA8\xC0"},
}};

// Index in Pages of the "特殊符号" entry. It is the tab shown when the dialog opens, and the only grid
// whose double click accepts.
constexpr int TeshuPage = 1;

} // namespace

// Decodes the page's whole byte string once, then cuts the text into characters. A surrogate pair
// stays together as one entry, so one cell always holds one character. A page outside 0..5 gives
// an empty list.
QStringList TformSpecialChar::CharacterSet(int page) {
    QStringList characters;
    if (page < 0 || page >= int(Pages.size()))
        return characters;
    const QString text = Gb18030::decode(QByteArray(Pages[size_t(page)].gb18030));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate in the last position has no partner and is taken alone (n = 1). For a
        // pair, n = 2, and i += 1 plus the loop's ++i moves past both code units.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        characters.append(text.mid(i, n));
        i += n - 1;
    }
    return characters;
}

// The window has a fixed size of 374 x 192. The tab widget takes the left 280 x 184 pixels, and
// the preview and buttons sit in the column to its right.
TformSpecialChar::TformSpecialChar(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formSpecialChar"));
    setWindowTitle(QStringLiteral("特殊字符"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(374, 192);

    pgc1 = new QTabWidget(this);
    pgc1->setObjectName(QStringLiteral("pgc1"));
    pgc1->setGeometry(4, 4, 280, 184);
    pgc1->setUsesScrollButtons(true);
    // With ElideNone and scroll buttons, each tab caption is shown whole, and the tab bar scrolls
    // when the six tabs are wider than the widget.
    pgc1->setElideMode(Qt::ElideNone);
    QFont cellFont(QStringLiteral("宋体"));
    cellFont.setPixelSize(15);
    for (int p = 0; p < int(Pages.size()); ++p) {
        // The cells are 20 x 20 pixels, so the grid is set to 13 * 20 + 4 = 264 by 7 * 20 + 4 =
        // 144 pixels. That fits inside the 280 x 184 tab widget.
        auto *grid = new QTableWidget(Rows, Columns);
        grid->setObjectName(QString::fromLatin1(Pages[size_t(p)].grid));
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setMinimumSectionSize(20);
        grid->horizontalHeader()->setDefaultSectionSize(20);
        grid->verticalHeader()->setMinimumSectionSize(20);
        grid->verticalHeader()->setDefaultSectionSize(20);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setFont(cellFont);
        const QStringList characters = CharacterSet(p);
        // At most 91 characters are placed, one per cell, filled row by row: character k goes to
        // row k / 13, column k % 13, so k = 14 lands in row 1, column 1. Cells past the last
        // character get no item at all.
        for (int k = 0; k < characters.size() && k < Rows * Columns; ++k) {
            auto *item = new QTableWidgetItem(characters.at(k));
            item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(k / Columns, k % Columns, item);
        }
        // The preview follows the current cell of every grid. row or column is -1 when the current
        // cell is cleared, and an empty cell has no item; in both cases the preview is blanked.
        connect(grid, &QTableWidget::currentCellChanged, this, [this, grid](int row, int column) {
            const QTableWidgetItem *item = row >= 0 && column >= 0 ? grid->item(row, column) : nullptr;
            lbl->setText(item ? item->text() : QString());
        });
        if (p == TeshuPage)
            connect(grid, &QTableWidget::cellDoubleClicked, this, &TformSpecialChar::strgridTeshuDblClick);
        QWidget *page = new QWidget;
        page->setObjectName(QString::fromLatin1(Pages[size_t(p)].page));
        // The grid is parented to its page before the page is handed to addTab, so the tab owns
        // the grid.
        grid->setParent(page);
        grid->setGeometry(0, 0, Columns * 20 + 4, Rows * 20 + 4);
        pgc1->addTab(page, QString::fromUtf8(Pages[size_t(p)].caption));
        // grids is filled in the same loop order as addTab, so grids[i] is the grid on tab i.
        // SelectedChar and strgridDanweiSelectCell depend on that.
        grids.append(grid);
    }
    pgc1->setCurrentIndex(TeshuPage);

    lbl = new QLabel(this);
    lbl->setObjectName(QStringLiteral("lbl"));
    lbl->setGeometry(288, 24, 80, 80);
    QFont previewFont(QStringLiteral("宋体"));
    previewFont.setPixelSize(80);
    lbl->setFont(previewFont);
    lbl->setAlignment(Qt::AlignCenter);
    // The preview is painted in the palette's highlight colours, so the enlarged character looks
    // like a selected cell.
    lbl->setAutoFillBackground(true);
    lbl->setBackgroundRole(QPalette::Highlight);
    lbl->setForegroundRole(QPalette::HighlightedText);

    // OK ends the dialog with 1 through btnOKClick. Cancel ends it with 2 through reject.
    btnOK = DialogButton(this, "btnOK", OkCaption, &TformSpecialChar::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(292, 126, 75, 25);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformSpecialChar::reject, EnterKey::Never);
    btnCancel->setGeometry(292, 158, 75, 25);
}

// QList::value gives nullptr for an index outside grids, such as -1 when no tab is current. A
// current cell without an item also gives an empty result.
QString TformSpecialChar::SelectedChar() const {
    const QTableWidget *grid = grids.value(pgc1->currentIndex());
    if (!grid)
        return QString();
    const QTableWidgetItem *item = grid->currentItem();
    return item ? item->text() : QString();
}

// Works on whichever page is active, not only the unit page. The explicit preview update covers
// cases where setCurrentCell emits no currentCellChanged, such as a cell that is already current,
// and negative coordinates, which clear the preview.
void TformSpecialChar::strgridDanweiSelectCell(int row, int column) {
    QTableWidget *grid = grids.value(pgc1->currentIndex());
    if (grid && row >= 0 && column >= 0)
        grid->setCurrentCell(row, column);
    const QTableWidgetItem *item = grid && row >= 0 && column >= 0 ? grid->item(row, column) : nullptr;
    lbl->setText(item ? item->text() : QString());
}

// A result of 1 tells the caller to append SelectedChar().
void TformSpecialChar::btnOKClick() { done(1); }

void TformSpecialChar::strgridTeshuDblClick() { btnOKClick(); }

// Cancel, Escape and closing the window all end with 2, not with QDialog::Rejected.
void TformSpecialChar::reject() { done(2); }
