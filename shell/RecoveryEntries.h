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
    bool readOnly = false; // the session might not write fileName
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
    // A running copy holds path: a live entry names it as its project file,
    // working copy or working folder, or it is a working folder whose lock
    // is held.
    // Whatever entry names such a path, the recovery never uses or deletes
    // it.
    static bool IsHeld(const QString &path);
    // Deletes the subkey; false when it did not go.
    static bool Remove(const QString &key);

    // The paths the recovery may use and delete: a working folder directly
    // in ProjectFile::WorkFoldersFolder named as the program names them
    // (seven capitals), a working copy directly in
    // ProjectFile::WorkingCopiesFolder ("~" and seven capitals, ".kpt");
    // neither a link. An entry naming anything else is not the program's.
    static bool IsOwnWorkFolder(const QString &path);
    static bool IsOwnWorkingCopy(const QString &path);

    // The newest change among a working folder's files (its lock left out);
    // invalid when it holds none.
    static QDateTime NewestFileTime(const QString &folder);
    // The entry's working folder when it is the program's own and still
    // there, else empty. Every save is copied from that folder, so it holds
    // the newest state of the tree table, workbooks, attachments and
    // sketches, whatever a kill cut short: packed into the working copy it
    // is what a restore gives back.
    static QString WorkFolderToPack(const RecoveryEntry &entry);
    // Removes the working folders under the program's temporary folder that
    // no recovery entry names and no running copy holds, and those a run
    // had begun to remove (FolderRemoval); the number removed.
    static int RemoveAbandonedWorkFolders();
};
