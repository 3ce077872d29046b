/*
 * Reads a file's identity, size and times from stat, and the present moment from the real-time
 * clock, all in nanoseconds since the epoch so that looks and Now compare directly.
 */
#include "FileLook.h"

#include <QFile>

#include <atomic>
#include <ctime>
#include <sys/stat.h>

namespace {

std::atomic<bool> wholeSeconds{false};

qint64 sinceEpochNs(const struct timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// When the test flag is set, the nanoseconds are dropped and only whole seconds remain.
qint64 fileTime(const struct timespec &t) { return wholeSeconds.load() ? qint64(t.tv_sec) * 1'000'000'000 : sinceEpochNs(t); }

} // namespace

FileLook FileLook::Of(const struct stat &st) {
    FileLook look;
    look.device = quint64(st.st_dev);
    look.inode = quint64(st.st_ino);
    look.size = qint64(st.st_size);
    look.modified = fileTime(st.st_mtim);
    look.changed = fileTime(st.st_ctim);
    return look;
}

std::optional<FileLook> FileLook::At(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Of(st);
}

qint64 FileLook::Now() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return sinceEpochNs(t);
}

void FileLook::WholeSecondsForTests(bool whole) { wholeSeconds = whole; }
