#include "ParallelFor.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

void ParallelFor(int count, int maxThreads, const std::function<void(int)> &work) {
    std::atomic<int> next{0};
    const auto run = [&] {
        for (int i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    QSemaphore finished;
    int helpers = 0;
    QThreadPool *pool = QThreadPool::globalInstance();
    for (int i = 1; i < count && i < maxThreads; ++i) {
        if (!pool->tryStart([&] {
                run();
                finished.release();
            }))
            break;
        ++helpers;
    }
    run();
    finished.acquire(helpers);
}
