#pragma once
// Esc as the stop key of long work a person may end early (a content
// search). While an EscapeStop lives, Esc pressed in any window of the
// program is taken by it and remembered; the key goes no further. It is
// meant to live inside a LongWork, whose guard drops every other key and
// click, so that Poll may let the person's input in without commands
// running.

#include <QObject>

class EscapeStop : public QObject {
public:
    EscapeStop();
    ~EscapeStop() override;
    EscapeStop(const EscapeStop &) = delete;
    EscapeStop &operator=(const EscapeStop &) = delete;

    // Runs what is pending (paints, timers, the person's input); true once
    // Esc has come.
    bool Poll();
    bool Pressed() const { return pressed_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pressed_ = false;
};
