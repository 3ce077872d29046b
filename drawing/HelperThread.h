#pragma once
// A thread of the process that takes part of one large load's work. A load
// claims it before it reads the file, which wakes it: a sleeping thread takes
// tens of microseconds to wake, so it then waits for its job spinning, for a
// bounded time, and sleeps again when none came or the claim went. One claim
// at a time; a caller that finds the helper claimed does its work alone. The
// thread starts with the first claim and is stopped and joined at exit.

#include <atomic>
#include <memory>
#include <thread>

class HelperThread {
public:
    using Job = void (*)(void *context);

    // Gives the helper back when it goes.
    struct Release {
        void operator()(HelperThread *helper) const { helper->release(); }
    };
    using Claim = std::unique_ptr<HelperThread, Release>;

    // Claims the helper and wakes it; empty when another caller holds it or
    // the process may run on one processor only.
    static Claim claim();

    // Runs job(context) on the helper; at most one job per claim.
    void run(Job job, void *context);
    // Waits until the job given to run has returned; what it wrote is then
    // seen by the caller.
    void wait();
    // Waits while flag holds value (acquire): spinning, then yielding.
    static void waitWhile(const std::atomic<int> &flag, int value);

    HelperThread(const HelperThread &) = delete;
    HelperThread &operator=(const HelperThread &) = delete;

private:
    enum State { Idle, Claimed, Posted, Done };

    HelperThread();
    ~HelperThread();
    static HelperThread *instance();
    // Waits for the job, if any, and ends the claim.
    void release();
    void loop();
    // Waits for a job of the claim, runs it, and returns; also when the
    // claim ends or the spin time is up.
    void serve();
    void wake();

    std::atomic<int> state_{Idle};
    // Counts the wake-ups the thread sleeps on.
    std::atomic<unsigned> wakes_{0};
    std::atomic<bool> stopping_{false};
    Job job_ = nullptr;
    void *context_ = nullptr;
    std::thread thread_;
};
