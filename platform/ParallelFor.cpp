#include "ParallelFor.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Milliseconds between polls while this thread waits for the helpers.
constexpr int WaitingPoll = 50;

// What the helpers share with this thread. Each helper holds it until its
// runnable is gone: a helper is still inside release() when this thread may
// already have seen the count and returned.
struct StepsShared {
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    QSemaphore finished;
    // The first exception a helper's step threw.
    std::mutex failedLock;
    std::exception_ptr failed;

    void fail(std::exception_ptr e) {
        stop.store(true);
        const std::lock_guard lock(failedLock);
        if (!failed)
            failed = std::move(e);
    }
};

// Stops the handing out and waits for the helpers started so far, however
// the frame that started them is left: they reach into it until then.
class HelpersJoined {
public:
    explicit HelpersJoined(StepsShared &s) : s_(s) {}
    ~HelpersJoined() {
        s_.stop.store(true);
        s_.finished.acquire(helpers);
    }
    HelpersJoined(const HelpersJoined &) = delete;
    HelpersJoined &operator=(const HelpersJoined &) = delete;

    int helpers = 0;

private:
    StepsShared &s_;
};

// Hands out the steps in order, to this thread and to up to maxThreads - 1
// helpers of the pool; between its own steps, and while it waits for the
// helpers' last ones, this thread calls between(), whose false answer stops
// the handing out. Returns once every step handed out has finished: the
// number of them. An exception of a step or of between() stops the handing
// out and leaves only once every helper has stopped: this thread's own at
// once, a helper's (the first) rethrown here.
int RunSteps(QThreadPool *pool, int count, int maxThreads, const std::function<void(int)> &work,
             const std::function<bool()> &between) {
    const auto shared = std::make_shared<StepsShared>();
    StepsShared &s = *shared;
    // Used by the helpers only before they release finished.
    const auto run = [&s, count, &work, &between](bool polling) {
        while (!s.stop.load()) {
            const int i = s.next.fetch_add(1);
            if (i >= count)
                return;
            work(i);
            if (polling && !between())
                s.stop.store(true);
        }
    };
    int handedOut = 0;
    {
        HelpersJoined joined(s);
        for (int i = 1; i < count && i < maxThreads; ++i) {
            if (!pool->tryStart([shared, &run] {
                    try {
                        run(false);
                    } catch (...) {
                        shared->fail(std::current_exception());
                    }
                    shared->finished.release();
                }))
                break;
            ++joined.helpers;
        }
        run(bool(between));
        if (!between) {
            s.finished.acquire(joined.helpers);
        } else {
            while (!s.finished.tryAcquire(joined.helpers, WaitingPoll))
                if (!between())
                    s.stop.store(true);
        }
        joined.helpers = 0;
        // Every index below this was handed out, and each was worked on.
        handedOut = std::min(s.next.load(), count);
    }
    if (s.failed)
        std::rethrow_exception(s.failed);
    return handedOut;
}

QThreadPool *longRunPool = nullptr;

// Ends the pool's threads while the application still stands.
void DropLongRunPool() {
    delete longRunPool;
    longRunPool = nullptr;
}

} // namespace

void ParallelFor(int count, int maxThreads, const std::function<void(int)> &work) {
    RunSteps(QThreadPool::globalInstance(), count, maxThreads, work, {});
}

int ParallelForPolled(int count, int maxThreads, const std::function<void(int)> &work,
                      const std::function<bool()> &poll) {
    return RunSteps(LongRunPool(), count, maxThreads, work, poll);
}

QThreadPool *LongRunPool() {
    if (!longRunPool) {
        longRunPool = new QThreadPool;
        qAddPostRoutine(DropLongRunPool);
    }
    return longRunPool;
}
