#pragma once
// Folders removed without holding the window. A folder is first renamed, in
// its own parent, to a name that says it is being removed (".removing-"
// and eight capitals, hidden), then deleted on a thread of its own. A run
// that ends before a removal is over leaves the renamed folder behind; the
// next start's sweep of the working folders removes it (IsBeingRemovedName).
//
// A removal stays on the folder's own mount: a file system mounted anywhere
// inside (or a folder bind-mounted there) is left with all it holds, links
// are removed, never followed, and a folder that is itself mounted on is
// not touched.

#include <QString>

namespace FolderRemoval {

// Renames folder and deletes it in the background. Only a real folder below
// the program's temporary folder (no link, not the folder itself) is taken.
// False when it was not taken or could not be renamed: nothing started, the
// folder as it was.
bool Start(const QString &folder);
// Deletes folder with everything in it now, going on past what cannot go;
// true when the folder itself is gone. Takes any path: callers check that
// it is one of the program's folders.
bool RemoveNow(const QString &folder);
// For tests: while held, removals started are renamed but wait to delete.
void HoldForTests(bool held);
// Whether name (a file name, no path) is that of a folder being removed.
bool IsBeingRemovedName(const QString &name);
// Waits until no removal is running, at most timeoutMs (negative: as long
// as it takes); true when none is left running.
bool Wait(int timeoutMs = -1);

} // namespace FolderRemoval
