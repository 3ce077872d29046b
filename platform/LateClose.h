#pragma once
// Closing the last descriptor of a file that was replaced or removed frees
// every block the file held before close returns: tens of milliseconds for
// an archive of tens of megabytes, spent on the thread that closes. A
// descriptor handed here is closed on a thread of the global pool instead.

namespace LateClose {

// Takes fd (negative: nothing) and closes it soon, off this thread.
void Close(int fd);
// Closes a copy of fd so, for a caller about to close fd itself: its own
// close is then not the last one. Nothing when fd cannot be copied.
void CloseCopyOf(int fd);
// Waits until every descriptor handed over is closed.
void Wait();

} // namespace LateClose
