// A person working in a worksheet: typing (limit formulas, stored lists,
// remarks, signed numbers, judging, entries stored as numbers), deleting,
// selecting check boxes, groups, drop-down and date cells, and the tool bars
// following the current cell.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "CellEditor.h"
#include "CellRange.h"
#include "CellRenderCache.h"
#include "CellRenderer.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "DropDownListFile.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ReadEntryNumber.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "TParams.h"
#include "TField.h"
#include "TformAddRemarkConfirm.h"
#include "TformDocument.h"
#include "SheetLayout.h"
#include "Utility.h"
#include "Workbook.h"
#include "ZipEntries.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

const QString Yes = QStringLiteral("确认");

// A value's text under a mark, read from the cell drawn with the mark alone
// and with the text as well: the text's ink (dark where the mark alone leaves
// the cell blank), its first glyph (the sign) and the rest (the digits),
// and where it meets the mark.
struct MarkedText {
    QRect sign, digits;     // bounding boxes of their ink
    int touching = 0;       // text pixels next to a dark pixel of the mark as drawn
    int outside = 0;        // text pixels outside the mark's outline
    int strokesChanged = 0; // dark pixels of the mark that the text changed
};

MarkedText ReadMarkedText(const QImage &markOnly, const QImage &marked) {
    const int w = markOnly.width(), h = markOnly.height();
    const auto blank = [](QColor c) { return c.red() >= 250 && c.green() >= 250 && c.blue() >= 250; };
    const auto markInk = [&](int x, int y) { return markOnly.pixelColor(x, y).green() < 128; };
    const auto textInk = [&](int x, int y) {
        return marked.pixelColor(x, y).green() < 160 && blank(markOnly.pixelColor(x, y));
    };
    // The outside: what the cell's edge reaches without crossing the mark.
    std::vector<char> outside(size_t(w) * h, 0);
    std::vector<QPoint> open;
    const auto reach = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || outside[size_t(y) * w + x] || !blank(markOnly.pixelColor(x, y)))
            return;
        outside[size_t(y) * w + x] = 1;
        open.push_back(QPoint(x, y));
    };
    for (int x = 0; x < w; ++x) {
        reach(x, 0);
        reach(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        reach(0, y);
        reach(w - 1, y);
    }
    while (!open.empty()) {
        const QPoint p = open.back();
        open.pop_back();
        reach(p.x() + 1, p.y());
        reach(p.x() - 1, p.y());
        reach(p.x(), p.y() + 1);
        reach(p.x(), p.y() - 1);
    }
    MarkedText read;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (markInk(x, y)) {
                const QColor a = markOnly.pixelColor(x, y), b = marked.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 48)
                    ++read.strokesChanged;
            }
            if (!textInk(x, y))
                continue;
            if (outside[size_t(y) * w + x])
                ++read.outside;
            // A neighbour of the mark still as drawn (in the mark's colour the
            // text's own edge over a cleared stroke is no mark).
            const auto markAsDrawn = [&](int nx, int ny) {
                const QColor a = markOnly.pixelColor(nx, ny), b = marked.pixelColor(nx, ny);
                return b.green() < 128 &&
                       std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 48;
            };
            for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const int nx = x + step.x(), ny = y + step.y();
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && markInk(nx, ny) && markAsDrawn(nx, ny))
                    ++read.touching;
            }
        }
    // The sign: the glyph of the leftmost ink (its pixels joined side by
    // side); the digits: all other ink.
    std::vector<char> sign(size_t(w) * h, 0);
    for (int x = 0; x < w && open.empty(); ++x)
        for (int y = 0; y < h && open.empty(); ++y)
            if (textInk(x, y)) {
                sign[size_t(y) * w + x] = 1;
                open.push_back(QPoint(x, y));
            }
    while (!open.empty()) {
        const QPoint p = open.back();
        open.pop_back();
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const int nx = p.x() + step.x(), ny = p.y() + step.y();
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && !sign[size_t(ny) * w + nx] && textInk(nx, ny)) {
                sign[size_t(ny) * w + nx] = 1;
                open.push_back(QPoint(nx, ny));
            }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (textInk(x, y)) {
                QRect &box = sign[size_t(y) * w + x] ? read.sign : read.digits;
                box = box.united(QRect(x, y, 1, 1));
            }
    return read;
}

// One cell drawn at a zoom (device pixels per layout pixel), on screen or as printed.
QImage RenderCell(const TCell *cell, int c, int r, int s, double zoom, bool printing) {
    const Workbook &book = cell->workbook();
    const SheetLayout layout(*book.sheet(s), false, false);
    const QRect area = layout.rangeRect(CellRange(c, r, c, r));
    QImage img((QSizeF(area.size()) * zoom).toSize(), QImage::Format_RGB32);
    if (printing) {
        img.setDotsPerMeterX(qRound(96 * zoom / 0.0254));
        img.setDotsPerMeterY(qRound(96 * zoom / 0.0254));
    }
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(zoom, zoom);
    p.translate(-area.topLeft());
    // The screen keeps pictures in a cache; paper is drawn afresh.
    CellRenderCache cache;
    RenderOptions options;
    options.printing = printing;
    options.cache = printing ? nullptr : &cache;
    CellRenderer::paint(p, book, s, layout, CellRange(c, r, c, r), options);
    return img;
}

class CellEventsTest : public BlankWorksheetTest {
protected:
    void SetUp() override {
        OpenWorksheet(true);
        if (HasFatalFailure())
            return;
        doc->autoFillSigned = false;
        doc->autoFillSignNewLine = false;
        for (int s = 0; s < cell->GetTotalSheets(); ++s)
            for (int c = 0; c < cell->GetCols(s); ++c)
                for (int r = 0; r < cell->GetRows(s); ++r)
                    if (cell->GetCellNote(c, r, s).contains(QStringLiteral("qualified")))
                        DeleteCellNoteValue(cell, s, c, r, QStringLiteral("qualified"));
        doc->qualified = true;
        QFile::remove(DropDownListFile::DefaultFileName());
    }

    // Types text into (c, r) as a person does (F2, the text, Enter); false
    // when no editor opened.
    bool Type(int c, int r, const QString &text) {
        cell->MoveToCell(c, r);
        QTest::keyClick(cell, Qt::Key_F2);
        auto *editor = cell->findChild<CellEditor *>();
        if (!cell->isEditing() || !editor)
            return false;
        editor->setPlainText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }
    QString Text(int c, int r) { return cell->GetCellString(c, r, S); }
    QString Note(int c, int r, const QString &key) { return GetCellNoteValue(cell, S, c, r, key); }
    void ReadOnly(int c, int r) { cell->SetCellInput(c, r, S, 5); }
    void Click(int c, int r) {
        int left, top, right, bottom;
        cell->GetCellRect(c, r, left, top, right, bottom);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint((left + right) / 2, (top + bottom) / 2));
    }
    int TreeImage() { return NodeImageIndex(doc->OwnTreeNode()); }

};

// --- Editing -----------------------------------------------------------------------------------------------

TEST_F(CellEventsTest, ReadOnlyAndDateCellsRefuseEditing) {
    ReadOnly(2, 2);
    cell->S(2, 2, S, QStringLiteral("标签"));
    env.main.fullEdit = false;
    EXPECT_FALSE(Type(2, 2, QStringLiteral("x")));
    EXPECT_EQ(*doc->editAllowed, 0);
    // Full editing opens the editor, but the label keeps its text.
    env.main.fullEdit = true;
    EXPECT_TRUE(Type(2, 2, QStringLiteral("x")));
    EXPECT_EQ(Text(2, 2), QStringLiteral("标签"));

    SetCellNoteValue(cell, S, 3, 3, QStringLiteral("Type"), QStringLiteral("date"));
    EXPECT_FALSE(Type(3, 3, QStringLiteral("x")));
    // A writable cell takes what was typed.
    EXPECT_TRUE(Type(4, 4, QStringLiteral("abc")));
    EXPECT_EQ(Text(4, 4), QStringLiteral("abc"));
    EXPECT_TRUE(doc->modified);
}

TEST_F(CellEventsTest, LimitFormulasWriteTheLimitsTheyName) {
    struct Case {
        const char *key, *formula, *typed;
        QList<QPair<QPoint, const char *>> expected; // cell -> note value
    };
    const QString other = QStringLiteral("4");
    const Case cases[] = {
        {"SetMax", "B2:B4;{A1}*1.5", "10", {{{2, 2}, "[15.0000]"}, {{2, 3}, "[15.0000]"}, {{2, 4}, "[15.0000]"}}},
        {"SetMax", "B2;{A1}+1@C2;{A1}+2", "10", {{{2, 2}, "[11.0000]"}, {{3, 2}, "[12.0000]"}}},
        {"SetMin", "B2;{C5}-1", "7", {{{2, 2}, "[3.0000]"}}},
        // The cell naming itself in its typed text ends.
        {"SetMax", "B2;{A1}", "{A1}", {{{2, 2}, "[{A1}]"}}},
        // A "{" without "}" stays; an unreadable label gives "".
        {"SetMax", "B2;{A1+1", "5", {{{2, 2}, "[{A1+1]"}}},
        {"SetMax", "B2;{??}1", "5", {{{2, 2}, "[1.0000]"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.formula);
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 5; ++r)
                cell->SetCellNote(c, r, S, QString());
        cell->S(3, 5, S, other);
        cell->S(1, 1, S, QString());
        SetCellNoteValue(cell, S, 1, 1, QString::fromUtf8(k.key), QString::fromUtf8(k.formula));
        ASSERT_TRUE(Type(1, 1, QString::fromUtf8(k.typed)));
        const QString limit = QString::fromUtf8(k.key) == QStringLiteral("SetMax") ? QStringLiteral("max")
                                                                                   : QStringLiteral("min");
        for (const auto &e : k.expected)
            EXPECT_EQ(Note(e.first.x(), e.first.y(), limit), QString::fromUtf8(e.second));
    }
    // An unreadable area writes nothing; an empty entry is harmless.
    cell->SetCellNote(1, 1, S, QString());
    SetCellNoteValue(cell, S, 1, 1, QStringLiteral("SetMax"), QStringLiteral("##;1@@B2;2"));
    ASSERT_TRUE(Type(1, 1, QStringLiteral("3")));
    EXPECT_EQ(Note(2, 2, QStringLiteral("max")), QStringLiteral("[2.0000]"));
}

// A judged number (own limits, or limits its row lends it) is signed as
// the settings say; a cell that is not judged keeps what was typed.
TEST_F(CellEventsTest, SignedNumbersFollowTheSettingsInJudgedCells) {
    struct Case {
        bool signed_, newLine;
        const char *typed, *stored;
    };
    const Case cases[] = {
        {true, true, "5", "+\r\n5"},      {true, true, "-5", "-\r\n5"},   {true, true, "+5", "+\r\n5"},
        {true, false, "5", "+5"},         {false, true, "5", "5"},        {false, true, "-5", "-\r\n5"},
        {true, true, "0", "0"},           {true, true, "5米", "5米"},     {true, true, "1.50", "+\r\n1.50"},
    };
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[100]"));
    cell->S(2, 1, S, QStringLiteral("√"));
    cell->SetCellNote(3, 2, S, QStringLiteral("ComEva=true"));
    cell->SetCellNote(4, 2, S, QStringLiteral("max=[20]\r\nmin=[1]"));
    cell->SetCellNote(2, 3, S, QStringLiteral("name=检验批容量"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        doc->autoFillSigned = k.signed_;
        doc->autoFillSignNewLine = k.newLine;
        for (const QPoint at : {QPoint(2, 2), QPoint(3, 2), QPoint(2, 3), QPoint(2, 4)}) {
            const bool judged = at.y() == 2;
            cell->S(at.x(), at.y(), S, QString());
            ASSERT_TRUE(Type(at.x(), at.y(), QString::fromUtf8(k.typed)));
            EXPECT_EQ(Text(at.x(), at.y()), QString::fromUtf8(judged ? k.stored : k.typed)) << at.x() << ',' << at.y();
        }
    }
}

// A judged signed value reads as one signed number under either mark: the
// sign on the digits' line, right before them, legible, all of it inside the
// mark and clear of its lines; on screen at any zoom and on paper. The text
// as stored keeps its sign on a line of its own.
TEST_F(CellEventsTest, UnderAMarkASignedValueReadsAsOneNumberInsideIt) {
    // The colours and the marks a worksheet has unless the settings change them.
    doc->borderlineColor = doc->failColor = 0x0000FF;
    doc->autoFillSigned = true;
    constexpr int C = 3, R = 4, Bare = 5; // the value's cell; one with the mark alone
    const struct {
        const char *typed, *stored, *limits;
        char mark;
        bool newLine = true;
    } cases[] = {
        {"-60", "-\r\n60", "max=[0]\r\nmin=[-50]", 't'},
        {"-60", "-\r\n60", "max=[0]\r\nmin=[-60]", 'c'},
        {"15", "+\r\n15", "max=[12]", 't'},
        {"15", "+\r\n15", "max=[15]", 'c'},
        {"-60", "-60", "max=[0]\r\nmin=[-50]", 't', false},
    };
    const QSize cells[] = {{30, 30}, {60, 24}, {48, 36}};
    for (const QSize &size : cells) {
        cell->SetColWidth(0, size.width(), C, S);
        cell->SetColWidth(0, size.width(), Bare, S);
        cell->SetRowHeight(0, size.height(), R, S);
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message() << k.typed << (k.newLine ? " on two lines" : "") << " under "
                                            << (k.mark == 't' ? "a triangle" : "a circle") << " in " << size.width()
                                            << "x" << size.height());
            doc->autoFillSignNewLine = k.newLine;
            cell->S(C, R, S, QString());
            cell->SetCellNote(C, R, S, QString::fromUtf8(k.limits));
            ASSERT_TRUE(Type(C, R, QString::fromUtf8(k.typed)));
            EXPECT_EQ(Text(C, R), QString::fromUtf8(k.stored));
            const int mark = cell->GetCellImageIndex(C, R, S);
            ASSERT_EQ(mark, k.mark == 't' ? doc->triangleImageIndex : doc->circleImageIndex);
            cell->SetCellImage(Bare, R, S, mark, 1, 1, 1);
            for (const auto &[zoom, printing] : {std::pair(1.0, false), std::pair(1.5, false), std::pair(2.0, false),
                                                 std::pair(300.0 / 96, true)}) {
                SCOPED_TRACE(printing ? "on paper" : zoom == 1 ? "at 100 %" : zoom == 1.5 ? "at 150 %" : "at 200 %");
                const MarkedText text = ReadMarkedText(RenderCell(cell, Bare, R, S, zoom, printing),
                                                       RenderCell(cell, C, R, S, zoom, printing));
                ASSERT_FALSE(text.sign.isEmpty());
                ASSERT_FALSE(text.digits.isEmpty());
                EXPECT_GE(text.sign.top(), text.digits.top());
                EXPECT_LE(text.sign.bottom(), text.digits.bottom());
                EXPECT_LT(text.sign.right(), text.digits.left());
                EXPECT_LE(text.digits.left() - text.sign.right(), text.digits.height() / 2 + 2);
                // Legible: six pixels of the device at least, and no less
                // than about 40 % of the digits' own height.
                EXPECT_GE(text.digits.height(), std::max(6.0, 3.5 * zoom));
                EXPECT_EQ(text.touching, 0);
                // At 100 % a 30-pixel triangle holds no legible line: there
                // the mark's lines keep a rim around it instead.
                if (k.mark == 't' && size.width() == 30 && zoom == 1 && !printing)
                    continue;
                EXPECT_EQ(text.outside, 0);
                EXPECT_EQ(text.strokesChanged, 0);
            }
        }
    }
}

// A signed value within its limits has no mark; stored with its sign on a
// line of its own, it still reads as one number, whole, in a plain cell and
// in narrow ones that wrap or cut off their text, on screen and on paper:
// the sign on the digits' line, right before them.
TEST_F(CellEventsTest, ASignedValueWithinItsLimitsReadsAsOneNumber) {
    doc->autoFillSigned = true;
    doc->autoFillSignNewLine = true;
    constexpr int C = 3, R = 4, Bare = 5;
    const struct {
        const char *typed, *stored;
    } values[] = {{"-30", "-\r\n30"}, {"-5", "-\r\n5"}, {"20", "+\r\n20"}, {"-0.5", "-\r\n0.5"}};
    const struct {
        int width, height, textStyle;
    } shapes[] = {{48, 24, 0}, {24, 24, 0}, {60, 40, 2}, {26, 40, 2}, {24, 24, 3}};
    for (const auto &shape : shapes) {
        cell->SetColWidth(0, shape.width, C, S);
        cell->SetColWidth(0, shape.width, Bare, S);
        cell->SetRowHeight(0, shape.height, R, S);
        cell->SetCellTextStyle(C, R, S, shape.textStyle);
        for (const auto &v : values) {
            SCOPED_TRACE(testing::Message() << v.typed << " in " << shape.width << "x" << shape.height
                                            << (shape.textStyle == 2 ? " wrapping" : ""));
            cell->S(C, R, S, QString());
            cell->SetCellNote(C, R, S, QStringLiteral("max=[50]\r\nmin=[-50]"));
            ASSERT_TRUE(Type(C, R, QString::fromUtf8(v.typed)));
            EXPECT_EQ(Text(C, R), QString::fromUtf8(v.stored));
            EXPECT_EQ(cell->GetCellImageIndex(C, R, S), -1);
            for (const auto &[zoom, printing] :
                 {std::pair(1.0, false), std::pair(1.5, false), std::pair(300.0 / 96, true)}) {
                SCOPED_TRACE(printing ? "on paper" : zoom == 1 ? "at 100 %" : "at 150 %");
                const QImage drawn = RenderCell(cell, C, R, S, zoom, printing);
                const MarkedText text = ReadMarkedText(RenderCell(cell, Bare, R, S, zoom, printing), drawn);
                ASSERT_FALSE(text.sign.isEmpty());
                ASSERT_FALSE(text.digits.isEmpty());
                EXPECT_GE(text.sign.top(), text.digits.top());
                EXPECT_LE(text.sign.bottom(), text.digits.bottom());
                EXPECT_LT(text.sign.right(), text.digits.left());
                EXPECT_LE(text.digits.left() - text.sign.right(), text.digits.height() / 2 + 2);
                // Whole: the last digit ends inside the cell, not at its edge.
                EXPECT_LT(text.digits.right(), drawn.width() - 1);
            }
        }
    }
    // A text that is no number keeps its lines as written.
    cell->SetCellTextStyle(C, R, S, 0);
    cell->SetRowHeight(0, 40, R, S);
    cell->SetCellNote(C, R, S, QString());
    cell->S(C, R, S, QStringLiteral("-见附图"));
    const QImage oneLine = RenderCell(cell, C, R, S, 1, false);
    cell->S(C, R, S, QStringLiteral("-\r\n见附图"));
    EXPECT_NE(RenderCell(cell, C, R, S, 1, false), oneLine);
}

// Under a mark the signed value, sign first, keeps clear of the mark's
// lines at the zooms a person steps to (100 %, 146 %, 195 %) and on paper,
// also in the small cells of the forms where it cannot stand inside the
// mark: no pixel of the text has a pixel of a line beside it. The text is
// made black to tell it from the red mark.
TEST_F(CellEventsTest, UnderAMarkNoLineTouchesTheValueAtAnyZoom) {
    doc->borderlineColor = doc->failColor = 0x0000FF;
    doc->autoFillSigned = true;
    doc->autoFillSignNewLine = true;
    constexpr int C = 3, R = 4;
    const int black = cell->FindColorIndex(0, 1);
    const struct {
        const char *typed, *limits;
    } values[] = {{"-60", "max=[0]\r\nmin=[-50]"}, {"15", "max=[12]"}, {"-60", "max=[0]\r\nmin=[-60]"}};
    const QSize sizes[] = {{34, 20}, {30, 20}, {40, 18}, {28, 24}, {60, 24}};
    const auto blank = [](QColor c) { return c.red() >= 245 && c.green() >= 245 && c.blue() >= 245; };
    const auto text = [&](QColor c) { return !blank(c) && c.red() < 200 && std::abs(c.red() - c.green()) < 40; };
    const auto line = [](QColor c) { return c.red() - c.green() > 40; };
    for (const QSize &size : sizes)
        for (const auto &v : values) {
            cell->SetColWidth(0, size.width(), C, S);
            cell->SetRowHeight(0, size.height(), R, S);
            cell->S(C, R, S, QString());
            cell->SetCellNote(C, R, S, QString::fromUtf8(v.limits));
            ASSERT_TRUE(Type(C, R, QString::fromUtf8(v.typed)));
            ASSERT_GE(cell->GetCellImageIndex(C, R, S), 0);
            cell->SetCellTextColor(C, R, S, black);
            for (const auto &[zoom, printing] : {std::pair(1.0, false), std::pair(1.1 * 1.1 * 1.1 * 1.1, false),
                                                 std::pair(1.1 * 1.1 * 1.1 * 1.1 * 1.1 * 1.1 * 1.1, false),
                                                 std::pair(300.0 / 96, true)}) {
                SCOPED_TRACE(testing::Message() << v.typed << " under "
                                                << (cell->GetCellImageIndex(C, R, S) == doc->triangleImageIndex
                                                        ? "a triangle"
                                                        : "a circle")
                                                << " in " << size.width() << "x" << size.height() << " at "
                                                << qRound(zoom * 100) << (printing ? " % on paper" : " %"));
                const QImage img = RenderCell(cell, C, R, S, zoom, printing);
                int inked = 0, touching = 0;
                for (int y = 1; y + 1 < img.height(); ++y)
                    for (int x = 1; x + 1 < img.width(); ++x) {
                        if (!text(img.pixelColor(x, y)))
                            continue;
                        ++inked;
                        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                            if (line(img.pixelColor(x + step.x(), y + step.y())))
                                ++touching;
                    }
                EXPECT_GT(inked, 0);
                EXPECT_EQ(touching, 0);
            }
        }
}

TEST_F(CellEventsTest, TypedValuesAreJudgedAndEmptyingClearsTheVerdict) {
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[10]"));
    ASSERT_TRUE(Type(2, 2, QStringLiteral("12")));
    EXPECT_EQ(Note(2, 2, QStringLiteral("qualified")), QStringLiteral("false"));
    EXPECT_FALSE(doc->qualified);

    // Each way of emptying the failed cell makes the worksheet qualified.
    const std::function<void()> empties[] = {
        [&] { ASSERT_TRUE(Type(2, 2, QString())); },
        [&] {
            cell->MoveToCell(2, 2);
            QTest::keyClick(cell, Qt::Key_Delete);
        },
        [&] {
            cell->MoveToCell(2, 2);
            doc->actionCut->trigger();
        },
        [&] {
            cell->MoveToCell(2, 2);
            QApplication::clipboard()->clear();
            doc->actionPaste->trigger();
        },
    };
    int way = 0;
    for (const auto &empty : empties) {
        SCOPED_TRACE(way++);
        cell->S(2, 2, S, QString());
        ASSERT_TRUE(Type(2, 2, QStringLiteral("12")));
        ASSERT_FALSE(doc->qualified);
        empty();
        EXPECT_EQ(Text(2, 2), QString());
        EXPECT_EQ(Note(2, 2, QStringLiteral("qualified")), QString());
        EXPECT_TRUE(doc->qualified);
        EXPECT_EQ(TreeImage(), 2);
    }
}

// Taking a failed entry back, and bringing it back, judges the worksheet
// and its tree node again; so does deleting the sheet that held it.
TEST_F(CellEventsTest, UndoRedoAndDeletingASheetJudgeAgain) {
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[10]"));
    ASSERT_TRUE(Type(2, 2, QStringLiteral("12")));
    ASSERT_FALSE(doc->qualified);
    ASSERT_EQ(TreeImage(), 11);
    doc->UndoEdit();
    EXPECT_EQ(Text(2, 2), QString());
    EXPECT_TRUE(doc->qualified);
    EXPECT_EQ(TreeImage(), 2);
    doc->RedoEdit();
    EXPECT_EQ(Text(2, 2), QStringLiteral("12"));
    EXPECT_FALSE(doc->qualified);
    EXPECT_EQ(TreeImage(), 11);

    answers.expectMessageDialog(QStringLiteral("将要删除本工作表的第%1页，是否继续？").arg(S + 1)).reply(mrYes);
    cell->SetCurSheet(S);
    doc->mnuDeleteSheetClick(nullptr);
    ASSERT_EQ(cell->GetTotalSheets(), S);
    EXPECT_TRUE(doc->qualified);
    EXPECT_EQ(TreeImage(), 2);
    EXPECT_TRUE(doc->modified);
}

// --- Drop-down memory ----------------------------------------------------------------------------------------

TEST_F(CellEventsTest, TypedDropDownTextsJoinTheStoredList) {
    DropDownListFile file;
    file.AddItem(QStringLiteral("人员"), QStringLiteral("张三"));
    cell->SetCellType(2, 2, S, 3);
    cell->SetDroplistCell(2, 2, S, QStringLiteral("王五"), 0xFFFF);
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("DropDownList"), QStringLiteral("人员"));

    // Already stored (letter case aside): no question.
    file.AddItem(QStringLiteral("人员"), QStringLiteral("Abc"));
    ASSERT_TRUE(Type(2, 2, QStringLiteral("ABC")));
    EXPECT_EQ(answers.questions().size(), 0);

    answers.expectMessageDialog(QStringLiteral("是否将\"李四\"保存到列表中，以便下次选择录入该信息？"))
        .caption(Yes)
        .reply(mrYes);
    ASSERT_TRUE(Type(2, 2, QStringLiteral("李四")));
    EXPECT_EQ(file.Items(QStringLiteral("人员")),
              QStringList({QStringLiteral("张三"), QStringLiteral("Abc"), QStringLiteral("李四")}));
    EXPECT_EQ(cell->GetDroplistCellItemString(2, 2, S), QStringLiteral("张三\r\nAbc"));
    EXPECT_EQ(Text(2, 2), QStringLiteral("李四"));

    // No keeps the list.
    answers.expectMessageDialog(QStringLiteral("是否将\"赵六\"保存到列表中，以便下次选择录入该信息？")).reply(mrNo);
    ASSERT_TRUE(Type(2, 2, QStringLiteral("赵六")));
    EXPECT_EQ(file.Items(QStringLiteral("人员")).size(), 3);

    // A text the list file cannot hold is reported; the cell keeps it.
    answers.expectMessageDialog(QStringLiteral("是否将\"a=b\"保存到列表中，以便下次选择录入该信息？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("“a=b”无法加入列表“人员”。")).reply(mrOk);
    ASSERT_TRUE(Type(2, 2, QStringLiteral("a=b")));
    EXPECT_EQ(Text(2, 2), QStringLiteral("a=b"));
    EXPECT_EQ(file.Items(QStringLiteral("人员")).size(), 3);
}

// --- Remarks --------------------------------------------------------------------------------------------------

TEST_F(CellEventsTest, NewRemarksJoinTheLibrary) {
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("name"), QStringLiteral("评语"));
    const auto rows = [&](const QString &remark) {
        TQuery q;
        q.SetDatabaseName(AppFolder() + LibFolderName);
        q.SQL().Add(QStringLiteral("select * from remark.db where remarks=:r"));
        q.ParamByName(QStringLiteral("r"))->SetAsString(remark);
        q.Open();
        QStringList found;
        for (q.First(); !q.Eof(); q.Next())
            found << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(q.FieldByName(QStringLiteral("type"))->AsInteger())
                         .arg(q.FieldByName(QStringLiteral("qualified"))->AsString())
                         .arg(q.FieldByName(QStringLiteral("templatePt"))->AsString())
                         .arg(q.FieldByName(QStringLiteral("col"))->AsString())
                         .arg(q.FieldByName(QStringLiteral("row"))->AsString());
        return found;
    };
    const QString originPt = RecordField(project, worksheet, QStringLiteral("OriginPt")).toString();
    struct Case {
        int option, verdict;
        const char *typed;
        QString row;
    };
    const Case cases[] = {
        {0, 1, " it's fine ", QStringLiteral("1|不合格|||")},
        {1, 2, "本格'评语", QStringLiteral("2|/|%1|2|2").arg(originPt)},
        {2, 0, "不加入", QString()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        const QString typed = QString::fromUtf8(k.typed);
        answers.expectForm(QStringLiteral("TformAddRemarkConfirm"))
            .withForm<TformAddRemarkConfirm>([&](TformAddRemarkConfirm *form) {
                EXPECT_EQ(form->lblPrompt->text(), QStringLiteral("是否将当前评语\"") + typed +
                                                       QStringLiteral("\"加入到评语库中？"));
                EXPECT_EQ(form->ChosenOption(), 0);
                EXPECT_EQ(form->ChosenVerdict(), QStringLiteral("/"));
                form->rg1Items->button(k.option)->setChecked(true);
                form->rg2Items->button(k.verdict)->setChecked(true);
                return 1;
            });
        ASSERT_TRUE(Type(2, 2, typed));
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(rows(typed.trimmed()), k.row.isEmpty() ? QStringList() : QStringList{k.row});
        EXPECT_EQ(Text(2, 2), typed);
        // Known now: the next entry asks nothing.
        if (!k.row.isEmpty()) {
            cell->S(2, 2, S, QString());
            ASSERT_TRUE(Type(2, 2, typed.trimmed()));
            EXPECT_EQ(rows(typed.trimmed()).size(), 1);
        }
    }
    // Cancel adds nothing.
    answers.expectForm(QStringLiteral("TformAddRemarkConfirm")).reply(2);
    ASSERT_TRUE(Type(2, 2, QStringLiteral("取消的")));
    EXPECT_TRUE(rows(QStringLiteral("取消的")).isEmpty());
}

// --- Delete -----------------------------------------------------------------------------------------------------

TEST_F(CellEventsTest, DeleteKeepsTheTemplateInLimitedEditing) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        env.main.fullEdit = full;
        ReadOnly(2, 2);
        cell->S(2, 2, S, QStringLiteral("标签"));
        cell->S(3, 2, S, QStringLiteral("12"));
        cell->SetCellNote(2, 2, S, QStringLiteral("max=[10]\r\nqualified=false"));
        doc->SetDocModified(false);
        cell->MoveToCell(2, 2);
        cell->SetSelectRange(2, 2, 3, 2);
        QTest::keyClick(cell, Qt::Key_Delete);
        EXPECT_EQ(Text(3, 2), QString());
        EXPECT_EQ(Text(2, 2), full ? QString() : QStringLiteral("标签"));
        EXPECT_EQ(Note(2, 2, QStringLiteral("qualified")), full ? QString() : QStringLiteral("false"));
        EXPECT_TRUE(doc->modified);
        EXPECT_TRUE(doc->actionUndo->isEnabled());
    }
}

// --- Check boxes ------------------------------------------------------------------------------------------------

TEST_F(CellEventsTest, ACheckBoxTurnsOnlyOnAClick) {
    cell->SetCellType(2, 2, S, 4);
    cell->S(2, 2, S, QStringLiteral("0"));
    // Arriving by keyboard changes nothing.
    cell->MoveToCell(2, 1);
    QTest::keyClick(cell, Qt::Key_Down);
    ASSERT_EQ(cell->GetCurrentRow(), 2);
    EXPECT_EQ(Note(2, 2, QStringLiteral("Checked")), QString());
    EXPECT_EQ(Text(2, 2), QStringLiteral("0"));
    // A click turns box and note together, both ways.
    Click(2, 2);
    EXPECT_EQ(Text(2, 2), QStringLiteral("1"));
    EXPECT_EQ(Note(2, 2, QStringLiteral("Checked")), QStringLiteral("true"));
    Click(2, 2);
    EXPECT_EQ(Text(2, 2), QStringLiteral("0"));
    EXPECT_EQ(Note(2, 2, QStringLiteral("Checked")), QStringLiteral("false"));

    // A read-only box changes nothing, in either editing mode.
    cell->SetCellType(3, 3, S, 4);
    cell->S(3, 3, S, QStringLiteral("1"));
    ReadOnly(3, 3);
    for (const bool full : {false, true}) {
        env.main.fullEdit = full;
        Click(3, 3);
        Click(3, 4);
        Click(3, 3);
        EXPECT_EQ(Text(3, 3), QStringLiteral("1"));
        EXPECT_EQ(Note(3, 3, QStringLiteral("Checked")), QString());
    }
}

TEST_F(CellEventsTest, GroupsAndSelfSettingBoxes) {
    // B2, B3, B4 form a group; B3 and B4 are checked; C6 is checked but not listed.
    for (int r : {2, 3, 4, 6}) {
        const int c = r == 6 ? 3 : 2;
        cell->SetCellType(c, r, S, 4);
        cell->S(c, r, S, r == 2 ? QStringLiteral("0") : QStringLiteral("1"));
        SetCellNoteValue(cell, S, c, r, QStringLiteral("Checked"), r == 2 ? QStringLiteral("false") : QStringLiteral("TRUE"));
    }
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("radio"), QStringLiteral("B2,B3,B4,C6x"));
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("SelfSet"), QStringLiteral("E5:合格"));
    Click(2, 2);
    EXPECT_EQ(Note(2, 2, QStringLiteral("Checked")), QStringLiteral("true"));
    for (int r : {3, 4}) {
        EXPECT_EQ(Note(2, r, QStringLiteral("Checked")), QStringLiteral("false"));
        EXPECT_EQ(Text(2, r), QStringLiteral("0"));
    }
    EXPECT_EQ(Text(3, 6), QStringLiteral("1"));
    EXPECT_EQ(Text(5, 5), QStringLiteral("合格"));
    // Unchecking leaves the others and the self-set text alone.
    cell->S(5, 5, S, QString());
    Click(2, 2);
    EXPECT_EQ(Note(2, 2, QStringLiteral("Checked")), QStringLiteral("false"));
    EXPECT_EQ(Text(5, 5), QString());
}

TEST_F(CellEventsTest, APreviewChangesNoBox) {
    TformDocument *preview = env.Preview(project, 3, worksheet);
    ASSERT_NE(preview, nullptr);
    TCell *p = preview->docCell;
    const int s = p->GetCurSheet();
    p->SetCellType(2, 2, s, 4);
    p->S(2, 2, s, QStringLiteral("0"));
    int left, top, right, bottom;
    p->GetCellRect(2, 2, left, top, right, bottom);
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, QPoint((left + right) / 2, (top + bottom) / 2));
    EXPECT_EQ(GetCellNoteValue(p, s, 2, 2, QStringLiteral("Checked")), QString());
}

// --- Drop-down cells ----------------------------------------------------------------------------------------------

TEST_F(CellEventsTest, DropDownItemsPutOwnItemsBeforeStoredOnes) {
    DropDownListFile file;
    file.AddItem(QStringLiteral("材料"), QStringLiteral("A"));
    file.AddItem(QStringLiteral("材料"), QStringLiteral("B"));
    struct Case {
        const char *list;
        bool readOnly;
        const char *items;
    };
    const Case cases[] = {
        {"材料", false, "C\r\nA\r\nB"},
        {"无此表", false, "B\r\nC"},
        {"", false, "B\r\nC"},
        {"材料", true, "B\r\nC"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.list);
        cell->SetCellType(2, 2, S, 3);
        cell->SetCellInput(2, 2, S, k.readOnly ? 5 : 1);
        cell->SetDroplistCell(2, 2, S, QStringLiteral("B\nC"), 0xFFFF);
        cell->SetCellNote(2, 2, S, QString());
        if (*k.list)
            SetCellNoteValue(cell, S, 2, 2, QStringLiteral("DropDownList"), QString::fromUtf8(k.list));
        cell->MoveToCell(1, 1);
        cell->MoveToCell(2, 2);
        EXPECT_EQ(cell->GetDroplistCellItemString(2, 2, S), QString::fromUtf8(k.items));
    }
}

TEST_F(CellEventsTest, APickIsJudgedAndMayJoinTheList) {
    DropDownListFile file;
    file.AddItem(QStringLiteral("结论"), QStringLiteral("合格"));
    cell->SetCellType(2, 2, S, 3);
    cell->SetDroplistCell(2, 2, S, QStringLiteral("合格\n不合格"), 0xFFFF);
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("DropDownList"), QStringLiteral("结论"));
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("UnQualifiedWords"), QStringLiteral("不合格"));
    cell->MoveToCell(2, 2);
    doc->SetDocModified(false);
    cell->S(2, 2, S, QStringLiteral("不合格"));
    doc->docCellDropCellSelected(cell, 2, 2);
    EXPECT_FALSE(doc->qualified);
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(answers.questions().size(), 0);

    // A picked text that is not among the items: asked without quotes.
    cell->S(2, 2, S, QStringLiteral("基本合格"));
    answers.expectMessageDialog(QStringLiteral("是否将基本合格保存到列表中，以便下次选择录入该信息？")).reply(mrYes);
    doc->docCellDropCellSelected(cell, 2, 2);
    EXPECT_TRUE(doc->qualified);
    EXPECT_EQ(cell->GetDroplistCellItemString(2, 2, S), QStringLiteral("合格\r\n基本合格"));
}

// --- Date cells -----------------------------------------------------------------------------------------------------

TEST_F(CellEventsTest, DateCellsTakeThePickedDay) {
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("name"), QStringLiteral("日期1"));
    cell->MoveToCell(1, 1);
    EXPECT_FALSE(doc->calPicker->isVisible());
    cell->MoveToCell(2, 2);
    EXPECT_TRUE(doc->calPicker->isVisible());
    TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("SysProperty"), key = QStringLiteral("LastSelectedDate");
    struct Case {
        QDate date;
        const char *text;
    };
    const Case cases[] = {{QDate(2012, 3, 5), "2012年 3月 5日"}, {QDate(2012, 11, 25), "2012年11月25日"}};
    for (const Case &k : cases) {
        doc->calPickerClick(k.date);
        EXPECT_EQ(Text(2, 2), QString::fromUtf8(k.text));
        EXPECT_FALSE(doc->calPicker->isVisible());
        EXPECT_EQ(ini.ReadString(section, key, QString()), k.date.toString(Qt::ISODate));
    }
    // The same date writes nothing, not even the setting.
    ini.WriteString(section, key, QStringLiteral("2000-01-01"));
    doc->calPickerClick(QDate(2012, 11, 25));
    EXPECT_EQ(ini.ReadString(section, key, QString()), QStringLiteral("2000-01-01"));
    // A read-only cell keeps its text; the setting still follows.
    ReadOnly(2, 2);
    doc->calPickerClick(QDate(2013, 1, 2));
    EXPECT_EQ(Text(2, 2), QStringLiteral("2012年11月25日"));
    EXPECT_EQ(ini.ReadString(section, key, QString()), QStringLiteral("2013-01-02"));
}

// A picked date in a narrow cell that wraps breaks, if at all, between its
// year, month and day, on screen and on paper: what is drawn is the date cut
// into lines at those places only (the space before a one-digit month or
// day ends a line there).
TEST_F(CellEventsTest, ANarrowDateCellBreaksOnlyBetweenYearMonthAndDay) {
    constexpr int C = 2, R = 3;
    cell->SetRowHeight(0, 64, R, S);
    const QDate dates[] = {QDate(2026, 12, 14), QDate(2026, 3, 5), QDate(2026, 10, 5), QDate(2026, 3, 14)};
    // Every way to cut the text between its parts: a space that begins a
    // part stays at the end of the line before.
    const auto cuts = [](const QString &date) {
        const qsizetype month = date.indexOf(u'年') + 1, day = date.indexOf(u'月') + 1;
        const auto at = [&](qsizetype i) { return date.at(i) == u' ' ? i + 1 : i; };
        const qsizetype a = at(month), b = at(day);
        return QStringList{date, date.left(a) + u'\n' + date.mid(a), date.left(b) + u'\n' + date.mid(b),
                           date.left(a) + u'\n' + date.mid(a, b - a) + u'\n' + date.mid(b)};
    };
    for (const QDate &date : dates) {
        const QString shown = TformDocument::DateCellText(date);
        for (int width = 50; width <= 120; width += 2) {
            cell->SetColWidth(0, width, C, S);
            for (const bool printing : {false, true}) {
                SCOPED_TRACE(testing::Message() << shown.toStdString() << " in " << width << " px"
                                                << (printing ? " on paper" : " on screen"));
                const double zoom = printing ? 300.0 / 96 : 1.0;
                cell->S(C, R, S, shown);
                cell->SetCellTextStyle(C, R, S, 2);
                const QImage drawn = RenderCell(cell, C, R, S, zoom, printing);
                // The cuts drawn as they stand, without wrapping.
                cell->SetCellTextStyle(C, R, S, 0);
                bool allowed = false;
                for (const QString &cut : cuts(shown)) {
                    cell->S(C, R, S, cut);
                    allowed = allowed || RenderCell(cell, C, R, S, zoom, printing) == drawn;
                }
                EXPECT_TRUE(allowed);
            }
        }
    }
    // The cell keeps the date as picked.
    cell->S(C, R, S, QString());
    SetCellNoteValue(cell, S, C, R, QStringLiteral("name"), QStringLiteral("日期1"));
    cell->MoveToCell(1, 1);
    cell->MoveToCell(C, R);
    doc->calPickerClick(QDate(2026, 12, 14));
    EXPECT_EQ(cell->GetCellString(C, R, S), QStringLiteral("2026年12月14日"));
}

// A person's click (or double click) at a point of a widget, through its
// window as the pointer gives it: the topmost widget there takes it.
static void ClickAt(QWidget *widget, QPoint at, bool twice = false) {
    QWindow *window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint global = widget->mapToGlobal(at);
    QCursor::setPos(global);
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, {}, window->mapFromGlobal(global));
    else
        QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(global));
}

TEST_F(CellEventsTest, ADoubleClickOnADateCellLeavesTheMonthAndTheHighlightedDayIsWritten) {
    const QDate today = QDate::currentDate();
    TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("SysProperty"), key = QStringLiteral("LastSelectedDate");
    ini.WriteString(section, key, today.toString(Qt::ISODate));
    doc->calPicker->setSelectedDate(today);
    constexpr int C = 2, R = 3;
    SetCellNoteValue(cell, S, C, R, QStringLiteral("name"), QStringLiteral("日期1"));
    cell->MoveToCell(1, 1);
    int left, top, right, bottom;
    cell->GetCellRect(C, R, left, top, right, bottom);
    const QPoint middle((left + right) / 2, (top + bottom) / 2);

    // A click selects the cell, a double click edits it: the calendar stays
    // on this month and none of the clicks reaches it.
    ClickAt(cell, middle);
    ASSERT_TRUE(doc->calPicker->isVisible());
    ClickAt(cell, middle, true);
    ASSERT_TRUE(doc->calPicker->isVisible());
    EXPECT_TRUE(cell->isEditing());
    EXPECT_FALSE(doc->calPicker->geometry().contains(doc->mapFromGlobal(QCursor::pos())));
    EXPECT_FALSE(doc->calPicker->geometry().intersects(QRect(cell->mapTo(doc, QPoint(left, top)),
                                                             cell->mapTo(doc, QPoint(right - 1, bottom - 1)))));
    EXPECT_EQ(doc->calPicker->monthShown(), today.month());
    EXPECT_EQ(doc->calPicker->yearShown(), today.year());

    // The calendar shows its six week rows under the weekday names, whole.
    auto *view = doc->calPicker->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel *days = view->model();
    ASSERT_EQ(days->rowCount(), 7);
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < days->rowCount(); ++row)
        for (int col = 0; col < days->columnCount(); ++col) {
            const QModelIndex day = days->index(row, col);
            const QRect at = view->visualRect(day);
            EXPECT_TRUE(shown.contains(at)) << row << "," << col;
            const QString name = days->data(day).toString();
            if (row == 0) {
                EXPECT_LE(view->fontMetrics().horizontalAdvance(name), at.width()) << name.toStdString();
            }
        }

    // The highlighted day is today's, and so is the date written.
    const QModelIndexList highlighted = view->selectionModel()->selectedIndexes();
    ASSERT_EQ(highlighted.size(), 1);
    ClickAt(view->viewport(), view->visualRect(highlighted.front()).center());
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(Text(C, R), TformDocument::DateCellText(today));
    EXPECT_FALSE(doc->calPicker->isVisible());
    EXPECT_EQ(ini.ReadString(section, key, QString()), today.toString(Qt::ISODate));
}

TEST_F(CellEventsTest, TheCalendarOpensBesideTheCellInsideTheSheet) {
    // Wide first columns and tall first rows put a cell at the panel's edges.
    const QRect panel = doc->pnlDoc->geometry();
    const QSize size = doc->calPicker->size();
    QCursor::setPos(-5000, -5000);
    struct Case {
        const char *where;
        int width, height; // of the first column and the first row
        bool below;        // else above the cell
    } cases[] = {
        {"top left", 60, 20, true},
        {"near the right edge", panel.width() - 100, 20, true},
        {"near the bottom", 60, panel.height() - 60, false},
    };
    constexpr int C = 2, R = 2;
    SetCellNoteValue(cell, S, C, R, QStringLiteral("name"), QStringLiteral("日期2"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.where);
        cell->SetColWidth(1, k.width, 1, S);
        cell->SetRowHeight(1, k.height, 1, S);
        cell->MoveToCell(1, 1);
        cell->MoveToCell(C, R);
        ASSERT_TRUE(doc->calPicker->isVisible());
        int left, top, right, bottom;
        cell->GetCellRect(C, R, left, top, right, bottom);
        const QPoint topLeft = cell->mapTo(doc, QPoint(left, top));
        const QPoint bottomRight = cell->mapTo(doc, QPoint(right, bottom));
        const QRect at = doc->calPicker->geometry();
        EXPECT_EQ(at.size(), size);
        EXPECT_TRUE(panel.contains(at));
        if (k.below)
            EXPECT_EQ(at.top(), bottomRight.y());
        else
            EXPECT_EQ(at.bottom() + 1, topLeft.y());
        // At the cell's left edge unless the panel ends first.
        EXPECT_EQ(at.left(), std::min(topLeft.x(), panel.right() + 1 - size.width()));
    }
}

// --- Actions and tool bars following the cell ------------------------------------------------------------------------

TEST_F(CellEventsTest, LockActionsAndTheFormatBarFollowTheCell) {
    SetCellNoteValue(cell, S, 2, 2, QStringLiteral("Locked"), QStringLiteral("true"));
    cell->MoveToCell(2, 2);
    EXPECT_FALSE(doc->actionCellLock->isEnabled());
    EXPECT_TRUE(doc->actionCellUnlock->isEnabled());
    EXPECT_EQ(doc->mnuLockCell->text(), doc->actionCellUnlock->text());
    cell->MoveToCell(3, 3);
    EXPECT_TRUE(doc->actionCellLock->isEnabled());
    EXPECT_FALSE(doc->actionCellUnlock->isEnabled());
    EXPECT_EQ(doc->mnuLockCell->text(), doc->actionCellLock->text());
    EXPECT_EQ(env.main.cellFormat.fontName, QStringLiteral("宋体"));
    EXPECT_EQ(env.main.cellFormat.fontSize, 10);
    EXPECT_FALSE(env.main.cellFormat.wrap);

    // A read-only cell: the editing tools go, copying stays.
    ReadOnly(4, 4);
    cell->MoveToCell(4, 4);
    EXPECT_FALSE(env.main.cellEditToolBars);
    EXPECT_FALSE(doc->actionCut->isEnabled());
    EXPECT_TRUE(doc->actionCopyText->isEnabled());
}

TEST_F(CellEventsTest, TheBindingMenuChecksTheStoredName) {
    project->properties.append(QStringLiteral("9=x"));
    project->properties.append(QStringLiteral("甲&乙=y"));
    doc->BuildCellVariantMenu();
    for (const char *name : {"9", "甲&乙"}) {
        SCOPED_TRACE(name);
        SetCellNoteValue(cell, S, 2, 2, QStringLiteral("Type"), QString::fromUtf8(name));
        cell->MoveToCell(1, 1);
        cell->MoveToCell(2, 2);
        int checked = 0;
        for (QAction *item : doc->mnuSetCellVariant->actions())
            if (item->isChecked()) {
                ++checked;
                EXPECT_EQ(item->data().toString(), QString::fromUtf8(name));
            }
        EXPECT_EQ(checked, 1);
    }
}

// --- Typed numbers -------------------------------------------------------------------------------------------

TEST(ReadEntryNumberTest, PlainAndSignedFormsAreNumbersAndNothingElse) {
    struct Case {
        const char *text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"120", true, 120},       {"1.50", true, 1.5},     {"-3", true, -3},       {"+\r\n5", true, 5},
        {"-\r\n5.5", true, -5.5}, {"+5", true, 5},         {".5", true, 0.5},      {"1e3", true, 1000},
        {"'120", false, 0},       {"12a", false, 0},       {" 12", false, 0},      {"12 ", false, 0},
        {"+\r\n-5", false, 0},    {"+\r\n", false, 0},     {"\r\n5", false, 0},    {"5\r\n", false, 0},
        {"１２", false, 0},       {"1,5", false, 0},       {"inf", false, 0},      {"", false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        double value = 0;
        EXPECT_EQ(ReadEntryNumber(QString::fromUtf8(k.text), value), k.number);
        if (k.number) {
            EXPECT_DOUBLE_EQ(value, k.value);
        }
    }
}

TEST_F(CellEventsTest, EntriesThatReadAsNumbersBecomeNumbersShowingWhatWasLeft) {
    struct Case {
        const char *typed;
        bool signed_, newLine;
        const char *shown;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"120", false, false, "120", true, 120},
        {"1.50", false, false, "1.50", true, 1.5},
        {"-3", false, false, "-3", true, -3},
        {"5", true, true, "+\r\n5", true, 5},
        {"-5", false, true, "-\r\n5", true, -5},
        {"+\r\n5", false, false, "+\r\n5", true, 5},
        {"'120", false, false, "'120", false, 0},
        {"12a", false, false, "12a", false, 0},
        {" 12", false, false, " 12", false, 0},
    };
    int r = 2;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        doc->autoFillSigned = k.signed_;
        doc->autoFillSignNewLine = k.newLine;
        cell->SetCellNote(2, r, S, QStringLiteral("max=[1000]")); // judged: the sign settings count
        ASSERT_TRUE(Type(2, r, QString::fromUtf8(k.typed)));
        EXPECT_EQ(cell->GetCellString(2, r, S), QString::fromUtf8(k.shown));
        EXPECT_EQ(cell->IsNumberCell(2, r, S), k.number ? 1 : 0);
        if (k.number) {
            EXPECT_DOUBLE_EQ(cell->GetCellNumber(2, r, S), k.value);
        }
        ++r;
    }
    // A formula over the column adds the numbers only.
    cell->S(3, 2, S, QStringLiteral("=B2+B3+B4+B5+B6+B7"));
    EXPECT_EQ(cell->GetCellString(3, 2, S), QStringLiteral("123.5"));
    // A program's write of the same text stays text.
    cell->S(4, 2, S, QStringLiteral("120"));
    EXPECT_EQ(cell->IsNumberCell(4, 2, S), 0);
}

TEST_F(CellEventsTest, UndoSaveAndExcelKeepNumberAndText) {
    cell->S(2, 2, S, QStringLiteral("旧值"));
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[100]"));
    doc->autoFillSigned = true;
    doc->autoFillSignNewLine = true;
    ASSERT_TRUE(Type(2, 2, QStringLiteral("5")));
    ASSERT_EQ(cell->IsNumberCell(2, 2, S), 1);
    doc->actionUndo->trigger();
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("旧值"));
    EXPECT_EQ(cell->IsNumberCell(2, 2, S), 0);
    doc->actionRedo->trigger();
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("+\r\n5"));
    EXPECT_EQ(cell->GetCellNumber(2, 2, S), 5);
    doc->autoFillSigned = false;
    doc->autoFillSignNewLine = false;
    ASSERT_TRUE(Type(2, 3, QStringLiteral("1.50")));

    doc->docSaveAction->trigger();
    ASSERT_FALSE(doc->modified);
    const std::unique_ptr<TCell> saved = ReadWorkbook(coretest::WorksheetFile(project, worksheet), GetDocumentPassword());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetCellString(2, 2, S), QStringLiteral("+\r\n5"));
    EXPECT_EQ(saved->GetCellNumber(2, 2, S), 5);
    EXPECT_EQ(saved->GetCellString(2, 3, S), QStringLiteral("1.50"));
    EXPECT_EQ(saved->GetCellNumber(2, 3, S), 1.5);

    const QString excel = env.temp.filePath(QStringLiteral("numbers.xlsx"));
    ASSERT_EQ(cell->ExportExcelFile(excel), 1);
    QFile f(excel);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto parts = ZipEntries(f.readAll());
    const QString xml = QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(S + 1)));
    for (const auto &[ref, value] : {std::pair{"B2", "5"}, std::pair{"B3", "1.5"}}) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("<c r=\"%1\"([^>]*)><v>([^<]*)</v>").arg(QLatin1String(ref))).match(xml);
        ASSERT_TRUE(m.hasMatch()) << ref;
        EXPECT_FALSE(m.captured(1).contains(QLatin1String("t=\""))) << ref; // a number, not a string
        EXPECT_EQ(m.captured(2), QLatin1String(value));
    }
}

} // namespace
