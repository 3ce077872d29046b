#pragma once
// The processor time the calling thread spends on some work: for the tests
// that bound what an operation costs, whatever else the machine runs at the
// time (a wall clock counts the other programs too).

#include <ctime>

// Milliseconds of this thread's processor time that work takes.
template <class Work>
long long processorMillis(Work work) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return (end.tv_sec - start.tv_sec) * 1000LL + (end.tv_nsec - start.tv_nsec) / 1000000;
}
