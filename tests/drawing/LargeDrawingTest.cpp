// Loads of large drawings: files of every mix of shapes load whole, shapes
// the editor adds live beside the loaded ones, damage anywhere is reported
// as the first damaged record, and repeated loads keep memory flat.

#include "DrawingFile.h"
#include "DrawingTestSupport.h"
#include "OGLLine.h"
#include "OGLSemiEllipse.h"
#include "OGLShape.h"
#include "OGLTexture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// count shapes of one kind (0: the five in turn) at varied places and sizes.
void fill(Drawing &d, int kind, int count) {
    d.SetBaseBounds({0, 0, 800, 520});
    for (int i = 0; i < count; ++i) {
        const int k = kind ? kind : i % 5 + 1;
        const int x = (i * 37) % 700, y = (i * 53) % 420, w = 10 + i % 91, h = 10 + (i * 7) % 91;
        const float width = float(1 + i % 4);
        const quint32 color = quint32(i) * 2654435761u & 0xFFFFFF;
        switch (k) {
        case OGLShape::LineKind: d.CreateLine({x, y}, {x + w, y + h}, color, width); break;
        case OGLShape::RectangleKind: d.CreateRectangle({x, y}, {x + w, y + h}, quint8(i % 3), color, ~color, width); break;
        case OGLShape::EllipseKind: d.CreateEllipse({x + w, y}, {x, y + h}, quint8(i % 3), color, ~color, width); break;
        case OGLShape::SemiEllipseKind: d.CreateSemiEllipse({x, y}, {x + w, y + h / 3}, quint8(i % 3), color, 0, width); break;
        default: {
            ShapeFont font;
            font.name = i % 2 ? QStringLiteral("宋体") : QStringLiteral("arial");
            font.height = -(10 + h / 10);
            font.size = 7 + h / 10;
            font.color = color;
            d.CommitText(QStringLiteral("施工%1 资料").arg(i), {x, y}, font);
        }
        }
    }
    d.modified = false;
}

QByteArray fileOf(int kind, int count) {
    auto d = testDrawing();
    fill(*d, kind, count);
    return DrawingFile::Write(*d);
}

TEST(LargeDrawingTest, DrawingsOfEveryMixLoadWhole) {
    // Loaded one after another into the same drawing, large and small, each
    // reads back as written.
    struct Case {
        const char *name;
        int kind, count;
    };
    const Case cases[] = {
        {"lines", OGLShape::LineKind, 3000},          {"texts", OGLShape::TextKind, 3000},
        {"one line", OGLShape::LineKind, 1},          {"mixed", 0, 5000},
        {"rectangles", OGLShape::RectangleKind, 2000}, {"ellipses", OGLShape::EllipseKind, 2000},
        {"half circles", OGLShape::SemiEllipseKind, 2000}, {"empty", 0, 0},
        {"mixed again", 0, 4000},
    };
    QTemporaryDir dir;
    auto d = testDrawing();
    for (const Case &c : cases) {
        const QByteArray bytes = fileOf(c.kind, c.count);
        const QString path = dir.filePath(QStringLiteral("%1.kdg").arg(c.name));
        writeFile(path, bytes);
        QString error;
        ASSERT_TRUE(d->LoadFromFile(path, &error)) << c.name << " " << error.toStdString();
        ASSERT_EQ(d->shapeCount(), c.count) << c.name;
        EXPECT_EQ(DrawingFile::Write(*d), bytes) << c.name;
        // The reader alone, as the fuzz target uses it, into a fresh drawing.
        auto other = testDrawing();
        DrawingFile::Contents contents;
        ASSERT_TRUE(DrawingFile::Read(bytes, other.get(), contents, &error)) << c.name;
        other->replaceShapes(std::move(contents.shapes), contents.pinnedCount);
        other->SetBaseBounds(contents.baseBounds);
        EXPECT_EQ(DrawingFile::Write(*other), bytes) << c.name;
    }
}

TEST(LargeDrawingTest, LoadedAndAddedShapesLiveAndDieTogether) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.kdg"));
    writeFile(path, fileOf(0, 1000));
    auto d = testDrawing();
    ASSERT_TRUE(d->LoadFromFile(path));
    // Shapes of the editor beside the loaded ones, in every order the
    // document makes: new ones, pasted copies of loaded ones, a loaded text
    // moved to the top, a changed text.
    OGLLine *line = d->CreateLine({1, 2}, {30, 40}, 0xFF, 2.0f);
    ShapeFont font;
    font.name = QStringLiteral("宋体");
    d->CommitText(QStringLiteral("新加"), {5, 5}, font);
    for (int i : {0, 1, 2, 3, 4, 999})
        d->shape(i)->selected = true;
    d->CopySelected();
    d->PasteShapes();
    d->DeselectAll();
    d->currentIndex = 0;
    d->BringToTop();
    auto *text = static_cast<OGLTexture *>(d->shape(d->shapeCount() - 1));
    ASSERT_EQ(text->kind(), OGLShape::TextKind);
    text->EditKeyDown(13, QStringLiteral("改过的文字，比原来的长得多"));
    ASSERT_EQ(d->shapeCount(), 1000 + 2 + 6);
    EXPECT_EQ(d->indexOf(line), 999);
    const QByteArray edited = DrawingFile::Write(*d);

    // What was saved loads back equal; loading again replaces loaded and
    // added shapes together.
    const QString saved = dir.filePath(QStringLiteral("saved.kdg"));
    ASSERT_TRUE(d->SaveToFile(saved));
    ASSERT_TRUE(d->LoadFromFile(saved));
    EXPECT_EQ(DrawingFile::Write(*d), edited);
    d->CreateLine({0, 0}, {9, 9}, 0, 1.0f);
    ASSERT_TRUE(d->LoadFromFile(path));
    EXPECT_EQ(d->shapeCount(), 1000);
    d->CreateRectangle({0, 0}, {9, 9}, 0, 0, 0, 1.0f);
    // The drawing goes with loaded and added shapes in it.
    d.reset();
}

TEST(LargeDrawingTest, AFileLongerThanItsSizeSaidIsReadWhole) {
    // A pipe reports no size; what comes through it is read to its end.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.kdg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray bytes = fileOf(0, 500);
    std::thread writer([&] {
        // A reader that stops early makes the write fail, not the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        QFile out(pipe);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    });
    auto d = testDrawing();
    QString error;
    const bool loaded = d->LoadFromFile(pipe, &error);
    writer.join();
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(DrawingFile::Write(*d), bytes);
}

TEST(LargeDrawingTest, RepeatedLoadsKeepMemoryFlat) {
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.kdg"));
    const QString small = dir.filePath(QStringLiteral("small.kdg"));
    writeFile(large, fileOf(0, 5000));
    writeFile(small, fileOf(OGLShape::TextKind, 300));
    auto d = testDrawing();
    auto other = testDrawing();
    // Loads of large and small drawings into two documents; editor shapes
    // come and go between them.
    auto round = [&](int i) {
        ASSERT_TRUE(d->LoadFromFile(i % 3 == 2 ? small : large));
        ASSERT_TRUE(other->LoadFromFile(i % 2 ? large : small));
        d->CreateLine({0, 0}, {i % 100, 5}, 0, 1.0f);
    };
    if (!memoryStaysFlat(100, 1000, round))
        GTEST_SKIP() << "no resident size here";
}

// The offset of every record of a file.
std::vector<int> recordOffsets(const QByteArray &bytes) {
    std::vector<int> at;
    for (int offset = DrawingFile::HeaderSize; offset < bytes.size() - 4;
         offset += 1 + DrawingFile::imageSize(quint8(bytes[offset])))
        at.push_back(offset);
    return at;
}

TEST(LargeDrawingTest, DamageGivesTheEarliestMessageAndKeepsTheDocument) {
    // Lines and half circles in turn: record i is a line for even i.
    auto d = testDrawing();
    d->SetBaseBounds({0, 0, 800, 520});
    for (int i = 0; i < 2000; ++i) {
        if (i % 2 == 0)
            d->CreateLine({i % 700, 10}, {i % 700 + 20, 40}, 0xFF, 1.0f);
        else
            d->CreateSemiEllipse({i % 700, 50}, {i % 700 + 30, 50}, 0, 0xFF, 0, 2.0f);
    }
    const QByteArray good = DrawingFile::Write(*d);
    const std::vector<int> at = recordOffsets(good);
    ASSERT_EQ(at.size(), 2000u);
    auto narrowLine = [&](QByteArray &b, int record) {
        const float w = 0.1f;
        std::memcpy(b.data() + at[size_t(record)] + 1 + 40, &w, 4);
    };
    const QString narrow = QStringLiteral("第 %1 个图形的线宽不正确。");
    struct Damage {
        const char *name;
        std::function<void(QByteArray &)> apply;
        QString reason;
    };
    const Damage damages[] = {
        {"early line", [&](QByteArray &b) { narrowLine(b, 100); }, narrow.arg(101)},
        {"late line", [&](QByteArray &b) { narrowLine(b, 1800); }, narrow.arg(1801)},
        {"both", [&](QByteArray &b) { narrowLine(b, 1800); narrowLine(b, 100); }, narrow.arg(101)},
        {"just before the middle", [&](QByteArray &b) { narrowLine(b, 998); }, narrow.arg(999)},
        {"just after the middle", [&](QByteArray &b) { narrowLine(b, 1002); }, narrow.arg(1003)},
        {"late coordinate", [&](QByteArray &b) { putI32(b, at[1501] + 1 + 28, 1 << 25); },
         QStringLiteral("第 1502 个图形的坐标超出范围。")},
        {"late unknown tag", [&](QByteArray &b) { b[at[1700]] = 6; }, QStringLiteral("未知的图形类型 6。")},
        {"early unknown tag, late line", [&](QByteArray &b) { b[at[10]] = 0; narrowLine(b, 1900); },
         QStringLiteral("未知的图形类型 0。")},
        {"count one more", [](QByteArray &b) { putI32(b, 50, 2001); }, QStringLiteral("文件不完整。")},
        {"count one less", [](QByteArray &b) { putI32(b, 50, 1999); }, QStringLiteral("文件长度与图形记录不符。")},
        {"count half", [](QByteArray &b) { putI32(b, 50, 1000); }, QStringLiteral("文件长度与图形记录不符。")},
        {"count 300", [](QByteArray &b) { putI32(b, 50, 300); }, QStringLiteral("文件长度与图形记录不符。")},
        {"pinned count", [](QByteArray &b) { putI32(b, b.size() - 4, 2001); },
         QStringLiteral("置顶图形个数不正确。")},
        {"cut by one byte", [](QByteArray &b) { b.chop(1); }, QStringLiteral("文件不完整。")},
        {"last record cut", [&](QByteArray &b) { b.truncate(at[1999] + 50); }, QStringLiteral("文件不完整。")},
        {"one byte more", [](QByteArray &b) { b.append('\0'); }, QStringLiteral("文件长度与图形记录不符。")},
        {"header", [](QByteArray &b) { putI32(b, 9, 0); }, QStringLiteral("画布位置或大小不正确。")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.kdg"));
    const QString small = dir.filePath(QStringLiteral("small.kdg"));
    auto kept = testDrawing();
    kept->CreateLine({1, 2}, {3, 4}, 0, 1.0f);
    writeFile(small, DrawingFile::Write(*kept));
    ASSERT_TRUE(kept->LoadFromFile(small));
    const QByteArray before = DrawingFile::Write(*kept);
    for (const Damage &damage : damages) {
        QByteArray b = good;
        damage.apply(b);
        writeFile(path, b);
        auto fresh = testDrawing();
        DrawingFile::Contents contents;
        QString why;
        EXPECT_FALSE(DrawingFile::Read(b, fresh.get(), contents, &why)) << damage.name;
        EXPECT_EQ(why, damage.reason) << damage.name << " " << why.toStdString();
        EXPECT_TRUE(contents.shapes.empty()) << damage.name;
        // The document keeps what it had.
        QString error;
        EXPECT_FALSE(kept->LoadFromFile(path, &error)) << damage.name;
        EXPECT_TRUE(error.endsWith(damage.reason)) << damage.name << " " << error.toStdString();
        EXPECT_EQ(DrawingFile::Write(*kept), before) << damage.name;
    }
}

TEST(LargeDrawingTest, FailedLoadsKeepMemoryFlat) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.kdg"));
    const QString late = dir.filePath(QStringLiteral("late.kdg"));
    const QString early = dir.filePath(QStringLiteral("early.kdg"));
    QByteArray bytes = fileOf(0, 5000);
    writeFile(good, bytes);
    const std::vector<int> at = recordOffsets(bytes);
    // Damage late in the file, then early too.
    bytes[at[4000]] = 9;
    writeFile(late, bytes);
    bytes[at[100]] = 9;
    writeFile(early, bytes);
    auto d = testDrawing();
    auto round = [&](int i) {
        ASSERT_TRUE(d->LoadFromFile(good));
        EXPECT_FALSE(d->LoadFromFile(i % 2 ? late : early));
    };
    if (!memoryStaysFlat(50, 500, round))
        GTEST_SKIP() << "no resident size here";
    EXPECT_EQ(d->shapeCount(), 5000);
}

} // namespace
