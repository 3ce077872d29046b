#include "ProjectFileStamps.h"

#include "TDirItem.h"

#include <atomic>

namespace {

std::atomic<bool> ignoreChangeTime{false};

bool sameLook(FileLook recorded, const FileLook &now) {
    if (ignoreChangeTime.load())
        recorded.changed = now.changed;
    return recorded == now;
}

} // namespace

void ProjectFileStamps::Record(const QString &name, const FileLook &look, qint64 takenAt, const TDirItem &entry) {
    Stamp stamp;
    stamp.look = look;
    stamp.trusted = look.SettledBefore(takenAt);
    stamp.crc = entry.CentralDir.Crc32;
    stamp.size = entry.uncompressedSize();
    stamp.compressed = entry.compressedSize();
    stamps_.insert(name, stamp);
}

bool ProjectFileStamps::Holds(const QString &name, const FileLook &now, const TDirItem &entry) const {
    const auto it = stamps_.constFind(name);
    return it != stamps_.constEnd() && it->trusted && sameLook(it->look, now) && it->crc == entry.CentralDir.Crc32 &&
           it->size == entry.uncompressedSize() && it->compressed == entry.compressedSize() &&
           qint64(it->size) == now.size;
}

void ProjectFileStamps::IgnoreChangeTimeForTests(bool ignore) { ignoreChangeTime = ignore; }
