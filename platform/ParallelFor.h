#pragma once
// Runs a few independent slow steps at once (key derivations, file syncs),
// or many of them while a person watches (reading every workbook of a
// project).

#include <functional>

class QThreadPool;

// Calls work(i) for every i in [0, count), on this thread and on idle
// threads of the global pool, at most maxThreads at a time, and returns
// when every call has returned. This thread works too, so the steps are
// done even when the pool has no thread to spare.
// A step may throw anything, on any thread: no further step starts, the
// steps under way on other threads finish, and then the exception leaves
// here on this thread (the first one thrown on another thread when this
// thread's own steps threw none). Once this returns or throws, no other
// thread is in a step.
void ParallelFor(int count, int maxThreads, const std::function<void(int)> &work);

// As ParallelFor, for a long run this thread must not go silent in: after
// each step it does itself, and now and then while it waits for the other
// threads' last steps, this thread calls poll(); once poll answers false no
// further step starts. Answers how many steps ran; they are always
// the first ones, [0, answer), each of them finished. poll may throw as a
// step may: the run stops in the same way and the exception leaves here.
int ParallelForPolled(int count, int maxThreads, const std::function<void(int)> &work,
                      const std::function<bool()> &poll);

// The pool ParallelForPolled shares its steps out to, made on first use and
// ended with the application object; to be asked for on the user-interface
// thread. Not the global pool: painting on the user-interface thread (which
// poll may do) hands its own pieces to that one and waits for them, and
// would wait for the whole run.
QThreadPool *LongRunPool();
