#pragma once
// Starting companion programs and opening documents, in place of the Windows
// shell's "open" verb.

#include <QString>
#include <QStringList>

class ShellServices {
public:
    // Starts program with the given arguments, each passed to it as one
    // argument as it stands (no shell sees them, so blanks, quotes and shell
    // characters in them are plain text). Nothing is started, and the result
    // is false, when program names no existing file or it cannot be started.
    // The program runs on its own; nobody waits for it.
    static bool StartProgram(const QString &program, const QStringList &arguments = {},
                             const QString &workingFolder = QString());

    // Opens a document with the desktop's default program for its type: a
    // local path (which must exist) or a URL with a scheme ("http:",
    // "https:", "mailto:", "file:"). False when the path does not exist or
    // the desktop has no program for it.
    static bool OpenDocument(const QString &pathOrUrl);
};
