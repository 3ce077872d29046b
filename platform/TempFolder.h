#pragma once
// The program's temporary folder: a private folder of the user under the
// system's temporary folder ($TMPDIR, else /tmp), "palven-<uid>", mode 0700,
// so that other users can neither read the unpacked projects in it nor plant
// files or links there. Working folders of open projects and temporary files
// are made inside it.

#include <QString>

class TempFolder {
public:
    // The folder with a trailing "/", created when missing. An existing
    // entry of that name that is not a folder owned by the user (a link, a
    // file, another user's folder) is passed over for "palven-<uid>-<n>"; a
    // folder of the user with a wider mode is narrowed to 0700. When no
    // private folder can be made at all, a folder below /dev/null, which
    // nothing can make: every use then fails with its reason, and nothing is
    // ever put in, or swept from, the system's shared folder. (The program
    // does not start then: Failure.)
    static QString path();
    // Why no private folder can be made, in Chinese; empty when one is there
    // (made now when missing).
    static QString Failure();
};
