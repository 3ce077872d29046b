#pragma once
// Where the project dialogs appear when shown: over the main window or in
// the middle of the screen. (A dialog with an owner is centred on it by Qt.)

class QWidget;

// Centres dialog on the main window; on the screen when there is none.
void CenterOnMainWindow(QWidget *dialog);
// Centres dialog on the screen it is on (the primary screen by default).
void CenterOnScreen(QWidget *dialog);
// The window that asks a question now: the active modal dialog, else the
// active window, else the main window (none before it exists).
QWidget *AskingWindow();
// A dialog owned by a window that stays on top stays on top as well, so it
// never opens beneath its owner.
void KeepAboveOwner(QWidget *dialog);
