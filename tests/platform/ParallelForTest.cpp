// Steps run at once on the pool's threads: each exactly once; a polled run
// that is stopped has finished exactly its first steps and started no other;
// a step or poll that throws leaves only once no other thread is in a step.

#include "ParallelFor.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QSet>
#include <QThread>

#include <QElapsedTimer>

#include <atomic>
#include <stdexcept>
#include <string>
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

// Waits up to five seconds for done().
template <class Done>
void waitFor(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QThread::yieldCurrentThread();
}

// A step or the poll throws while other threads are in their steps (or a
// helper's step throws): the exception reaches the caller only once every
// other step has finished, and no step starts after it has.
TEST(ParallelFor, AThrowLeavesOnlyOnceNoOtherThreadIsInAStep) {
    enum Thrower { StepHere, StepHerePolled, Poll, StepOfAHelper };
    const struct {
        const char *name;
        Thrower thrower;
    } cases[] = {
        {"a step on the calling thread", StepHere},
        {"a step on the calling thread of a polled run", StepHerePolled},
        {"the poll", Poll},
        {"a step on another thread", StepOfAHelper},
    };
    QThread *caller = QThread::currentThread();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> inStep{0}, helperSteps{0}, lateSteps{0};
        std::atomic<bool> returned{false}, helperThrew{false};
        const std::function<void(int)> step = [&](int) {
            if (returned.load())
                lateSteps.fetch_add(1);
            const bool here = QThread::currentThread() == caller;
            if (here && (c.thrower == StepHere || c.thrower == StepHerePolled)) {
                waitFor([&] { return inStep.load() > 0; });
                throw std::runtime_error("step");
            }
            if (!here && c.thrower == StepOfAHelper && !helperThrew.exchange(true))
                throw std::runtime_error("helper");
            inStep.fetch_add(1);
            if (!here)
                helperSteps.fetch_add(1);
            QThread::msleep(20);
            inStep.fetch_sub(1);
        };
        const std::function<bool()> poll = [&] {
            if (c.thrower == Poll) {
                waitFor([&] { return inStep.load() > 0; });
                throw std::runtime_error("poll");
            }
            return true;
        };
        std::string thrown;
        int stillInStep = -1;
        try {
            if (c.thrower == StepHere || c.thrower == StepOfAHelper)
                ParallelFor(200, 4, step);
            else
                ParallelForPolled(200, 4, step, poll);
        } catch (const std::runtime_error &e) {
            stillInStep = inStep.load();
            thrown = e.what();
        }
        returned.store(true);
        EXPECT_EQ(thrown, c.thrower == StepOfAHelper ? "helper" : c.thrower == Poll ? "poll" : "step");
        EXPECT_GT(helperSteps.load() + int(helperThrew.load()), 0) << "no other thread took part";
        EXPECT_EQ(stillInStep, 0);
        QThread::msleep(100);
        EXPECT_EQ(lateSteps.load(), 0);
        EXPECT_EQ(inStep.load(), 0);
    }
    // The pools are whole afterwards.
    StepLog plain(100), polled(100);
    ParallelFor(100, 4, [&](int i) { plain.Ran(i); });
    EXPECT_EQ(ParallelForPolled(100, 4, [&](int i) { polled.Ran(i); }, [] { return true; }), 100);
    EXPECT_TRUE(plain.RanExactlyFirst(100));
    EXPECT_TRUE(polled.RanExactlyFirst(100));
}

} // namespace
