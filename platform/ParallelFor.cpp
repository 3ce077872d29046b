#include "ParallelFor.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace {

// Milliseconds between polls while this thread waits for the helpers.
constexpr int WaitingPoll = 50;

// Hands out the steps in order, to this thread and to up to maxThreads - 1
// helpers of the pool; between its own steps, and while it waits for
// the helpers' last ones, this thread calls between(), whose false answer
// stops the handing out. Returns once every step handed out has finished:
// the number of them.
int RunSteps(QThreadPool *pool, int count, int maxThreads, const std::function<void(int)> &work,
             const std::function<bool()> &between) {
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    const auto run = [&](bool polling) {
        while (!stop.load()) {
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            work(i);
            if (polling && !between())
                stop.store(true);
        }
    };
    QSemaphore finished;
    int helpers = 0;
    for (int i = 1; i < count && i < maxThreads; ++i) {
        if (!pool->tryStart([&] {
                run(false);
                finished.release();
            }))
            break;
        ++helpers;
    }
    run(bool(between));
    if (!between)
        finished.acquire(helpers);
    else
        while (!finished.tryAcquire(helpers, WaitingPoll))
            if (!between())
                stop.store(true);
    // Every index below this was handed out, and each was worked on.
    return std::min(next.load(), count);
}

} // namespace

void ParallelFor(int count, int maxThreads, const std::function<void(int)> &work) {
    RunSteps(QThreadPool::globalInstance(), count, maxThreads, work, {});
}

int ParallelForPolled(int count, int maxThreads, const std::function<void(int)> &work,
                      const std::function<bool()> &poll) {
    return RunSteps(LongRunPool(), count, maxThreads, work, poll);
}

Q_GLOBAL_STATIC(QThreadPool, longRunPool)

QThreadPool *LongRunPool() { return longRunPool(); }
