#pragma once
// How a file looks to a reader that keeps what it read from it: its device,
// inode, size and modification and change times. An equal look later says
// the file was neither replaced nor written since, provided the first look
// was settled: both its times lie clearly before the look was taken (by
// more than the coarsest step of file times, FAT's two seconds), because a
// write within the same step of the clock may leave every time as it was.
// Both count: a file given back an old modification time (as extraction,
// `cp -p`, `tar` and `rsync -t` leave it) carries a fresh change time only.
//
// The rule takes the file system's clock to be the one this program reads
// (FileLook::Now), as it is for local disks and for a shared folder whose
// server stamps times by a clock kept in step. A folder on another machine
// whose clock runs behind by more than the step can make a fresh look seem
// settled; such a folder is not a safe place for a working folder.

#include <QString>
#include <QtGlobal>

#include <optional>

struct stat;

struct FileLook {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;

    static FileLook Of(const struct stat &st);
    // The look of the file at path (through a final link), none when the
    // file cannot be looked at.
    static std::optional<FileLook> At(const QString &path);
    // The present moment in the terms of file times, to be taken before the
    // looks it goes with.
    static qint64 Now();

    // The coarsest step of file times on the file systems the program's
    // files may live on.
    static constexpr qint64 TimeStep = 2'000'000'000;
    // True when a look taken at takenAt is settled: its modification and
    // change times both more than a step before takenAt.
    bool SettledBefore(qint64 takenAt) const {
        return modified < takenAt - TimeStep && changed < takenAt - TimeStep;
    }

    bool operator==(const FileLook &) const = default;

    // For tests: looks taken with times in whole seconds, as a file system
    // of one-second times gives them.
    static void WholeSecondsForTests(bool whole);
};
