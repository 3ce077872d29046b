#include "ProjectFileStamps.h"

#include "TDirItem.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> ignoreChangeTime{false};

qint64 nanoseconds(const struct timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool sameLook(const ProjectFileStamps::Look &a, const ProjectFileStamps::Look &b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           (ignoreChangeTime.load() || a.changed == b.changed);
}

} // namespace

ProjectFileStamps::Look ProjectFileStamps::Of(const struct stat &st) {
    Look look;
    look.device = quint64(st.st_dev);
    look.inode = quint64(st.st_ino);
    look.size = qint64(st.st_size);
    look.modified = nanoseconds(st.st_mtim);
    look.changed = nanoseconds(st.st_ctim);
    return look;
}

qint64 ProjectFileStamps::Now() {
    struct timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

void ProjectFileStamps::Record(const QString &name, const Look &look, qint64 takenAt, const TDirItem &entry) {
    Stamp stamp;
    stamp.look = look;
    stamp.trusted = look.modified < takenAt - TimeStep;
    stamp.crc = entry.CentralDir.Crc32;
    stamp.size = entry.uncompressedSize();
    stamp.compressed = entry.compressedSize();
    stamps_.insert(name, stamp);
}

bool ProjectFileStamps::Holds(const QString &name, const Look &now, const TDirItem &entry) const {
    const auto it = stamps_.constFind(name);
    return it != stamps_.constEnd() && it->trusted && sameLook(it->look, now) && it->crc == entry.CentralDir.Crc32 &&
           it->size == entry.uncompressedSize() && it->compressed == entry.compressedSize() &&
           qint64(it->size) == now.size;
}

void ProjectFileStamps::IgnoreChangeTimeForTests(bool ignore) { ignoreChangeTime = ignore; }
