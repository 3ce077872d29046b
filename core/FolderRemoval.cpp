#include "FolderRemoval.h"

#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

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

// Deletes what a folder holds and the folder, going on past what cannot go
// (the sweep of a later start tries again); links are removed as links.
// Touches nothing of the program's, so a removal may outlast its exit.
void removeAll(const std::filesystem::path &folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!ec)
        return;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry;
        if (it->is_directory(entry) && !it->is_symlink(entry))
            removeAll(it->path());
        else
            std::filesystem::remove(it->path(), entry);
    }
    std::filesystem::remove(folder, ec);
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

    const std::filesystem::path path(QFile::encodeName(renamed).toStdString());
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
            removeAll(path);
            const std::lock_guard<std::mutex> lock(state.mutex);
            --state.count;
            state.done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: removed here.
        removeAll(path);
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
