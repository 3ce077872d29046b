#pragma once
// Read-modify-write of a small file that several running copies of the
// program may change at the same moment (settings, key store, the record of
// running copies). A lock file beside the target ("<file>.lock", held by an
// flock, removed again afterwards, taken over when its owner died)
// serialises the changes; the new content replaces the old through
// ReplaceFile, so a reader never sees a half-written file and a crash or a
// full disk leaves the old or the new content.

#include "ReplaceFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class SharedFileUpdate {
public:
    // Receives the current content (empty when the file does not exist) and
    // returns the new content, or nothing to leave the file as it is.
    using Change = std::function<std::optional<QByteArray>(const QByteArray &current, bool exists)>;

    // Runs change under the lock and writes its result atomically. Returns
    // false with a reason in *error when the lock cannot be had within
    // timeoutMs, the file exists but cannot be read, or the new file cannot
    // be written; the file is then unchanged. An existing read-only file is
    // refused rather than replaced.
    // The file is written through ReplaceFile, durably unless mode says
    // otherwise (a record that is made again at every start).
    static bool apply(const QString &fileName, const Change &change, QString *error = nullptr,
                      int timeoutMs = 10000, ReplaceFile::Mode mode = ReplaceFile::Durable);

    // As apply, the change also telling how its content is written (a
    // change that leaves nothing worth keeping needs no sync).
    struct Content {
        QByteArray bytes;
        ReplaceFile::Mode mode = ReplaceFile::Durable;
    };
    using ContentChange = std::function<std::optional<Content>(const QByteArray &current, bool exists)>;
    static bool applyContent(const QString &fileName, const ContentChange &change, QString *error = nullptr,
                             int timeoutMs = 10000);

    // Reads the whole file without taking the lock (writers replace the file
    // atomically, so a read sees one complete version). Returns nothing when
    // the file exists but cannot be read; an empty array when it is missing.
    static std::optional<QByteArray> read(const QString &fileName);
    // Why read gave nothing, in Chinese with the file's path
    // ("没有读取的权限，不能读取“…”。").
    static QString ReadFailure(const QString &fileName);
};
