// A look is settled only when both its modification and change times lie
// more than a step before it was taken: an unpacked or `cp -p` file keeps
// an old modification time beside a fresh change time.

#include "FileLook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qint64 Second = 1'000'000'000;

TEST(FileLook, SettledOnlyWhenBothTimesAreOlderThanTheStep) {
    // Whole seconds, as a file system of one-second times gives them.
    const qint64 now = 1'700'000'100 * Second;
    struct Case {
        const char *name;
        qint64 modified, changed;
        bool settled;
    };
    const Case cases[] = {
        {"both an hour old", now - 3600 * Second, now - 3600 * Second, true},
        {"written in this second", now, now, false},
        {"an old date, changed in this second", now - 3600 * Second, now, false},
        {"an old date, changed within the step", now - 3600 * Second, now - FileLook::TimeStep + Second, false},
        {"a fresh date on an old change", now - Second, now - 3600 * Second, false},
        {"both just past the step", now - FileLook::TimeStep - Second, now - FileLook::TimeStep - Second, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileLook look;
        look.modified = c.modified;
        look.changed = c.changed;
        EXPECT_EQ(look.SettledBefore(now), c.settled);
    }
}

// A file given back an hour-old modification time, as extraction leaves it,
// is not settled: its change time is the present.
TEST(FileLook, AFileGivenBackAnOldTimeIsNotSettled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unpacked.cll"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("bytes"), 5);
    file.close();
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const qint64 takenAt = FileLook::Now();
    const std::optional<FileLook> look = FileLook::At(path);
    ASSERT_TRUE(look);
    EXPECT_LT(look->modified, takenAt - FileLook::TimeStep);
    EXPECT_FALSE(look->SettledBefore(takenAt));
    EXPECT_TRUE(look->SettledBefore(takenAt + 2 * FileLook::TimeStep));
}

} // namespace
