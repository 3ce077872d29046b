#pragma once
// A thread of the process that takes part of one large load's work: one
// claim at a time, and a caller that finds the helper claimed does its work
// alone. The thread starts with the first claim, sleeps between jobs, and is
// stopped and joined at exit.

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

    // Claims the helper; empty when another caller holds it or the process
    // may run on one processor only.
    static Claim claim();

    // Wakes the helper to run job(context); at most one job per claim.
    void run(Job job, void *context);
    // Waits until the job given to run has returned; what it wrote is then
    // seen by the caller.
    void wait();
    // Waits while flag holds value (acquire): spinning, then yielding.
    static void waitWhile(const std::atomic<int> &flag, int value);

    HelperThread(const HelperThread &) = delete;
    HelperThread &operator=(const HelperThread &) = delete;

private:
    enum State { Idle, Claimed, Posted, Done, Stopping };

    HelperThread();
    ~HelperThread();
    static HelperThread *instance();
    // Waits for the job, if any, and ends the claim.
    void release();
    void loop();

    std::atomic<int> state_{Idle};
    Job job_ = nullptr;
    void *context_ = nullptr;
    std::thread thread_;
};
