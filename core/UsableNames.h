#pragma once
// Which entry names a folder on this machine can hold as files: no part of
// a name longer than its file system takes (a file's with room for the
// hidden name ReplaceFile first writes it under), and no path longer than
// the system takes. An entry of a project whose name fails is left out of
// the working folder by the open and never taken for a file that is gone.

#include <QString>

#include <vector>

class TKARDirArray;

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
    qsizetype folderBytes_ = 0; // the folder's name, encoded
};

// The entries of a project file the open leaves in it instead of unpacking
// them, and why. Decided by the entries' names and declared sizes alone, so
// that the open and every save (which keeps these entries as they are)
// agree whatever the working folder holds.
class EntriesLeftOut {
public:
    enum class Reason : unsigned char {
        None,     // may be unpacked
        BadName,  // no name, no file's name ("T/."), or one that leads out of the folder
        SameFile, // lands on the file of another entry, or on a folder
        LongName, // a name the folder cannot hold (UsableNames)
        TooLarge, // declares more than a file of its kind may have
    };

    // items: a project file's directory; folder: the working folder;
    // tableBase: the tree table's name without extension.
    EntriesLeftOut(const TKARDirArray &items, const QString &folder, const QString &tableBase);
    Reason Of(int index) const { return reasons_.at(size_t(index)); }

    // The most a file of entry name's kind may have (a workbook, a sketch
    // beside the table); 0 for a kind without a bound.
    static qint64 BoundOf(const QString &name, const QString &tableBase);

private:
    std::vector<Reason> reasons_;
};
