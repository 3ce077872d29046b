#pragma once
// How a file looks to a reader that keeps what it read from it: its device,
// inode, size and modification and change times. An equal look later says
// the file was neither replaced nor written since, provided the first look
// was settled: the file's content last changed clearly before it (by more
// than the coarsest step of file times, FAT's two seconds), because a write
// within the same step of the clock may leave every time as it was.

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
    // True when a look taken at takenAt is settled.
    bool SettledBefore(qint64 takenAt) const { return modified < takenAt - TimeStep; }

    bool operator==(const FileLook &) const = default;
};
