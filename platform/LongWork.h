#pragma once
// Long work on the user-interface thread: an import, a conversion, a batch
// print, a save. While any LongWork lives:
// - the window paints (LetPaint, the status bar's progress), but takes no
//   click or key of the person's: input meant for other commands is not
//   handled inside the work, and what reaches a window other than the dialog
//   the work itself is showing is dropped;
// - what the program starts by itself (the auto-save) waits for its next
//   turn (Running).
// Scopes nest; everything runs on the user-interface thread.

class LongWork {
public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    static bool Running();
    // Lets pending paints and timers run, never the person's input, which
    // is handled at the next turn of the event loop.
    static void LetPaint();
};
