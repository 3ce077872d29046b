#pragma once
// Runs a few independent slow steps at once (key derivations, file syncs).

#include <functional>

// Calls work(i) for every i in [0, count), on this thread and on idle
// threads of the global pool, at most maxThreads at a time, and returns
// when every call has returned. This thread works too, so the steps are
// done even when the pool has no thread to spare.
void ParallelFor(int count, int maxThreads, const std::function<void(int)> &work);
