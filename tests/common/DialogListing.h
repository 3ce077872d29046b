#pragma once
// What a file dialog's list shows, read as a person reads it.

#include <QString>

class QFileDialog;

// The text the dialog's list shows for path in column; waits for the file
// system model's listing (a thread of its own) up to ten seconds, empty
// when none came.
QString DialogListedText(QFileDialog &dialog, const QString &path, int column);
