/*
 * Types a string into a widget one character at a time, as key press and release events.
 */
#include "KeyTyping.h"

#include <QTest>
#include <QWidget>

void TypeText(QWidget *widget, const QString &text) {
    for (const QChar ch : text) {
        // Printable ASCII goes through keyClick with a real key. Anything else, such as a Chinese
        // character, is sent with Key_unknown and the character as the event's text.
        if (ch.unicode() < 0x80 && ch.isPrint()) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}
