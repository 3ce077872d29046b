#pragma once
// A shared BSD lock (flock) on a folder, held while the object lives. The
// system's temporary-file cleaner (systemd-tmpfiles) passes over a folder it
// cannot lock, with all it holds, however old its files are: an open
// project's working folder, under the temporary folder, is not aged away.
// Any number of shared locks go together; nothing here waits for them.

#include <QString>

class SharedFolderLock {
public:
    SharedFolderLock() = default;
    // Locks folder (a link in its place is not followed). A cleaner at
    // work in the folder holds it for a moment: the lock is tried for a
    // second at most, and then the object holds nothing.
    explicit SharedFolderLock(const QString &folder);
    ~SharedFolderLock();
    SharedFolderLock(SharedFolderLock &&other) noexcept;
    SharedFolderLock &operator=(SharedFolderLock &&other) noexcept;
    SharedFolderLock(const SharedFolderLock &) = delete;
    SharedFolderLock &operator=(const SharedFolderLock &) = delete;

    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
