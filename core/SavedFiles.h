#pragma once
// The files of an open worksheet as its last save left them. Before a file
// changes for the first time after a save it is kept aside (a hidden file
// beside it, or a note that it did not exist); a save drops what was kept,
// and a window closed without saving puts every file back. A file is known
// by an id of the caller's: its path may change meanwhile (a worksheet
// that changes keys takes its files along).

#include <QList>
#include <QString>

#include <functional>

class SavedFiles {
public:
    SavedFiles() = default;
    ~SavedFiles(); // what was kept is dropped
    SavedFiles(const SavedFiles &) = delete;
    SavedFiles &operator=(const SavedFiles &) = delete;

    // Before the file at path (id) changes. False, with why, when it cannot
    // be kept.
    bool Keep(const QString &id, const QString &path, QString *why);
    // Takes the file away (kept as by Keep, moved aside without needing
    // space). False, with why, when the file stays.
    bool Remove(const QString &id, const QString &path, QString *why);
    bool Contains(const QString &id) const;
    bool IsEmpty() const { return kept_.isEmpty(); }

    // The changes are saved: what was kept goes.
    void Accept();

    // A file Restore could not put back: why, and where its saved version
    // stays.
    struct NotRestored {
        QString id;
        QString text;
    };
    // Every file as it was at the save, found by pathOf(id) now. A file
    // that cannot be put back stays aside, hidden, rather than lost, and is
    // in the answer.
    [[nodiscard]] QList<NotRestored> Restore(const std::function<QString(const QString &id)> &pathOf);

    // For tests: from now on Keep fails for a file that exists, as where it
    // can neither be linked nor copied, for the reason errorNumber gives
    // (0 ends it).
    static void SetKeepFailureForTests(int errorNumber);

private:
    struct Kept {
        QString id;
        QString aside; // empty: there was no file
    };
    QList<Kept> kept_;
};
