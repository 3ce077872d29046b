// Loads of large drawings: every shape of a file is built into one block
// sized from the file, replaced drawings are destroyed together, and shapes
// the editor adds live beside the loaded ones.

#include "DrawingFile.h"
#include "DrawingTestSupport.h"
#include "OGLLine.h"
#include "OGLShape.h"
#include "OGLTexture.h"
#include "ShapePool.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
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

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(LargeDrawingTest, DrawingsOfEveryMixLoadWhole) {
    // One block holds the shapes of a file whatever their kinds: all lines
    // need the most room per file byte, all texts the least. Loaded one after
    // another into the same drawing, large and small, each reads back as
    // written.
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
    if (!ShapePool::Pooled)
        GTEST_SKIP() << "sanitizer builds keep freed memory in quarantine";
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
    for (int i = 0; i < 100; ++i)
        round(i);
    const qint64 settled = residentBytes();
    if (settled == 0)
        GTEST_SKIP() << "no resident size here";
    for (int i = 100; i < 1000; ++i)
        round(i);
    EXPECT_LT(residentBytes() - settled, 4 * 1024 * 1024);
}

} // namespace
