// Number cells that show a text of their own: what the program reads, what
// formulas, clearing, painting and the Excel copy see, every way a cell is
// copied, and a person's entry under the host's rule.
#include "CellFixture.h"
#include "CellRenderer.h"
#include "CllCodec.h"
#include "SheetLayout.h"
#include "TestHome.h"
#include "WidgetFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QString Signed = QStringLiteral("+\r\n5");

// Whether (c, r, s) is the number 5 showing "+\r\n5".
::testing::AssertionResult isSignedFive(const TCell &t, int c, int r, int s) {
    if (t.IsNumberCell(c, r, s) != 1)
        return ::testing::AssertionFailure() << "not a number: '" << t.GetCellString(c, r, s).toStdString() << "'";
    if (t.GetCellNumber(c, r, s) != 5 || t.GetCellString(c, r, s) != Signed)
        return ::testing::AssertionFailure()
               << t.GetCellNumber(c, r, s) << " shown as '" << t.GetCellString(c, r, s).toStdString() << "'";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(NumberCell, ShowsItsTextWhileFormulasClearingAndPaintingSeeTheNumber) {
    TCell t;
    t.SetCellNumberText(1, 1, 0, 5, Signed);
    t.SetCellNumberText(1, 2, 0, 1.5, QStringLiteral("1.50"));
    t.S(1, 3, 0, QStringLiteral("=A1*2+A2"));
    t.S(1, 4, 0, QStringLiteral("5")); // a program's text stays text
    t.S(1, 5, 0, QStringLiteral("=SUM(A1:A4)"));
    EXPECT_TRUE(isSignedFive(t, 1, 1, 0));
    EXPECT_EQ(t.GetCellString(1, 2, 0), QStringLiteral("1.50"));
    EXPECT_EQ(t.GetCellString(1, 3, 0), QStringLiteral("11.5"));
    EXPECT_EQ(t.IsNumberCell(1, 4, 0), 0);
    EXPECT_EQ(t.GetCellString(1, 5, 0), QStringLiteral("23"));
    // D keeps writing a plain number in general format.
    t.D(2, 1, 0, 2.50);
    EXPECT_EQ(t.GetCellString(2, 1, 0), QStringLiteral("2.5"));

    // NumCellColor paints the number's text, not the text cell's.
    t.SetCellFontSize(1, 1, 0, 20);
    t.SetCellFontSize(1, 4, 0, 20);
    t.SetRowHeight(1, 60, 1, 0);
    t.SetRowHeight(1, 60, 4, 0);
    const Sheet &sh = *t.workbook().sheet(0);
    const SheetLayout layout(sh, false, false);
    QImage img(layout.totalWidth() + 2, layout.totalHeight() + 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    RenderOptions o;
    o.numColor = 0x0000FF; // red
    {
        QPainter p(&img);
        CellRenderer::paint(p, t.workbook(), 0, layout, CellRange(1, 1, 2, 5), o);
    }
    auto reddish = [&](int c, int r) {
        int n = 0;
        const QRect rc = layout.cellRect(c, r);
        for (int y = rc.top() + 1; y < rc.bottom(); ++y)
            for (int x = rc.left() + 1; x < rc.right(); ++x) {
                const QColor px(img.pixel(x, y));
                n += px.red() > 150 && px.green() < 100 && px.blue() < 100 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(reddish(1, 1), 10);
    EXPECT_EQ(reddish(1, 4), 0);

    // Clearing numbers takes the number cells and leaves texts and formulas.
    t.ClearArea(1, 1, 1, 5, TCell::ClearNumbers);
    EXPECT_EQ(t.GetCellString(1, 1, 0), QString());
    EXPECT_EQ(t.GetCellString(1, 2, 0), QString());
    EXPECT_EQ(t.GetCellString(1, 4, 0), QStringLiteral("5"));
    EXPECT_EQ(t.GetFormula(1, 5, 0), QStringLiteral("=SUM(A1:A4)"));
}

TEST(NumberCell, EveryCopyKeepsNumberAndText) {
    TestHome home;
    TCell t;
    t.EnableUndo(1);
    t.S(1, 1, 0, QStringLiteral("was"));
    QCoreApplication::processEvents();
    t.SetCellNumberText(1, 1, 0, 5, Signed);
    QCoreApplication::processEvents();

    // Undo brings the old text back; redo the number with its text.
    t.Undo();
    EXPECT_EQ(t.GetCellString(1, 1, 0), QStringLiteral("was"));
    EXPECT_EQ(t.IsNumberCell(1, 1, 0), 0);
    t.Redo();
    EXPECT_TRUE(isSignedFive(t, 1, 1, 0));

    // Formatted and value paste.
    t.CopyRange(1, 1, 1, 1);
    t.Paste(2, 2, 0, 1, 0);
    t.Paste(3, 3, 1, 0, 0);
    EXPECT_TRUE(isSignedFive(t, 2, 2, 0));
    EXPECT_TRUE(isSignedFive(t, 3, 3, 0));

    // Sheet copy, saving and reading back, appending from the file.
    t.InsertSheet(1, 1);
    t.CopySheet(1, 0);
    EXPECT_TRUE(isSignedFive(t, 1, 1, 1));
    const QString file = home.file(QStringLiteral("numbers.cll"));
    ASSERT_GT(t.SaveFile(file, 0), 0);
    TCell back;
    ASSERT_EQ(back.OpenFile(file, QString()), CllCodec::Ok);
    EXPECT_TRUE(isSignedFive(back, 1, 1, 0));
    EXPECT_TRUE(isSignedFive(back, 3, 3, 1));
    TCell other;
    ASSERT_EQ(other.AppendSheetFromFile(file, 1, 1), 1);
    EXPECT_TRUE(isSignedFive(other, 2, 2, other.GetTotalSheets() - 1));
}

TEST(NumberCell, PersonsEntryFollowsTheHostsRuleAndUndoes) {
    using namespace WidgetFixture;
    auto t = shownCell();
    t->EnableUndo(1);
    t->SetCurCellMoveDir(2);
    EventLog log(*t);
    // Entries the host rewrites reach the rule as it left them.
    log.rewrite = [](const QString &text) {
        return text == QLatin1String("+5") ? Signed : text == QLatin1String("keep") ? QStringLiteral("7") : text;
    };
    t->SetEntryNumberRule([](const QString &text, double &value) {
        QString plain = text;
        plain.remove(QStringLiteral("\r\n"));
        bool ok = false;
        value = plain.toDouble(&ok);
        return ok && !text.startsWith(u' ');
    });
    t->S(1, 1, 0, QStringLiteral("old"));
    QCoreApplication::processEvents();
    t->MoveToCell(1, 1);
    for (const char *entry : {"120", "+5", "12a", " 12"}) {
        type(*t, QString::fromLatin1(entry));
        key(*t, Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(t->IsNumberCell(1, 1, 0), 1);
    EXPECT_EQ(t->GetCellNumber(1, 1, 0), 120);
    EXPECT_TRUE(isSignedFive(*t, 1, 2, 0));
    EXPECT_EQ(t->IsNumberCell(1, 3, 0), 0);
    EXPECT_EQ(t->GetCellString(1, 3, 0), QStringLiteral("12a"));
    EXPECT_EQ(t->IsNumberCell(1, 4, 0), 0);
    EXPECT_EQ(t->GetCellString(1, 4, 0), QStringLiteral(" 12"));
    EXPECT_EQ(log.only({QStringLiteral("Change")}).size(), 4);

    // Typing over a number with a text makes it text again; undo brings the number back.
    t->MoveToCell(1, 1);
    type(*t, QStringLiteral("abc"));
    key(*t, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(t->IsNumberCell(1, 1, 0), 0);
    t->Undo();
    EXPECT_EQ(t->GetCellNumber(1, 1, 0), 120);
    EXPECT_EQ(t->GetCellString(1, 1, 0), QStringLiteral("120"));
    t->Undo();
    t->Undo();
    t->Undo();
    t->Undo();
    EXPECT_EQ(t->GetCellString(1, 1, 0), QStringLiteral("old"));

    // A host that gives the cell's own text back (a protected cell) changes
    // nothing, not even a text that reads as a number.
    t->S(2, 1, 0, QStringLiteral("7"));
    t->MoveToCell(2, 1);
    log.clear();
    type(*t, QStringLiteral("keep"));
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->IsNumberCell(2, 1, 0), 0);
    EXPECT_EQ(log.only({QStringLiteral("Change")}).size(), 0);
}
