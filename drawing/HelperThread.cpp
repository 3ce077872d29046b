/*
 * Runs one background thread that one caller at a time may claim and hand a single job to. The
 * state goes from Idle to Claimed through claim's compare-exchange, to Posted in run, to Done once
 * the thread has run the job, and back to Idle in release after waiting. Stopping ends the loop
 * when the static helper is destroyed. Waiting spins first and then blocks on the atomic, so a
 * short job returns without a sleep.
 */
#include "HelperThread.h"

#include <QThread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __linux__
#include <pthread.h>
#endif

namespace {

void spinPause() {
#ifdef __SSE2__
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

HelperThread::HelperThread() {
    thread_ = std::thread([this] { loop(); });
#ifdef __linux__
    pthread_setname_np(thread_.native_handle(), "drawing-helper");
#endif
}

HelperThread::~HelperThread() {
    state_.store(Stopping, std::memory_order_release);
    state_.notify_all();
    thread_.join();
}

HelperThread *HelperThread::instance() {
    // A helper only where a second processor can run it beside the caller.
    static const bool useful = QThread::idealThreadCount() > 1;
    if (!useful)
        return nullptr;
    static HelperThread helper;
    return &helper;
}

HelperThread::Claim HelperThread::claim() {
    HelperThread *helper = instance();
    int idle = Idle;
    // Only an Idle helper can be claimed, so a second caller gets an empty claim until the holder
    // releases, even after its job is Done.
    if (!helper || !helper->state_.compare_exchange_strong(idle, Claimed, std::memory_order_acquire))
        return Claim();
    return Claim(helper);
}

void HelperThread::run(Job job, void *context) {
    job_ = job;
    context_ = context;
    state_.store(Posted, std::memory_order_release);
    state_.notify_one();
}

void HelperThread::wait() {
    for (int spins = 0; state_.load(std::memory_order_acquire) == Posted; ++spins) {
        // About 65536 pauses, then a blocking wait that loop's notify_all after Done ends.
        if (spins < 1 << 16)
            spinPause();
        else
            state_.wait(Posted, std::memory_order_acquire);
    }
}

void HelperThread::waitWhile(const std::atomic<int> &flag, int value) {
    for (int spins = 0; flag.load(std::memory_order_acquire) == value; ++spins) {
        if (spins < 1 << 12)
            spinPause();
        else
            std::this_thread::yield();
    }
}

void HelperThread::release() {
    wait();
    state_.store(Idle, std::memory_order_release);
}

void HelperThread::loop() {
    for (;;) {
        const int state = state_.load(std::memory_order_acquire);
        if (state == Stopping)
            return;
        if (state == Posted) {
            job_(context_);
            state_.store(Done, std::memory_order_release);
            state_.notify_all();
            continue;
        }
        // Sleeps until the state changes and it is woken.
        state_.wait(state, std::memory_order_acquire);
    }
}
