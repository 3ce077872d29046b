#pragma once
// What running copies of the program know of each other, in place of the
// Windows global atom table and top-level window lookup that the start-up
// check uses.
//
// A per-user record ("running.json" in TempFolder) lists, for each running
// copy (process id and start time), the atoms it added and the captions of
// its top-level windows. Entries of processes that have ended are ignored
// and dropped at the next change, so a copy that crashed leaves nothing that
// counts. Changes are locked read-modify-writes with atomic replace.
//
// Atoms behave like global atoms: names match without regard to letter case,
// adding a name that exists gives the same atom value (0xC000 and up) and
// another reference, deleting removes one reference.

#include <QString>
#include <QStringList>

class ProgramInstances {
public:
    // Adds a reference to the atom of name for this process; 0 on failure.
    static quint16 GlobalAddAtom(const QString &name);
    // The atom of name held by any running copy, or 0.
    static quint16 GlobalFindAtom(const QString &name);
    // Removes one reference to atom (this process's first); false when no
    // running copy holds it.
    static bool GlobalDeleteAtom(quint16 atom);

    // Replaces the captions this process shows to other copies.
    static void PublishWindowCaptions(const QStringList &captions);
    // Keeps this process's published captions equal to the titles of its
    // top-level windows from now on (call once at start).
    static void WatchTopLevelWindows();
    // True when a top-level window of this process or a published caption of
    // a running copy is exactly caption.
    static bool FindWindow(const QString &caption);

    // The record file in use now.
    static QString RecordFileName();
};
