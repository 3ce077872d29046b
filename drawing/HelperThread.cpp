#include "HelperThread.h"

#include <QThread>

#include <chrono>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __linux__
#include <pthread.h>
#endif

namespace {

// How long the woken helper waits for its job before it sleeps again: longer
// than the read of a large drawing file from the page cache.
constexpr std::chrono::microseconds SpinTime(1000);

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
    stopping_.store(true, std::memory_order_release);
    wake();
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
    if (!helper || !helper->state_.compare_exchange_strong(idle, Claimed, std::memory_order_acquire))
        return Claim();
    helper->wake();
    return Claim(helper);
}

void HelperThread::wake() {
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_one();
}

void HelperThread::run(Job job, void *context) {
    job_ = job;
    context_ = context;
    state_.store(Posted, std::memory_order_release);
    // A helper past its spin time sleeps until woken.
    wake();
}

void HelperThread::wait() {
    for (int spins = 0; state_.load(std::memory_order_acquire) == Posted; ++spins) {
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
    // A spinning helper sees the claim end and sleeps.
    state_.store(Idle, std::memory_order_release);
}

void HelperThread::loop() {
    unsigned seen = 0;
    while (!stopping_.load(std::memory_order_acquire)) {
        wakes_.wait(seen, std::memory_order_acquire);
        seen = wakes_.load(std::memory_order_acquire);
        serve();
    }
}

void HelperThread::serve() {
    const auto until = std::chrono::steady_clock::now() + SpinTime;
    for (unsigned spins = 1;; ++spins) {
        const int state = state_.load(std::memory_order_acquire);
        if (state == Posted) {
            job_(context_);
            state_.store(Done, std::memory_order_release);
            state_.notify_all();
            return;
        }
        if (state != Claimed || stopping_.load(std::memory_order_relaxed))
            return;
        spinPause();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() > until)
            return;
    }
}
