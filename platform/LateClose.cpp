/*
 * Hands each descriptor to the global thread pool to be closed, keeping a count of those not yet
 * closed under one mutex. Close raises the count before it starts the task, so a Wait called
 * afterwards blocks until that close is done and the last task wakes it.
 */
#include "LateClose.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Pending {
    QMutex mutex;
    QWaitCondition none;
    int count = 0;
};

Pending &pending() {
    static Pending p;
    return p;
}

} // namespace

void LateClose::Close(int fd) {
    if (fd < 0)
        return;
    {
        const QMutexLocker lock(&pending().mutex);
        ++pending().count;
    }
    QThreadPool::globalInstance()->start([fd] {
        ::close(fd);
        const QMutexLocker lock(&pending().mutex);
        if (--pending().count == 0)
            pending().none.wakeAll();
    });
}

void LateClose::CloseCopyOf(int fd) {
    if (fd >= 0)
        Close(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

void LateClose::Wait() {
    QMutexLocker lock(&pending().mutex);
    while (pending().count > 0)
        pending().none.wait(&pending().mutex);
}
