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
    // folder of the user with a wider mode is narrowed to 0700. Only when no
    // private folder can be made at all is the system's temporary folder
    // itself returned.
    static QString path();
};
