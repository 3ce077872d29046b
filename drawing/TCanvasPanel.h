#pragma once
// The host of the drawing surface: a silver panel holding the surface and
// two scroll bars, fitting an uncropped surface to its size, and taking the
// keyboard while the user draws (modifier flags, select-all, arrow moves,
// Delete, Backspace and the keypad polyline).

#include <QWidget>

class QScrollBar;
class TOpenGLPanel;

class TCanvasPanel : public QWidget {
    Q_OBJECT
public:
    explicit TCanvasPanel(QWidget *parent = nullptr);

    // Adds one segment of 50 pixels (at zoom 1) in the keypad direction to
    // the end of the last visible line; nothing without one.
    void ExtendPolyline(int keypadDigit);

    // Sets a bar's range and position without moving the surface.
    void SetBar(QScrollBar *bar, bool enabled, int min = 0, int max = 0, int position = 0);

    quint32 panelColor = 12632256;
    TOpenGLPanel *surface;
    QScrollBar *hScrollBar;
    QScrollBar *vScrollBar;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent *event) override;

private:
    void layoutBars();
    void scrolled(QScrollBar *bar, int value, int &last);
    int lastH_ = 0, lastV_ = 0;
};
