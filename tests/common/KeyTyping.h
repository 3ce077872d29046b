#pragma once
// Typing as a person does: one key press and release per character, also
// for characters no key of a Latin keyboard carries (Chinese text).

#include <QString>

class QWidget;

// Sends each character of text to widget as a key event with that text.
void TypeText(QWidget *widget, const QString &text);
