#pragma once
// The settings files this process has read or written, each kept parsed, so
// that the many reads a start or a dialog makes of one large file, and the
// writes among them, parse it once.
//
// Every read still looks at the file. Without reading it again, a kept text
// counts only while the file is the very one it was read from (device,
// inode, size, modification and change times equal) and its content was
// last changed clearly before that read (two seconds, more than any file
// system's time step), so that a change in the same time step cannot go
// unseen. Otherwise the file is read, and a kept text of exactly the same
// bytes is taken instead of parsing them again. Either way a read gives
// what the file holds now, as when it was parsed afresh.

#include "TIniFile.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class IniText;

class IniTextCache {
public:
    // The text of the file as it is now. A missing or unreadable file gives
    // an empty text, as does a file larger than maxBytes, which is not read;
    // the first such file of each name is told to the clerk (once the event
    // loop runs: a read may come at any moment).
    static std::shared_ptr<const IniText> Current(const QString &fileName, qint64 maxBytes = TIniFile::MaxFileBytes);
    // The text of bytes, which fileName holds now (read under its lock by a
    // writer): a kept text of the same bytes, else the bytes parsed.
    static std::shared_ptr<const IniText> Parsed(const QString &fileName, const QByteArray &bytes);
    // The size of the file when it is there and larger than maxBytes (one
    // look at it). A write raises with it; a read tells the clerk.
    static std::optional<qint64> Refused(const QString &fileName, qint64 maxBytes);
    // What is said of such a file: its name, its size and the bound, no end
    // to the sentence.
    static QString RefusedText(const QString &fileName, qint64 size, qint64 maxBytes);
    // The failure of a write to such a file.
    static QString RefusedWriteText(const QString &fileName, qint64 size, qint64 maxBytes);
    // This process has replaced fileName with bytes, whose text is text.
    static void Wrote(const QString &fileName, const QByteArray &bytes, const std::shared_ptr<const IniText> &text);
};
