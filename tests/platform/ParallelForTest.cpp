// Steps run at once on the pool's threads: each exactly once; a polled run
// that is stopped has finished exactly its first steps and started no other.

#include "ParallelFor.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>
#include <vector>

namespace {

// Which steps ran, how often, and on how many threads.
struct StepLog {
    explicit StepLog(int count) : runs(size_t(count)) {}
    void Ran(int i) {
        runs[size_t(i)].fetch_add(1);
        QMutexLocker lock(&mutex);
        threads.insert(QThread::currentThread());
    }
    // The steps that ran once each form [0, n), and no other ran.
    bool RanExactlyFirst(int n) const {
        for (size_t i = 0; i < runs.size(); ++i)
            if (runs[i].load() != (int(i) < n ? 1 : 0))
                return false;
        return true;
    }
    std::vector<std::atomic<int>> runs;
    QMutex mutex;
    QSet<QThread *> threads;
};

TEST(ParallelFor, EveryStepRunsOnceOnAtMostTheThreadsAllowed) {
    for (const int maxThreads : {1, 3, 8}) {
        StepLog plain(200), polled(200);
        ParallelFor(200, maxThreads, [&](int i) { plain.Ran(i); });
        const int ran = ParallelForPolled(200, maxThreads, [&](int i) { polled.Ran(i); }, [] { return true; });
        EXPECT_TRUE(plain.RanExactlyFirst(200)) << maxThreads;
        EXPECT_EQ(ran, 200) << maxThreads;
        EXPECT_TRUE(polled.RanExactlyFirst(200)) << maxThreads;
        EXPECT_LE(plain.threads.size(), maxThreads);
        EXPECT_LE(polled.threads.size(), maxThreads);
    }
    EXPECT_EQ(ParallelForPolled(0, 8, [](int) { ADD_FAILURE(); }, [] { return true; }), 0);
}

// On one thread the poll follows every step: the run ends right after the
// step whose poll said no.
TEST(ParallelFor, APolledRunOnOneThreadStopsAfterTheStepItWasToldAt) {
    StepLog log(50);
    int polls = 0;
    const int ran = ParallelForPolled(50, 1, [&](int i) { log.Ran(i); }, [&] { return ++polls < 7; });
    EXPECT_EQ(ran, 7);
    EXPECT_EQ(polls, 7);
    EXPECT_TRUE(log.RanExactlyFirst(7));
}

// The helpers hold their steps until this thread, told to stop after its
// own first step, polls again while it waits for them: what they had taken
// still finishes, nothing more is handed out, and the answer counts exactly
// the steps that ran, which are the first ones.
TEST(ParallelFor, AStoppedRunHasFinishedExactlyItsFirstSteps) {
    QThread *caller = QThread::currentThread();
    for (int round = 0; round < 10; ++round) {
        StepLog log(100);
        int polls = 0;
        std::atomic<bool> stopped{false};
        const int ran = ParallelForPolled(
            100, 8,
            [&](int i) {
                while (QThread::currentThread() != caller && !stopped.load())
                    QThread::yieldCurrentThread();
                log.Ran(i);
            },
            [&] {
                if (++polls > 1)
                    stopped.store(true);
                return false;
            });
        EXPECT_GE(ran, 1);
        EXPECT_LE(ran, 8);
        EXPECT_TRUE(log.RanExactlyFirst(ran)) << "round " << round << ", " << ran << " ran";
    }
}

} // namespace
