#pragma once
// Helpers of the drawing tests: a canvas that records every call with the
// pen and brush in force, text metrics of a fixed width per character, the
// process's resident memory and a check that it stays flat, and files read,
// written and patched whole.

#include "Drawing.h"
#include "PeakMemory.h"
#include "SanitizedBuild.h"
#include "ShapeCanvas.h"
#include "TextMetrics.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QPoint>
#include <QString>
#include <QtEndian>
#include <memory>
#include <vector>

class FixedTextMetrics : public TextMetrics {
public:
    explicit FixedTextMetrics(double perCharacter = 10) : perCharacter_(perCharacter) {}
    double textWidth(const ShapeFont &, const QString &text) override { return perCharacter_ * text.size(); }

private:
    double perCharacter_;
};

struct CanvasCall {
    enum Op { MoveTo, LineTo, Polyline, Polygon, Rectangle, Ellipse, Arc, TextOut } op = MoveTo;
    std::vector<QPoint> points;
    ShapeCanvas::Pen pen;
    ShapeCanvas::Brush brush;
    ShapeFont font;
    QString text;
    bool opaque = false;
    double radius = 0;  // of an arc, with its start and end angles
    std::pair<int, int> angles;
    bool closed = false;
};

class RecordingCanvas : public ShapeCanvas {
public:
    std::vector<CanvasCall> calls;

    void moveTo(QPoint p) override { add(CanvasCall::MoveTo, {p}); }
    void lineTo(QPoint p) override { add(CanvasCall::LineTo, {p}); }
    void polyline(const QPoint *p, int n) override { add(CanvasCall::Polyline, {p, p + n}); }
    void polygon(const QPoint *p, int n) override { add(CanvasCall::Polygon, {p, p + n}); }
    void rectangle(QPoint a, QPoint b) override { add(CanvasCall::Rectangle, {a, b}); }
    void ellipse(QPoint a, QPoint b) override { add(CanvasCall::Ellipse, {a, b}); }
    void arc(QPoint center, double radius, int start, int end, bool closed) override {
        add(CanvasCall::Arc, {center});
        calls.back().radius = radius;
        calls.back().angles = {start, end};
        calls.back().closed = closed;
    }
    void textOut(QPoint p, const QString &text, bool opaque) override {
        add(CanvasCall::TextOut, {p});
        calls.back().text = text;
        calls.back().opaque = opaque;
    }
    int textWidth(const QString &text) override { return 10 * int(text.size()); }

    std::vector<CanvasCall> of(CanvasCall::Op op) const {
        std::vector<CanvasCall> out;
        for (const CanvasCall &c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }

private:
    void add(CanvasCall::Op op, std::vector<QPoint> points) {
        CanvasCall call;
        call.op = op;
        call.points = std::move(points);
        call.pen = pen;
        call.brush = brush;
        call.font = font;
        calls.push_back(std::move(call));
    }
};

// A drawing that measures text with the fixed stub.
inline std::unique_ptr<Drawing> testDrawing() {
    auto d = std::make_unique<Drawing>();
    d->setTextMetrics(std::make_shared<FixedTextMetrics>());
    d->backColor = 0xFFFFFF;
    return d;
}

// Resident memory of the process in bytes (0 where it cannot be read).
inline qint64 residentBytes() {
    const long kb = PeakMemory::statusKb("VmRSS");
    return kb < 0 ? 0 : qint64(kb) * 1024;
}

// Runs round(0 .. warm - 1), then round(warm .. total - 1), and expects the
// resident memory to grow by less than 4 MiB over the later rounds. Returns
// false (skip the test) where the resident size cannot be read or a
// sanitizer holds freed memory back.
template <class Round>
bool memoryStaysFlat(int warm, int total, Round &&round) {
    if (SanitizedBuild)
        return false;
    for (int i = 0; i < warm; ++i)
        round(i);
    const qint64 settled = residentBytes();
    if (settled == 0)
        return false;
    for (int i = warm; i < total; ++i)
        round(i);
    EXPECT_LT(residentBytes() - settled, 4 * 1024 * 1024);
    return true;
}

// The whole file; empty when it cannot be read.
inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Overwrites the little-endian 32-bit integer at byte `at`.
inline void putI32(QByteArray &b, int at, qint32 v) {
    qToLittleEndian(v, b.data() + at);
}
