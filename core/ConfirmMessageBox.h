#pragma once
// A question that must reach the user even when information dialogs are
// switched off: the confirmation of something that cannot be undone
// (deleting a property, a definition, a drop-down list). ShowMessageBox
// answers Yes by itself in that mode; this never does.

#include <QString>
#include <QtGlobal>

// The program's message dialog, always shown; returns the pressed button's
// result (2 when closed otherwise).
int ShowConfirmMessageBox(const QString &caption, const QString &text, quint8 kind, quint16 buttons);
