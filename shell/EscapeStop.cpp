#include "EscapeStop.h"

#include <QCoreApplication>
#include <QKeyEvent>

// Installed last, it sees the keys before the LongWork guard drops them.
EscapeStop::EscapeStop() {
    if (qApp)
        qApp->installEventFilter(this);
}

EscapeStop::~EscapeStop() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EscapeStop::Poll() {
    QCoreApplication::processEvents();
    return pressed_;
}

bool EscapeStop::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape)
        return QObject::eventFilter(watched, event);
    // Accepted, the override keeps Esc from any shortcut (the press follows).
    event->accept();
    pressed_ = true;
    return true;
}
