#pragma once
// Which entry names a folder on this machine can hold as files: no part of
// a name longer than its file system takes (a file's with room for the
// hidden name ReplaceFile first writes it under), and no path longer than
// the system takes. An entry of a project whose name fails is left out of
// the working folder by the open and never taken for a file that is gone.

#include <QString>

class UsableNames {
public:
    // The limits of folder's file system (of its parent while folder is
    // not made yet).
    explicit UsableNames(const QString &folder);
    // Whether entry (relative, "/" or "\" between folders, a folder's with
    // a final "/") can be made below the folder.
    bool Holds(const QString &entry) const;

private:
    QString folder_;
    long nameMax_ = 255;
    long pathMax_ = 4096;
};
