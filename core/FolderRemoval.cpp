#include "FolderRemoval.h"

#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral(".removing-");

// The removals running. Never freed: a removal still running when the
// program ends touches it until the process is gone.
struct Running {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
    bool held = false; // HoldForTests
    std::condition_variable released;
};

Running &running() {
    static Running *state = new Running;
    return *state;
}

// Where a folder lies: its device and, where the system tells it, its
// mount (a bind mount of the same file system has the same device).
struct Mount {
    dev_t dev = 0;
    std::optional<quint64> id;
    bool operator==(const Mount &other) const { return dev == other.dev && (!id || !other.id || *id == *other.id); }
};

// The mount of name in the folder open as dirFd (of dirFd itself for an
// empty name), the name's last link not followed; none when it cannot be
// looked at or is no folder.
std::optional<Mount> folderMount(int dirFd, const char *name) {
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MNT_ID, &sx) == 0) {
        if (!S_ISDIR(sx.stx_mode))
            return std::nullopt;
        Mount mount{makedev(sx.stx_dev_major, sx.stx_dev_minor), std::nullopt};
        if (sx.stx_mask & STATX_MNT_ID)
            mount.id = sx.stx_mnt_id;
        return mount;
    }
    if (errno != ENOSYS)
        return std::nullopt;
    struct stat st {};
    if (::fstatat(dirFd, name, &st, flags) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return Mount{st.st_dev, std::nullopt};
}

// Folders held open at once below the top of a removal: a deeper folder is
// first moved up to the top, so a tree of any depth costs a few handles.
constexpr int MaxOpenLevels = 16;

// A walk that removes a folder's content on the folder's own mount. Every
// step goes through handles, never through a path: links are removed as
// links, and a folder that lies on another mount (a file system mounted
// inside, or a folder put there in its place) is left, with all it holds.
struct TreeRemoval {
    int topFd = -1;
    Mount mount;
    bool movedUp = false;
    quint64 moves = 0;

    // Whether name in the folder open as dirFd (dirFd itself for "") is a
    // folder on the walk's mount.
    bool onMount(int dirFd, const char *name) const {
        const std::optional<Mount> there = folderMount(dirFd, name);
        return there && *there == mount;
    }

    // Moves the folder name of dirFd up to the top under a fresh name; false
    // when it cannot go there.
    bool moveUp(int dirFd, const char *name) {
        for (int tries = 0; tries < 100; ++tries) {
            const std::string fresh = ".up-" + std::to_string(++moves);
            if (::renameat2(dirFd, name, topFd, fresh.c_str(), RENAME_NOREPLACE) == 0)
                return movedUp = true;
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // Removes what the folder open as fd holds, going on past what cannot
    // go (the sweep of a later start tries again); true when all went.
    bool empty(int fd, int level) {
        // A handle of its own, read from the start.
        const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return false;
        }
        std::vector<std::string> names;
        while (const dirent *entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);

        bool all = true;
        for (const std::string &name : names) {
            if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT)
                continue; // a file, a link or anything else that is no folder
            if (errno != EISDIR && errno != EPERM) {
                all = false;
                continue;
            }
            if (!onMount(fd, name.c_str())) {
                all = false; // another mount, or no folder after all
                continue;
            }
            if (level + 1 >= MaxOpenLevels && moveUp(fd, name.c_str()))
                continue;
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                all = false;
                continue;
            }
            // The folder opened is the one looked at, still on this mount.
            const bool emptied = onMount(sub, "") && empty(sub, level + 1);
            ::close(sub);
            if (!emptied || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                all = false;
        }
        return all;
    }
};

// Deletes folder and everything below it on its own mount, going on past
// what cannot go; true when the folder itself is gone. A link in the place
// of folder is not followed, and a folder mounted on (not on its parent's
// mount) is left as it is. Touches nothing of the program's, so a removal
// may outlast its exit.
bool removeOnItsMount(const QByteArray &folder) {
    TreeRemoval walk;
    walk.topFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (walk.topFd < 0)
        return false;
    const std::optional<Mount> mount = folderMount(walk.topFd, "");
    const int parentFd = ::openat(walk.topFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::optional<Mount> parent = parentFd < 0 ? std::nullopt : folderMount(parentFd, "");
    if (parentFd >= 0)
        ::close(parentFd);
    bool emptied = false;
    if (mount && parent && *mount == *parent) {
        walk.mount = *mount;
        // What was moved up is taken on the next round.
        do {
            walk.movedUp = false;
            emptied = walk.empty(walk.topFd, 0);
        } while (walk.movedUp);
    }
    ::close(walk.topFd);
    return emptied && ::rmdir(folder.constData()) == 0;
}

} // namespace

namespace FolderRemoval {

bool Start(const QString &folder) {
    const QString canonical = TempSubfolder(folder);
    if (canonical.isEmpty())
        return false;
    const QString parent = QFileInfo(canonical).absolutePath();
    QString renamed;
    do
        renamed = parent + u'/' + Prefix + RandomLetters(8);
    while (QFileInfo::exists(renamed) || QFileInfo(renamed).isSymLink());
    if (!QDir().rename(canonical, renamed))
        return false;

    const QByteArray path = QFile::encodeName(renamed);
    Running &state = running();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        ++state.count;
    }
    try {
        std::thread([path, &state] {
            {
                std::unique_lock<std::mutex> lock(state.mutex);
                state.released.wait(lock, [&state] { return !state.held; });
            }
            removeOnItsMount(path);
            const std::lock_guard<std::mutex> lock(state.mutex);
            --state.count;
            state.done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: removed here.
        removeOnItsMount(path);
        const std::lock_guard<std::mutex> lock(state.mutex);
        --state.count;
    }
    return true;
}

void HoldForTests(bool held) {
    Running &state = running();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.held = held;
    state.released.notify_all();
}

bool RemoveNow(const QString &folder) { return removeOnItsMount(QFile::encodeName(folder)); }

bool IsBeingRemovedName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("\\A\\.removing-[A-Z]{8}\\z"));
    return pattern.match(name).hasMatch();
}

bool Wait(int timeoutMs) {
    Running &state = running();
    std::unique_lock<std::mutex> lock(state.mutex);
    const auto idle = [&state] { return state.count == 0; };
    if (timeoutMs < 0) {
        state.done.wait(lock, idle);
        return true;
    }
    return state.done.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

} // namespace FolderRemoval
