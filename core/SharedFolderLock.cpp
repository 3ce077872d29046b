/*
 * Holds a shared flock on a descriptor of the folder itself, opened read-only without following a
 * link. The descriptor is the lock: a move hands it on and leaves -1 behind, and closing it
 * releases the lock.
 */
#include "SharedFolderLock.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SharedFolderLock::SharedFolderLock(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // 20 tries 50 ms apart, about one second; any error other than would-block or an interrupt
    // stops at once, and on failure the descriptor is closed so fd_ stays -1.
    for (int tries = 0; tries < 20; ++tries) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(fd);
}

SharedFolderLock::~SharedFolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // the lock goes with the last handle
}

SharedFolderLock::SharedFolderLock(SharedFolderLock &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SharedFolderLock &SharedFolderLock::operator=(SharedFolderLock &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}
