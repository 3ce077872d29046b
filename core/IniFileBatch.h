#pragma once
// Many changes to one INI file (a ".dpd" or ".prp" export, saving every
// drop-down list) made as one replacement of the file: the changes go into a
// staging copy in the program's temporary folder through TIniFile, and
// Commit puts the finished content in place in one atomic write. A failure
// anywhere leaves the target as it was, never half of the lists.
//
// Also the rules of what an INI file can hold as a key or a section name, so
// callers refuse such texts before they reach a write.

#include "ScratchFolder.h"
#include "TIniFile.h"

#include <QString>

#include <memory>

class IniFileBatch {
public:
    // Stages a copy of target (an empty staging file when target is
    // missing), a file of at most maxBytes (TIniFile's bounds). Raises
    // EIniFileException when target cannot be read, is larger, or the
    // staging folder cannot be made.
    explicit IniFileBatch(const QString &target, qint64 maxBytes = TIniFile::MaxFileBytes);
    ~IniFileBatch();
    IniFileBatch(const IniFileBatch &) = delete;
    IniFileBatch &operator=(const IniFileBatch &) = delete;

    // The staging file; every change goes here until Commit.
    TIniFile &Ini() { return *ini_; }

    // Replaces target with the staged content in one atomic write (none
    // when the target holds that content already). Raises
    // EIniFileException when the target cannot be written; it is unchanged
    // then.
    void Commit();

    // A text that TIniFile can write as a key and read back as the same key:
    // not blank, no "=", no line break, not starting with "[" or ";", no
    // blanks around it.
    static bool CanBeKey(const QString &text);
    // A text that can be a section name and read back as the same name: not
    // blank, no "]" or line break, no blanks around it.
    static bool CanBeSection(const QString &text);

    // True when path names a readable file of text (no NUL byte, valid
    // GB18030) of at most maxBytes (by default a list or property file to
    // import); else false with a reason in *why.
    static bool IsIniText(const QString &path, QString *why, qint64 maxBytes = TIniFile::MaxListFileBytes);

private:
    QString target_;
    std::unique_ptr<ScratchFolder> folder_;
    std::unique_ptr<TIniFile> ini_;
};
