#pragma once
// What the archives a project's saves write hold of the files of its working
// folder: for each entry, how the file looked (device, inode, size,
// modification and change times) when the entry took its bytes from it, or
// gave them to it, and the CRC-32 of the entry's stored data then. An entry
// is known by that CRC and its sizes, so the working copy's entry of a file
// unchanged since is the one a save wrote into the project file alone. A
// save takes an entry over as it is, without compressing its file again,
// only while the file still looks that way and the entry is still the one
// recorded; the commit then checks the stored data it copies against the
// recorded CRC.
//
// A look is trusted only when it was settled (FileLook): a look taken within
// the step of the clock of the file's last write or change is never trusted
// alone; while it stays unchanged, the file is read and its bytes compared
// with the entry's (no compression), and the look is recorded again as of
// that save. Such files can also be settled between saves, off the window's
// thread, once their looks are older than the step (Unsettled, Settle,
// Settled).

#include "FileLook.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

struct TDirItem;
class TKARDirArray;

class ProjectFileStamps {
public:
    // The entry holds the bytes of the file that looked like `look` at
    // `takenAt` (a moment before the look was taken).
    void Record(const QString &name, const FileLook &look, qint64 takenAt, const TDirItem &entry);
    // True when the entry (found under name) still holds the bytes of the
    // file that now looks like `now`. A look not settled when it was
    // recorded holds only when BeginSave found the file's bytes to be the
    // entry's; it is then recorded again by the next Confirm.
    bool Holds(const QString &name, const FileLook &now, const TDirItem &entry) const;
    // Records again, as taken at takenAt, the looks that Holds confirmed by
    // reading since the last BeginSave (their save's moment).
    void Confirm(qint64 takenAt);
    // Starts a save of the working folder whose files (name, look) are
    // given: confirmations of an earlier, failed one are dropped, and the
    // files whose looks are not settled are read, several at a time, and
    // compared with their entries.
    void BeginSave(const QList<QPair<QString, FileLook>> &files, const QString &folder);
    // Gives each unchanged entry of items that is the one recorded the CRC of
    // its stored data, for the commit to check as it copies it: entries taken
    // from files as well as those kept without a file.
    void Arm(TKARDirArray &items) const;
    // A file whose look is not trusted, with what its bytes must be.
    struct Pending {
        QString name;
        FileLook look;
        quint64 size = 0;
        quint32 crc = 0;
    };
    // The files recorded with looks not trusted.
    std::vector<Pending> Unsettled() const;
    // Of files (in folder, which ends in "/"), those whose looks, still as
    // recorded, are now settled and whose bytes are then found to be their
    // entries': reads files, for any thread. Stops early when stop is set.
    static std::vector<Pending> Settle(const std::vector<Pending> &files, const QString &folder,
                                       const std::atomic<bool> &stop);
    // Trusts the looks of files Settle found, unless recorded anew since.
    void Settled(const std::vector<Pending> &found);

    // An entry the archive holds with no file in the working folder (the open
    // left it out, or it was taken again from the project file): what it
    // holds and the CRC of its stored data. Clear leaves these.
    void Keep(const QString &name, const TDirItem &entry, quint32 storedCrc);
    // True when a stamp (of a file or a kept entry) records under name an
    // entry holding bytes of this CRC-32 and size.
    bool Records(const QString &name, quint32 crc, quint64 size) const;
    QStringList KeptNames() const { return kept_.keys(); }
    // Keeps every entry of the archive at path (items, its directory) that is
    // neither a folder nor among unpacked, its stored data read once.
    void KeepAllBut(const QString &path, const TKARDirArray &items, const QList<int> &unpacked);
    // The CRC-32 of the stored data of entry in the archive file; none when
    // it cannot be read whole.
    static std::optional<quint32> StoredDataCrc(QIODevice *archive, const TDirItem &entry);
    void Forget(const QString &name) {
        stamps_.remove(name);
        confirmed_.remove(name);
        readAhead_.remove(name);
    }
    void Clear() {
        stamps_.clear();
        confirmed_.clear();
        readAhead_.clear();
    }
    int Count() const { return int(stamps_.size()); }

    // For tests: files whose change time does not follow their writes (as
    // on FAT, where it is the time of creation) are played by ignoring it.
    static void IgnoreChangeTimeForTests(bool ignore);
    // For tests: how many files the saves' BeginSave have read so far.
    static int SaveReadsForTests();

private:
    struct Stamp {
        FileLook look;
        bool trusted = false;
        quint32 crc = 0;
        quint64 size = 0;
        quint64 compressed = 0;
        std::optional<quint32> stored;
    };
    bool isRecorded(const Stamp &stamp, const TDirItem &entry) const;
    QHash<QString, Stamp> stamps_;
    QHash<QString, Stamp> kept_;
    mutable QHash<QString, FileLook> confirmed_;
    QHash<QString, FileLook> readAhead_; // files found to hold their entry's bytes, as they looked
};
