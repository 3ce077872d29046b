// Number cells that show a text of their own: what the program reads, what
// formulas, clearing, painting and the Excel copy see, every way a cell is
// copied, the ".cll" file versions, and a person's entry under the host's rule.
#include "CellFixture.h"
#include "CellRenderer.h"
#include "CllCodec.h"
#include "SheetLayout.h"
#include "TestHome.h"
#include "WidgetFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <zlib.h>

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

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// An unencrypted workbook file of the given format version around payload.
QByteArray plainFile(const QByteArray &payload, quint16 version) {
    uLongf len = compressBound(uLong(payload.size()));
    QByteArray stream(qsizetype(len), '\0');
    compress2(reinterpret_cast<Bytef *>(stream.data()), &len, reinterpret_cast<const Bytef *>(payload.constData()),
              uLong(payload.size()), 6);
    stream.resize(qsizetype(len));
    QByteArray out("PALVCLL\x1A", 8);
    auto le = [&out](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    le(version, 2);
    le(0, 2);
    le(quint32(payload.size()), 4);
    le(quint32(crc32(0, reinterpret_cast<const Bytef *>(payload.constData()), uInt(payload.size()))), 4);
    return out + stream;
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

TEST(NumberCell, FilesAreVersionTwoAndVersionOneReadsAsBefore) {
    TestHome home;
    const QString file = home.file(QStringLiteral("v.cll"));

    // What this build writes is version 2, with a password too.
    for (const QString &password : {QString(), QStringLiteral("密码")}) {
        TCell t;
        t.SetCellNumberText(2, 2, 0, -3, QStringLiteral("-\r\n3"));
        t.SetFilePassword(password);
        ASSERT_GT(t.SaveFile(file, 0), 0);
        const QByteArray bytes = readFile(file);
        ASSERT_GE(bytes.size(), 12);
        EXPECT_EQ(quint8(bytes[8]) | (quint8(bytes[9]) << 8), 2);
        TCell back;
        ASSERT_EQ(back.OpenFile(file, password), CllCodec::Ok);
        EXPECT_EQ(back.GetCellString(2, 2, 0), QStringLiteral("-\r\n3"));
        EXPECT_EQ(back.GetCellNumber(2, 2, 0), -3);
    }

    // A version-1 workbook (plain numbers, texts, formulas) reads as it always did.
    TCell old;
    CellFixture::fillAllFeatures(old, home.path());
    const QByteArray oldPayload = CllCodec::encodePayload(old.workbook());
    writeFile(file, plainFile(oldPayload, 1));
    TCell v1;
    ASSERT_EQ(v1.OpenFile(file, QString()), CllCodec::Ok);
    EXPECT_EQ(CellFixture::modelBytes(v1), oldPayload);
    EXPECT_EQ(v1.GetCellString(2, 3, 0), QStringLiteral("3.25"));

    // The shown-text flag means nothing in version 1, and in version 2 only
    // with a number and a text; a newer version is refused by name.
    TCell shown;
    shown.SetCellNumberText(1, 1, 0, 7, QStringLiteral("7.0"));
    const QByteArray payload = CllCodec::encodePayload(shown.workbook());
    Workbook out;
    EXPECT_EQ(CllCodec::decodePayload(payload, out, 1), CllCodec::Damaged);
    ASSERT_EQ(CllCodec::decodePayload(payload, out, 2), CllCodec::Ok);
    EXPECT_EQ(out.displayText(0, 1, 1), QStringLiteral("7.0"));
    TCell emptyText;
    emptyText.D(1, 1, 0, 7);
    const QByteArray plain = CllCodec::encodePayload(emptyText.workbook());
    // The same cell with the flag set and an empty text after the number.
    const QByteArray eight = QByteArray::fromHex("0000000000001c40"); // 7.0, little-endian
    const qsizetype at = plain.lastIndexOf(eight);
    ASSERT_GT(at, 0);
    ASSERT_EQ(plain.at(at - 1), char(2)); // the cell mask: a number
    QByteArray forged = plain.left(at - 1) + QByteArray::fromHex("8208") + eight + QByteArray(1, '\0') + plain.mid(at + 8);
    EXPECT_EQ(CllCodec::decodePayload(forged, out, 2), CllCodec::Damaged);
    writeFile(file, plainFile(payload, 3));
    TCell newer;
    const int rc = newer.OpenFile(file, QString());
    EXPECT_EQ(rc, CllCodec::NewerVersion);
    EXPECT_EQ(CllCodec::resultText(rc), QStringLiteral("文件格式版本过新"));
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
