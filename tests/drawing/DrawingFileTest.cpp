/*
 * Tests the drawing file format. It covers writing every shape kind against golden files, the byte
 * layout of header and records, and round trips through SaveToFile and LoadFromFile. It also
 * covers normalisation and validation on read, and grouping. Fixtures build one drawing per shape
 * tag plus one with all of them, and written turns a build function into DrawingFile::Write bytes.
 * Other tests patch bytes at fixed offsets and feed them to DrawingFile::Read or LoadFromFile.
 * They check that damaged input is refused whole and leaves the drawing as it was.
 */
#include "DrawingFile.h"
#include "DrawingTestSupport.h"
#include "FileSizeLimit.h"
#include "Gb18030.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLSemiEllipse.h"
#include "OGLTexture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

QString dataPath(const QString &name) {
    // PALVEN_SOURCE_DIR is a compile-time path, so goldens are read from and written to the source
    // tree, not the build folder.
    return QStringLiteral(PALVEN_SOURCE_DIR "/tests/drawing/data/") + name;
}

// Reads a little-endian 32-bit integer at a byte offset, with no bounds check; offsets must lie
// inside the array.
qint32 i32At(const QByteArray &b, int at) {
    return qFromLittleEndian<qint32>(b.constData() + at);
}

// Copies the float's in-memory bytes, the same way EmptyAndOneLineLayout reads widths back.
void putF32(QByteArray &b, int at, float v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Fractional bounds: the header keeps them both as doubles and as integers, 12.5 becoming 12,
// -3.25 becoming -3 and 400.75 becoming 400.
void setBounds(Drawing &d) {
    d.SetBaseBounds({12.5, -3.25, 400.75, 300});
}

// One drawing per tag, with canonical values, and one of everything.
struct Fixture {
    const char *file;
    void (*build)(Drawing &);
};

void buildEmpty(Drawing &d) {
    setBounds(d);
    d.cropped = true;
}

void buildLine(Drawing &d) {
    setBounds(d);
    d.CreateLine({10, 20}, {300, -40}, 0x0000FF, 2.5f);
}

void buildRectangle(Drawing &d) {
    setBounds(d);
    // Drawn from bottom-right to top-left, so the file shows the normalised corners (20,30) and
    // (200,150).
    d.CreateRectangle({200, 150}, {20, 30}, 1, 0x123456, 0xABCDEF, 3.0f);
}

void buildEllipse(Drawing &d) {
    setBounds(d);
    // Also drawn reversed, with a pen colour whose high bit is set.
    d.CreateEllipse({200, 150}, {101, 30}, 0, 0x80000008, 0x00FF00, 1.5f);
}

void buildSemiEllipse(Drawing &d) {
    setBounds(d);
    d.CreateSemiEllipse({0, 0}, {100, 50}, 2, 0xFF, 0xFF00, 4.0f);
}

void buildText(Drawing &d) {
    setBounds(d);
    ShapeFont font;
    font.charset = 134;
    font.color = 0x3366FF;
    font.height = -16;
    font.name = QStringLiteral("宋体");
    font.size = 12;
    font.style = ShapeFont::Bold | ShapeFont::Underline;
    d.CommitText(QStringLiteral("施工资料 A1"), {33, 44}, font);
}

// Five shapes: text, line, rectangle, ellipse, half ellipse. BringToTop on index 1, the line, pins
// it, so it is written last and pinnedCount is 1.
void buildAll(Drawing &d) {
    buildText(d);
    buildLine(d);
    buildRectangle(d);
    buildEllipse(d);
    buildSemiEllipse(d);
    d.currentIndex = 1;
    d.BringToTop();
    d.cropped = true;
}

const Fixture fixtures[] = {
    {"empty.kdg", buildEmpty},         {"line.kdg", buildLine}, {"rectangle.kdg", buildRectangle},
    {"ellipse.kdg", buildEllipse},     {"semiellipse.kdg", buildSemiEllipse},
    {"text.kdg", buildText},           {"all.kdg", buildAll},
};

QByteArray written(void (*build)(Drawing &)) {
    auto d = testDrawing();
    build(*d);
    return DrawingFile::Write(*d);
}

// With the variable set, each golden is rewritten before the comparison and the test then passes.
// Otherwise any change in the written bytes fails here.
TEST(DrawingFileTest, GoldenFiles) {
    const bool regenerate = qEnvironmentVariableIsSet("PALVEN_WRITE_DRAWING_GOLDENS");
    for (const Fixture &f : fixtures) {
        const QByteArray bytes = written(f.build);
        if (regenerate)
            writeFile(dataPath(QString::fromLatin1(f.file)), bytes);
        EXPECT_EQ(bytes, readFile(dataPath(QString::fromLatin1(f.file)))) << f.file;
    }
}

TEST(DrawingFileTest, EmptyAndOneLineLayout) {
    const QByteArray empty = readFile(dataPath(QStringLiteral("empty.kdg")));
    // 58 is the 54-byte header plus the 4-byte pinned count, with no records. Byte 0 is 0, and the
    // integer bounds sit at 1, 5, 9 and 13.
    ASSERT_EQ(empty.size(), 58);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(i32At(empty, 1), 12);
    EXPECT_EQ(i32At(empty, 5), -3);
    EXPECT_EQ(i32At(empty, 9), 400);
    EXPECT_EQ(i32At(empty, 13), 300);
    // The base bounds follow as four doubles from offset 17: left, top, width, height.
    double left;
    std::memcpy(&left, empty.constData() + 17, 8);
    EXPECT_EQ(left, 12.5);
    // Byte 49 is the cropped flag, 50 the record count and 54 the pinned count.
    EXPECT_EQ(empty[49], 1);
    EXPECT_EQ(i32At(empty, 50), 0);
    EXPECT_EQ(i32At(empty, 54), 0);

    const QByteArray line = readFile(dataPath(QStringLiteral("line.kdg")));
    // 159 is 58 plus one tag byte plus a 100-byte line image starting at 55.
    ASSERT_EQ(line.size(), 159);
    EXPECT_EQ(i32At(line, 50), 1);
    // Tag 2 is a line. Its endpoints are at image offsets 20 to 35, colour at 36 and width at 40.
    EXPECT_EQ(line[54], 2);
    EXPECT_EQ(i32At(line, 75), 10);
    EXPECT_EQ(i32At(line, 79), 20);
    EXPECT_EQ(i32At(line, 83), 300);
    EXPECT_EQ(i32At(line, 87), -40);
    EXPECT_EQ(i32At(line, 91), 0x0000FF);
    float width;
    std::memcpy(&width, line.constData() + 95, 4);
    EXPECT_EQ(width, 2.5f);
    EXPECT_EQ(i32At(line, 55 + 12), -1);  // groupId
    // The pinned count, 0, sits in the last four bytes, 159 - 4 = 155.
    EXPECT_EQ(i32At(line, 155), 0);
}

TEST(DrawingFileTest, RecordSizesAndNormalisedRectangle) {
    const QByteArray all = readFile(dataPath(QStringLiteral("all.kdg")));
    // Header and pinned count plus each record's tag byte and image: 1071 bytes for the five
    // shapes.
    ASSERT_EQ(all.size(), 58 + 385 + 101 + 157 + 217 + 153);
    const QByteArray rect = readFile(dataPath(QStringLiteral("rectangle.kdg")));
    EXPECT_EQ(rect[54], 3);
    EXPECT_EQ(i32At(rect, 55 + 20), 20);
    EXPECT_EQ(i32At(rect, 55 + 24), 30);
    EXPECT_EQ(i32At(rect, 55 + 28), 200);
    // Handles start at image offset 52 with 8 bytes each. Handle 3 is (200,90), with 90 =
    // (30+150)/2.
    EXPECT_EQ(i32At(rect, 55 + 52 + 8 * 3), 200);  // right middle handle
    EXPECT_EQ(i32At(rect, 55 + 52 + 8 * 3 + 4), 90);
    const QByteArray text = readFile(dataPath(QStringLiteral("text.kdg")));
    // Tag 1 is text: font height at image offset 280, name at 284, size at 336 and x position at
    // 344.
    EXPECT_EQ(text[54], 1);
    EXPECT_EQ(i32At(text, 55 + 280), -16);
    EXPECT_EQ(i32At(text, 55 + 336), 12);
    EXPECT_EQ(i32At(text, 55 + 344), 33);
    EXPECT_EQ(QByteArray(text.constData() + 55 + 284), QByteArray("\xCB\xCE\xCC\xE5"));
}

// modified is set first to show that loading clears it. The pinned line comes back last, and
// writing both drawings gives the same bytes.
TEST(DrawingFileTest, RoundTripOfEveryTakenField) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.kdg"));
    auto d = testDrawing();
    buildAll(*d);
    ASSERT_TRUE(d->SaveToFile(path));
    auto back = testDrawing();
    back->modified = true;  // loading clears the mark
    QString error;
    ASSERT_TRUE(back->LoadFromFile(path, &error)) << error.toStdString();
    ASSERT_EQ(back->shapeCount(), 5);
    EXPECT_EQ(back->pinnedCount, 1);
    EXPECT_TRUE(back->cropped);
    EXPECT_EQ(back->baseBounds, d->baseBounds);
    EXPECT_EQ(back->surfaceLeft, 12);
    EXPECT_EQ(back->surfaceHeight, 300);
    auto *t = back->lastText;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetText(), QStringLiteral("施工资料 A1"));
    EXPECT_EQ(t->GetFontName(), QStringLiteral("宋体"));
    EXPECT_EQ(t->GetCharset(), 134);
    EXPECT_EQ(t->GetFontColor(), 0x3366FFu);
    EXPECT_EQ(t->GetFontHeight(), -16);
    EXPECT_EQ(t->GetFontSize(), 12);
    EXPECT_EQ(t->GetFontStyle(), ShapeFont::Bold | ShapeFont::Underline);
    EXPECT_EQ(t->pos, QPoint(33, 44));
    auto *e = back->lastEllipse;
    EXPECT_EQ(e->pt1, QPoint(101, 30));  // drawn up-left, kept top-left first
    EXPECT_EQ(e->GetPenColor(), 0x80000008u);
    EXPECT_EQ(e->GetWidth(), 1.5f);
    auto *s = back->lastSemiEllipse;
    EXPECT_EQ(s->GetFillStyle(), 2);
    EXPECT_EQ(s->GetFillColor(), 0xFF00u);
    EXPECT_EQ(back->shape(4), back->lastLine);  // the pinned one stays last
    EXPECT_FALSE(back->modified);
    EXPECT_EQ(DrawingFile::Write(*back), DrawingFile::Write(*d));
}

TEST(DrawingFileTest, ReaderNormalisesBoxesAndKeepsFullTexts) {
    QByteArray rect = readFile(dataPath(QStringLiteral("rectangle.kdg")));
    // Corners stored out of order.
    putI32(rect, 55 + 20, 200);
    putI32(rect, 55 + 28, 20);
    QByteArray ellipse = readFile(dataPath(QStringLiteral("ellipse.kdg")));
    // The ellipse's corners are rewritten as (200,150) then (101,30).
    for (const auto &[at, value] : {std::pair(20, 200), {24, 150}, {28, 101}, {32, 30}})
        putI32(ellipse, 55 + at, value);
    QByteArray text = readFile(dataPath(QStringLiteral("text.kdg")));
    // 254 'x' bytes fill offsets 20 to 273 of the 255-byte text field, the longest text that still
    // leaves room for a NUL.
    std::memset(text.data() + 55 + 20, 'x', 254);
    auto d = testDrawing();
    DrawingFile::Contents contents;
    QString why;
    ASSERT_TRUE(DrawingFile::Read(rect, d.get(), contents, &why)) << why.toStdString();
    auto *r = static_cast<OGLRectangle *>(contents.shapes[0].get());
    EXPECT_EQ(r->GetTopLeft(), QPoint(20, 30));
    EXPECT_EQ(r->GetBottomRight(), QPoint(200, 150));
    ASSERT_TRUE(DrawingFile::Read(ellipse, d.get(), contents, &why)) << why.toStdString();
    auto *e = static_cast<OGLEllipse *>(contents.shapes[0].get());
    EXPECT_EQ(e->GetTopLeft(), QPoint(101, 30));
    EXPECT_EQ(e->GetBottomRight(), QPoint(200, 150));
    EXPECT_EQ(e->base1, QPoint(101, 30));
    ASSERT_TRUE(DrawingFile::Read(text, d.get(), contents, &why)) << why.toStdString();
    EXPECT_EQ(static_cast<OGLTexture *>(contents.shapes[0].get())->GetText(), QString(254, QChar('x')));
}

// Saving at zoom 2 writes zoom-1 coordinates, so both files match. The zoom and the modified flag
// are kept and the selection is cleared. lastLine's pt1 (20,40) is its (10,20) doubled.
TEST(DrawingFileTest, SaveAtZoomTwoEqualsZoomOneAndKeepsTheZoom) {
    QTemporaryDir dir;
    auto d = testDrawing();
    buildAll(*d);
    d->shape(2)->selected = true;
    ASSERT_TRUE(d->SaveToFile(dir.filePath(QStringLiteral("one.kdg"))));
    d->SetZoomFactor(2.0);
    d->modified = true;
    ASSERT_TRUE(d->SaveToFile(dir.filePath(QStringLiteral("two.kdg"))));
    EXPECT_EQ(d->GetZoomFactor(), 2.0);
    EXPECT_TRUE(d->modified);
    EXPECT_EQ(d->lastLine->pt1, QPoint(20, 40));
    EXPECT_FALSE(d->HasSelection());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("one.kdg"))), readFile(dir.filePath(QStringLiteral("two.kdg"))));
}

TEST(DrawingFileTest, ExtremesRoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.kdg"));
    auto d = testDrawing();
    // Bounds far beyond the header's range come back as width 16384 and height 1. Writing the
    // loaded drawing still gives the original's bytes.
    d->SetBaseBounds({-1e9, 1e9, 1e9, 0.01});
    const int m = DrawingFile::MaxCoordinate;
    d->CreateLine({-m, m}, {m, -m}, 0xFFFFFFFF, 100.0f);
    d->CreateRectangle({-m, -m}, {m, m}, 9, 0, 0, 0.5f);
    ShapeFont font;
    font.height = 1000;
    font.size = 1000;
    // A font name of 25 characters; a name of 32 single-byte characters is refused below.
    font.name = QString(31, QChar(0x5B8B)).left(25);
    d->CommitText(QString(200, QChar(0x4E2D)), {m, -m}, font);
    d->CreateRectangle({0, 0}, {1, 1}, 0, 0, 0, 0.5f);
    ASSERT_TRUE(d->SaveToFile(path));
    auto back = testDrawing();
    QString error;
    ASSERT_TRUE(back->LoadFromFile(path, &error)) << error.toStdString();
    EXPECT_EQ(back->shapeCount(), 4);
    EXPECT_EQ(back->baseBounds.width, 16384);
    EXPECT_EQ(back->baseBounds.height, 1);
    EXPECT_EQ(DrawingFile::Write(*back), DrawingFile::Write(*d));
}

// Every byte a reader does not take, per tag: common words, pointers,
// derived values, handles, origins and padding. Every tag's grouping (7,
// 12-15) is taken.
std::vector<std::pair<int, int>> takenRanges(int tag) {
    // Ranges are half-open byte offsets within a record's image, not counting its tag byte.
    switch (tag) {
    case 1: return {{7, 8}, {12, 16}, {275, 285}, {336, 341}, {344, 352}};  // text and name handled apart
    case 2: return {{7, 8}, {12, 16}, {20, 44}};
    default: return {{7, 8}, {12, 16}, {20, 37}, {40, 52}};
    }
}

// Walks the records by each tag's imageSize, starting at byte 54, with seed 42 for repeatability.
// Every byte outside the taken ranges is randomised; for text, the text and font name are kept
// through their NULs.
QByteArray withGarbage(const QByteArray &clean) {
    QByteArray b = clean;
    QRandomGenerator rng(42);
    qint64 at = 54;
    const int n = i32At(b, 50);
    for (int i = 0; i < n; ++i) {
        const int tag = quint8(b[at]);
        const int size = DrawingFile::imageSize(tag);
        char *image = b.data() + at + 1;
        const auto taken = takenRanges(tag);
        for (int k = 0; k < size; ++k) {
            bool keep = false;
            for (auto [from, to] : taken)
                keep = keep || (k >= from && k < to);
            if (tag == 1) {
                // The ends are inclusive, so the terminating NULs are kept.
                const int textEnd = 20 + int(std::strlen(image + 20));
                const int nameEnd = 284 + int(std::strlen(image + 284));
                keep = keep || (k >= 20 && k <= textEnd) || (k >= 284 && k <= nameEnd);
            }
            if (!keep)
                image[k] = char(rng.bounded(256));
        }
        image[5] = 1;  // hidden, as another copy may leave it
        at += 1 + size;
    }
    return b;
}

// The dirty file loads with no shape hidden or grouped and writes back exactly the clean bytes, so
// the reader takes only the kept ranges.
TEST(DrawingFileTest, FreeFieldsAreIgnored) {
    QTemporaryDir dir;
    const QByteArray clean = written(buildAll);
    const QByteArray dirty = withGarbage(clean);
    ASSERT_NE(clean, dirty);
    writeFile(dir.filePath(QStringLiteral("dirty.kdg")), dirty);
    auto d = testDrawing();
    QString error;
    ASSERT_TRUE(d->LoadFromFile(dir.filePath(QStringLiteral("dirty.kdg")), &error)) << error.toStdString();
    for (int i = 0; i < d->shapeCount(); ++i) {
        EXPECT_FALSE(d->shape(i)->hidden);
        EXPECT_FALSE(d->shape(i)->grouped);
    }
    EXPECT_EQ(DrawingFile::Write(*d), clean);
}

TEST(DrawingFileTest, DeletedShapesAreNotWrittenAndPinnedCountFollows) {
    auto d = testDrawing();
    OGLLine *a = d->CreateLine({0, 0}, {1, 0}, 0, 1.0f);
    d->CreateLine({0, 1}, {1, 1}, 0, 1.0f);
    OGLLine *p1 = d->CreateLine({0, 2}, {1, 2}, 0, 1.0f);
    d->CreateLine({0, 3}, {1, 3}, 0, 1.0f);
    // Two BringToTop calls on index 2 pin two lines. Hiding a and p1 leaves two records of 101
    // bytes, and the pinned count drops to 1.
    d->currentIndex = 2;
    d->BringToTop();
    d->currentIndex = 2;
    d->BringToTop();
    a->hidden = true;
    p1->hidden = true;
    const QByteArray bytes = DrawingFile::Write(*d);
    EXPECT_EQ(bytes.size(), 58 + 2 * 101);
    EXPECT_EQ(i32At(bytes, 50), 2);
    EXPECT_EQ(i32At(bytes, bytes.size() - 4), 1);
    // Picked is not deleted: it is written.
    d->MarkShapesAt(0, 1);
    ASSERT_TRUE(d->PickLine(1));
    EXPECT_EQ(i32At(DrawingFile::Write(*d), 50), 2);
}

// Loading clears the clipboard, groups, picks and the last-shape pointers, not just the shapes.
TEST(DrawingFileTest, LoadReplacesAndResetsEverything) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.kdg"));
    writeFile(path, written(buildLine));
    auto d = testDrawing();
    OGLRectangle *r = d->CreateRectangle({0, 0}, {10, 10}, 0, 0, 0, 1.0f);
    r->selected = true;
    d->CopySelected();
    d->GroupSelected();
    d->MarkShapesAt(0, 5);
    d->PickRectangle(1);
    ASSERT_TRUE(d->LoadFromFile(path));
    EXPECT_TRUE(d->clipboard().empty());
    EXPECT_EQ(d->lastRectangle, nullptr);
    EXPECT_EQ(d->lastLine, d->shape(0));
    EXPECT_EQ(d->currentIndex, 0);
    EXPECT_FALSE(d->pickedShown);
    EXPECT_EQ(d->groupCounter, 0);
    // Nothing is pasted, since the load emptied the clipboard.
    d->PasteShapes();
    EXPECT_EQ(d->shapeCount(), 1);
}

// The group of each shape: its number, -1 when it is in none.
std::vector<int> groupsOf(const Drawing &d) {
    std::vector<int> groups;
    for (int i = 0; i < d.shapeCount(); ++i)
        groups.push_back(d.shape(i)->grouped ? d.shape(i)->groupId : -1);
    return groups;
}

// Groups made, dissolved and made again (numbers 1 and 2 by then), saved
// and loaded: the same shapes are grouped, numbered from 0, whole groups
// are selected, and a group made after the load stays apart from them.
TEST(DrawingFileTest, GroupsComeBackAndNewOnesStayApart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grouped.kdg"));
    auto d = testDrawing();
    for (int y = 0; y < 7; ++y)
        d->CreateLine({0, 10 * y}, {100, 10 * y}, 0, 1.0f);
    const auto group = [](Drawing &on, std::initializer_list<int> members) {
        on.DeselectAll();
        for (int i : members)
            on.shape(i)->selected = true;
        return on.GroupSelected();
    };
    // The first group is dissolved; {1,4} then takes number 1 and {0,2,3} number 2.
    ASSERT_TRUE(group(*d, {0, 1}));
    d->UngroupSelected();
    ASSERT_TRUE(group(*d, {1, 4}));
    ASSERT_TRUE(group(*d, {0, 2, 3}));
    ASSERT_EQ(groupsOf(*d), (std::vector<int>{2, 1, 2, 2, 1, -1, -1}));
    ASSERT_TRUE(d->SaveToFile(path));

    auto back = testDrawing();
    ASSERT_TRUE(back->LoadFromFile(path));
    // Loading renumbers in order of first appearance, so 2 becomes 0 and 1 stays 1.
    EXPECT_EQ(groupsOf(*back), (std::vector<int>{0, 1, 0, 0, 1, -1, -1}));
    EXPECT_FALSE(back->modified);
    back->SelectInRect({50, 20}, {50, 20});
    for (int i = 0; i < back->shapeCount(); ++i)
        EXPECT_EQ(back->shape(i)->selected, i == 0 || i == 2 || i == 3) << i;
    ASSERT_FALSE(group(*back, {1, 5}));  // 1 is grouped already
    ASSERT_TRUE(group(*back, {5, 6}));
    EXPECT_EQ(groupsOf(*back), (std::vector<int>{0, 1, 0, 0, 1, 2, 2}));
    back->DeselectAll();
    back->shape(0)->selected = true;
    // Ungrouping through one member dissolves its whole group.
    back->UngroupSelected();
    EXPECT_EQ(groupsOf(*back), (std::vector<int>{-1, 1, -1, -1, 1, 2, 2}));
    ASSERT_TRUE(back->SaveToFile(path));

    auto third = testDrawing();
    ASSERT_TRUE(third->LoadFromFile(path));
    // Saved and loaded again, group 1 becomes 0 and group 2 becomes 1.
    EXPECT_EQ(groupsOf(*third), (std::vector<int>{-1, 0, -1, -1, 0, 1, 1}));
}

// Groupings a file holds that the editor never writes are left out, the
// shapes read whole and ungrouped; numbers are keys only, however the
// renumbering hands them out.
TEST(DrawingFileTest, DamagedGroupingsAreLeftOut) {
    // Writes one line per field, then patches each 100-byte image's grouped flag at offset 7 and
    // number at offset 12; the first image starts at byte 55.
    const auto fileOf = [](std::vector<std::pair<int, qint32>> fields) {
        auto d = testDrawing();
        for (int y = 0; y < int(fields.size()); ++y)
            d->CreateLine({0, 10 * y}, {100, 10 * y}, 0, 1.0f);
        QByteArray b = DrawingFile::Write(*d);
        for (size_t i = 0; i < fields.size(); ++i) {
            const int image = 54 + int(i) * 101 + 1;
            b[image + 7] = char(fields[i].first);
            putI32(b, image + 12, fields[i].second);
        }
        return b;
    };
    const struct {
        const char *name;
        std::vector<std::pair<int, qint32>> fields;  // grouped, number
        std::vector<int> groups;
    } cases[] = {
        {"grouped as written", {{1, 7}, {1, 7}, {0, -1}, {1, 3}, {1, 3}}, {0, 0, -1, 1, 1}},
        {"a lone grouped shape", {{1, 7}, {0, -1}, {1, 3}, {1, 3}}, {-1, -1, 0, 0}},
        {"a negative number", {{1, -2}, {1, -2}, {1, 4}, {1, 4}}, {-1, -1, 0, 0}},
        {"numbers beyond any", {{1, 1 << 24}, {1, 1 << 24}, {1, 2147483647}, {1, 2147483647}}, {-1, -1, -1, -1}},
        {"the largest number", {{1, (1 << 24) - 1}, {1, (1 << 24) - 1}}, {0, 0}},
        {"a grouped flag of 2", {{2, 5}, {2, 5}, {1, 5}}, {-1, -1, -1}},
        {"a number without the flag", {{0, 5}, {0, 5}, {1, 5}, {1, 5}}, {-1, -1, 0, 0}},
        {"numbers the renumbering hands out", {{1, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 2}, {1, 2}}, {0, 1, 0, 1, 2, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = fileOf(c.fields);
        auto d = testDrawing();
        DrawingFile::Contents contents;
        QString why;
        ASSERT_TRUE(DrawingFile::Read(bytes, d.get(), contents, &why)) << why.toStdString();
        d->replaceShapes(std::move(contents.shapes), contents.pinnedCount);
        EXPECT_EQ(groupsOf(*d), c.groups);
        // A new group takes none of the numbers read.
        const int most = *std::max_element(c.groups.begin(), c.groups.end());
        EXPECT_EQ(d->groupCounter, most + 1);
        // What is written reads back as it was.
        const QByteArray again = DrawingFile::Write(*d);
        auto e = testDrawing();
        DrawingFile::Contents second;
        ASSERT_TRUE(DrawingFile::Read(again, e.get(), second, &why));
        e->replaceShapes(std::move(second.shapes), second.pinnedCount);
        EXPECT_EQ(groupsOf(*e), c.groups);
        EXPECT_EQ(DrawingFile::Write(*e), again);
    }
}

struct Damage {
    const char *name;
    // Each damage edits a copy of the file's bytes in place.
    std::function<void(QByteArray &)> apply;
};

TEST(DrawingFileTest, DamagedFilesAreRefusedWhole) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.kdg"));
    const QString bad = dir.filePath(QStringLiteral("bad.kdg"));
    writeFile(good, written(buildLine));
    const QByteArray all = written(buildAll);
    // Offsets of the records in all.kdg: text, rectangle, ellipse, half circle, line.
    const int text = 55, rect = 55 + 385, line = all.size() - 4 - 100;
    // Every damage must be refused, among them widths outside 0.5 to 100, coordinates of 2^25, a
    // font height of 0 or -1001, header width 0, height 16385 and left 2e6.
    std::vector<Damage> damages = {
        {"size + 1", [](QByteArray &b) { b.append('\0'); }},
        {"N + 1", [](QByteArray &b) { putI32(b, 50, i32At(b, 50) + 1); }},
        {"N - 1", [](QByteArray &b) { putI32(b, 50, i32At(b, 50) - 1); }},
        {"N negative", [](QByteArray &b) { putI32(b, 50, -1); }},
        {"tag 0", [](QByteArray &b) { b[54] = 0; }},
        {"tag 6", [](QByteArray &b) { b[54] = 6; }},
        {"pinnedCount > N", [](QByteArray &b) { putI32(b, b.size() - 4, 6); }},
        {"pinnedCount negative", [](QByteArray &b) { putI32(b, b.size() - 4, -1); }},
        {"width NaN", [=](QByteArray &b) { putF32(b, line + 40, std::nanf("")); }},
        {"width 0.1", [=](QByteArray &b) { putF32(b, line + 40, 0.1f); }},
        {"width -3", [=](QByteArray &b) { putF32(b, rect + 48, -3.0f); }},
        {"width 101", [=](QByteArray &b) { putF32(b, rect + 48, 101.0f); }},
        {"text without NUL", [=](QByteArray &b) { std::memset(b.data() + text + 20, 'a', 255); }},
        {"font name without NUL", [=](QByteArray &b) { std::memset(b.data() + text + 284, 'a', 52); }},
        {"font name of 32 characters", [=](QByteArray &b) { std::memset(b.data() + text + 284, 'a', 32); }},
        {"coordinate 2^25", [=](QByteArray &b) { putI32(b, line + 20, 1 << 25); }},
        {"text position 2^25", [=](QByteArray &b) { putI32(b, text + 348, -(1 << 25)); }},
        {"fontSize 0", [=](QByteArray &b) { putI32(b, text + 336, 0); }},
        {"fontHeight 0", [=](QByteArray &b) { putI32(b, text + 280, 0); }},
        {"fontHeight -1001", [=](QByteArray &b) { putI32(b, text + 280, -1001); }},
        {"width 0 in header", [](QByteArray &b) { putI32(b, 9, 0); }},
        {"height 16385 in header", [](QByteArray &b) { putI32(b, 13, 16385); }},
        {"left 2e6 in header", [](QByteArray &b) { putI32(b, 1, 2000000); }},
        {"baseBounds width NaN", [](QByteArray &b) { const double v = std::nan(""); std::memcpy(b.data() + 33, &v, 8); }},
        {"baseBounds height 0", [](QByteArray &b) { const double v = 0; std::memcpy(b.data() + 41, &v, 8); }},
    };

    // d holds the one-line file and a copied shape; each refused load must leave both untouched.
    auto d = testDrawing();
    ASSERT_TRUE(d->LoadFromFile(good));
    d->shape(0)->selected = true;
    d->CopySelected();
    const QByteArray before = DrawingFile::Write(*d);
    for (const Damage &damage : damages) {
        QByteArray b = all;
        damage.apply(b);
        writeFile(bad, b);
        QString error;
        EXPECT_FALSE(d->LoadFromFile(bad, &error)) << damage.name << " " << b.size();
        EXPECT_FALSE(error.isEmpty()) << damage.name;
        ASSERT_EQ(d->shapeCount(), 1) << damage.name;
        EXPECT_EQ(d->clipboard().size(), 1u);
    }
    EXPECT_EQ(DrawingFile::Write(*d), before);
    // A file cut at any offset.
    for (int cut = 0; cut < all.size(); ++cut) {
        DrawingFile::Contents contents;
        QString why;
        EXPECT_FALSE(DrawingFile::Read(all.left(cut), d.get(), contents, &why)) << cut;
        EXPECT_TRUE(contents.shapes.empty());
    }
    // The unchanged file itself is accepted.
    writeFile(bad, all);
    EXPECT_TRUE(d->LoadFromFile(bad));
}

TEST(DrawingFileTest, MalformedTextBytesBecomeReplacementCharacters) {
    QByteArray b = written(buildText);
    char *field = b.data() + 55 + 20;
    std::memset(field, 0, 255);
    // 254 bytes of 0xFF; byte 1080's NUL stays last.
    std::memset(field, char(0xFF), 254);  // never a GB18030 byte
    auto d = testDrawing();
    DrawingFile::Contents contents;
    QString why;
    ASSERT_TRUE(DrawingFile::Read(b, d.get(), contents, &why)) << why.toStdString();
    auto *t = static_cast<OGLTexture *>(contents.shapes[0].get());
    EXPECT_TRUE(t->GetText().startsWith(QChar(0xFFFD)));
    // Writing back must fit the field even though each replacement character may take more than
    // one byte.
    d->replaceShapes(std::move(contents.shapes), 0);
    // What was read fits its field when written back, and reads again.
    const QByteArray again = DrawingFile::Write(*d);
    DrawingFile::Contents second;
    EXPECT_TRUE(DrawingFile::Read(again, d.get(), second, &why));
}

// Texts read back as the converter decodes their bytes, whatever mix of
// one-, two- and four-byte characters and malformed bytes they hold.
TEST(DrawingFileTest, TextBytesDecodeAsTheConverterDoes) {
    const QByteArray cases[] = {
        QByteArray("plain ASCII 123"),
        Gb18030::encode(QStringLiteral("施工资料 A1")),
        QByteArray("\x81\x40\xFE\xFE\xA1\xA1\xA8\xBF"),  // first and last two-byte codes
        QByteArray("\xFE\x51\xFE\x52x"),                 // two-byte codes beyond the BMP in some tables
        Gb18030::encode(QStringLiteral("€ \U00020087 \U0001F600")),
        QByteArray("\x81\x30\x81\x30 four bytes"),
        QByteArray("\x80 \xFF \x81\x7F \x81"),           // malformed, and a lead byte at the end
        QByteArray("\xB9\xA4\x81"),                      // a lead byte without its trail
    };
    for (const QByteArray &bytes : cases) {
        QByteArray b = written(buildText);
        char *field = b.data() + 55 + 20;
        std::memset(field, 0, 255);
        std::memcpy(field, bytes.constData(), size_t(bytes.size()));
        auto d = testDrawing();
        DrawingFile::Contents contents;
        QString why;
        ASSERT_TRUE(DrawingFile::Read(b, d.get(), contents, &why)) << bytes.toHex().constData();
        // The expected text is the converter's decoding passed through cutText, the same cut the
        // reader applies.
        const QString expected = OGLTexture::cutText(Gb18030::decode(bytes));
        EXPECT_EQ(static_cast<OGLTexture *>(contents.shapes[0].get())->GetText(), expected) << bytes.toHex().constData();
    }
}

TEST(DrawingFileTest, FailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.kdg"));
    writeFile(path, written(buildLine));
    const QByteArray old = readFile(path);

    auto d = testDrawing();
    buildAll(*d);
    d->SetZoomFactor(2.0);
    // A file-size limit below the new file makes the write fail.
    QString error;
    bool saved_ok;
    {
        // The limit lies below all.kdg's 1071 bytes. Its scope ends before the later checks, so
        // only this save is limited.
        const FileSizeLimit limit(500);
        saved_ok = d->SaveToFile(path, &error);
    }
    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(d->GetZoomFactor(), 2.0);
    // Exactly one file remains, the old one, so a failed save leaves no partial file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // A folder that cannot be made.
    const QString notAFolder = dir.filePath(QStringLiteral("d.kdg/inside.kdg"));
    EXPECT_FALSE(d->SaveToFile(notAFolder, &error));
    EXPECT_FALSE(error.isEmpty());
    auto fresh = testDrawing();
    EXPECT_FALSE(fresh->LoadFromFile(dir.filePath(QStringLiteral("missing.kdg")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
