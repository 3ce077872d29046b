#pragma once
// The recovery entries of open projects in the key store
// ("OPENDINGPROJECT": one subkey per project with "ProjectName",
// "FileName", "TempFileName", "WorkFolder", "Time"), as the recovery window
// reads and removes them.
//
// An entry whose project a running copy of the program (this one included)
// has open is live: that copy holds the entry's recovery atom
// (ProjectFile::RecoveryAtomName). Only entries that are not live were left
// behind by runs that ended abnormally; those alone may be offered,
// restored or discarded.

#include <QDateTime>
#include <QList>
#include <QString>

struct RecoveryEntry {
    QString key;
    QString projectName;
    QString fileName;     // empty for a project that never had a file
    QString tempFileName; // the working copy
    QString workFolder;   // the unpacked project; empty in entries of older runs
    QDateTime time;       // invalid when missing or unreadable
};

class RecoveryEntries {
public:
    // Every entry in subkey order, live ones included.
    static QList<RecoveryEntry> ReadAll();
    // The entries left behind (not live), in subkey order.
    static QList<RecoveryEntry> ReadLeftBehind();
    // The entry of that subkey; false when it does not exist.
    static bool Find(const QString &key, RecoveryEntry &entry);
    static bool IsLive(const QString &key);
    // A running copy has a project of that file open (a live entry names
    // it).
    static bool IsFileOpen(const QString &path);
    // Deletes the subkey; false when it did not go.
    static bool Remove(const QString &key);

    // The newest change among a working folder's files (its lock left out);
    // invalid when it holds none.
    static QDateTime NewestFileTime(const QString &folder);
    // The entry's working folder when it still exists and holds a file
    // changed after the working copy was last written (the worksheets saved
    // since); else empty.
    static QString NewerWorkFolder(const RecoveryEntry &entry);
    // Removes the working folders under the program's temporary folder that
    // no recovery entry names and no running copy holds; the number removed.
    static int RemoveAbandonedWorkFolders();
};
