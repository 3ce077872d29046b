// The program's font choice draws every character the shipped library and
// construction records use, in cells (screen and print share the renderer),
// judged by the ink each character leaves, never by what a font claims to
// hold.

#include "CellRenderer.h"
#include "ProgramFont.h"
#include "SheetLayout.h"
#include "TCell.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <set>

namespace {

// The symbols of construction records.
const QString RecordSymbols = QStringLiteral("℃㎡㎜㎝㎏㎞㎥Φφ°±≤≥①②③④⑤⑥⑦⑧⑨⑩‰×÷√△○□≈ⅠⅡⅢⅣⅤ～");

// Every character but blanks of the library's sources and the record symbols.
QString CharactersToDraw() {
    std::set<char32_t> seen;
    QString all = RecordSymbols;
    QDirIterator files(QStringLiteral(PALVEN_SOURCE_DIR "/lib/data"), {QStringLiteral("*.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    QString chars;
    for (const QChar c : std::as_const(all))
        if (!c.isSpace() && !c.isSurrogate() && seen.insert(c.unicode()).second)
            chars += c;
    return chars;
}

int inkPixels(const QImage &img, const QRect &area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 160 ? 1 : 0;
    return n;
}

} // namespace

// Each character alone in a cell of the default font ("宋体", not on a
// Debian machine) leaves ink where the renderer puts it.
TEST(SymbolFont, EveryLibraryAndRecordCharacterDrawsInACell) {
    const QString chars = CharactersToDraw();
    ASSERT_GT(chars.size(), 800);
    ASSERT_TRUE(chars.contains(u'℃'));
    QString blank;
    constexpr int Cols = 10, Rows = 30;
    for (qsizetype first = 0; first < chars.size(); first += Cols * Rows) {
        TCell t;
        const Sheet &sh = *t.workbook().sheet(0);
        ASSERT_GE(sh.cols(), Cols + 1);
        ASSERT_GE(sh.rows(), Rows + 1);
        const QString part = chars.mid(first, Cols * Rows);
        for (int i = 0; i < part.size(); ++i)
            t.S(1 + i % Cols, 1 + i / Cols, 0, QString(part[i]));
        const SheetLayout layout(sh, false, false);
        QImage img(layout.totalWidth() + 2, layout.totalHeight() + 2, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            RenderOptions o;
            o.gridLines = false;
            CellRenderer::paint(p, t.workbook(), 0, layout, CellRange(1, 1, Cols, Rows), o);
        }
        for (int i = 0; i < part.size(); ++i)
            if (inkPixels(img, layout.cellRect(1 + i % Cols, 1 + i / Cols).adjusted(1, 1, -1, -1)) == 0)
                blank += part[i];
    }
    EXPECT_TRUE(blank.isEmpty()) << "drawn blank in " << ProgramFont::Family().toStdString() << ": "
                                 << blank.toStdString();
}

// A family that claims ℃ but draws it blank (WenQuanYi Micro Hei) is found
// out by its ink, is never the program's choice and never stands before
// the choice; a family that draws what it claims keeps its place.
TEST(SymbolFont, AFamilyClaimingAGlyphItDrawsBlankIsNotTrusted) {
    const QString chosen = ProgramFont::Family();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_TRUE(ProgramFont::BlankCharacters(chosen, ProgramFont::ProbeCharacters()).isEmpty());
    EXPECT_TRUE(ProgramFont::MissingCharacters(chosen, ProgramFont::ProbeCharacters()).isEmpty());
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    if (QFontDatabase::families().contains(dejaVu))
        EXPECT_EQ(ProgramFont::Families(dejaVu), QStringList({dejaVu, chosen}));
    const QString microHei = QStringLiteral("WenQuanYi Micro Hei");
    if (!QFontDatabase::families().contains(microHei))
        GTEST_SKIP() << "WenQuanYi Micro Hei is not installed";
    EXPECT_EQ(ProgramFont::BlankCharacters(microHei, QStringLiteral("气温12～18℃")), QStringLiteral("℃"));
    EXPECT_NE(chosen, microHei);
    EXPECT_EQ(ProgramFont::Families(microHei), QStringList{chosen});
}
