#pragma once
// A shown canvas host of a fixed size with fixed-width text metrics, and
// mouse gestures on its surface.

#include "DrawingTestSupport.h"
#include "TCanvasPanel.h"
#include "TOpenGLPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <memory>

// Types text into a widget as key presses carrying the text (any script).
inline void typeText(QWidget *w, const QString &text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Left-button gestures on the surface of Fixture (which has surface()).
template <class Fixture>
struct Gestures {
    void drag(QPoint a, QPoint b, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(&on(), Qt::LeftButton, mods, a);
        move((a + b) / 2, mods);
        move(b, mods);
        QTest::mouseRelease(&on(), Qt::LeftButton, mods, b);
    }
    // A move with the left button held and the modifiers given.
    void move(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), on().mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(&on(), &e);
    }
    void click(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(&on(), Qt::LeftButton, mods, p);
        QTest::mouseRelease(&on(), Qt::LeftButton, mods, p);
    }

private:
    TOpenGLPanel &on() { return static_cast<Fixture *>(this)->surface(); }
};

struct HostFixture : Gestures<HostFixture> {
    explicit HostFixture(int w = 500, int h = 400) {
        host.resize(w, h);
        host.show();
        surface().drawing().setTextMetrics(std::make_shared<FixedTextMetrics>());
    }
    TOpenGLPanel &surface() { return *host.surface; }
    Drawing &drawing() { return host.surface->drawing(); }
    int visibleCount() {
        int n = 0;
        for (int i = 0; i < drawing().shapeCount(); ++i)
            n += Drawing::isVisible(drawing().shape(i));
        return n;
    }
    TCanvasPanel host;
};
