#include "IniTextCache.h"

#include "FileLook.h"
#include "FileServices.h"
#include "IniText.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "TIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files kept at once (the settings, the lists, a dialog's file, a staged
// copy), and the bytes of all but the newest together: a large file read
// once more costs less than memory held for good.
constexpr qsizetype MaxKept = 8;
constexpr qsizetype MaxKeptBytes = 64 << 20;

struct Kept {
    // The file as it was when its bytes were last seen; none after a write
    // (the new file is looked at when it is next read).
    std::optional<FileLook> identity;
    bool settled = false; // identity alone tells the file unchanged
    QByteArray bytes;
    std::shared_ptr<const IniText> text;
    quint64 used = 0;
};

std::mutex lock;
QHash<QString, Kept> kept;
quint64 uses = 0;

const std::shared_ptr<const IniText> &emptyText() {
    static const std::shared_ptr<const IniText> empty = std::make_shared<const IniText>(QByteArray());
    return empty;
}

// The kept text of these bytes, under any name (a staged copy of a file
// has the file's bytes); the lock is held.
std::shared_ptr<const IniText> keptOf(const QString &fileName, const QByteArray &bytes) {
    if (const auto it = kept.constFind(fileName); it != kept.cend() && it->bytes == bytes)
        return it->text;
    for (const Kept &k : std::as_const(kept))
        if (k.bytes.size() == bytes.size() && k.bytes == bytes)
            return k.text;
    return nullptr;
}

void keep(const QString &fileName, Kept entry) {
    std::lock_guard<std::mutex> guard(lock);
    entry.used = ++uses;
    kept.insert(fileName, std::move(entry));
    // The least used go first, never the one just kept.
    for (;;) {
        qsizetype bytes = 0;
        auto oldest = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it.key() == fileName)
                continue;
            bytes += it->bytes.size();
            if (oldest == kept.end() || it->used < oldest->used)
                oldest = it;
        }
        if (oldest == kept.end() || (kept.size() <= MaxKept && bytes <= MaxKeptBytes))
            return;
        kept.erase(oldest);
    }
}

void forget(const QString &fileName) {
    std::lock_guard<std::mutex> guard(lock);
    kept.remove(fileName);
}

// Tells the clerk, once per file name, that the file is too large to be
// read: its settings are not used and it is not written.
void tellRefused(const QString &fileName, qint64 size, qint64 maxBytes) {
    static QSet<QString> told;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (told.contains(fileName))
            return;
        told.insert(fileName);
    }
    const QString text = QStringLiteral("%1，可能已经损坏，没有读取。\n程序这次不使用其中的设置，也不会改写这个文件。")
                             .arg(IniTextCache::RefusedText(fileName, size, maxBytes));
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [text] { Modal::messageBox(nullptr, text, QString(), MB_OK | MB_ICONWARNING); }, Qt::QueuedConnection);
}

// The whole file open as fd, whose size was size when it was opened (and
// whatever was added since).
bool readAll(int fd, off_t size, QByteArray &bytes) {
    bytes.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(done);
    char more[65536];
    for (;;) {
        const ssize_t n = ::read(fd, more, sizeof more);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(more, n);
    }
}

} // namespace

std::shared_ptr<const IniText> IniTextCache::Current(const QString &fileName, qint64 maxBytes) {
    const qint64 start = FileLook::Now();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        forget(fileName); // gone: what was kept of it is of no use
        return emptyText();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return emptyText();
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        forget(fileName);
        tellRefused(fileName, st.st_size, maxBytes);
        return emptyText();
    }
    const FileLook identity = FileLook::Of(st);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (const auto it = kept.find(fileName); it != kept.end() && it->settled && it->identity == identity) {
            it->used = ++uses;
            ::close(fd);
            return it->text;
        }
    }
    QByteArray bytes;
    const bool read = readAll(fd, st.st_size, bytes);
    ::close(fd);
    if (!read)
        return emptyText();
    std::shared_ptr<const IniText> text;
    {
        std::lock_guard<std::mutex> guard(lock);
        text = keptOf(fileName, bytes);
    }
    if (!text)
        text = std::make_shared<const IniText>(bytes);
    // Settled when the content was last changed clearly before the read: a
    // later change then gets a later modification time. (A change that sets
    // the time back changes the change time, which is part of the look.)
    keep(fileName, {identity, identity.SettledBefore(start), bytes, text});
    return text;
}

std::optional<qint64> IniTextCache::Refused(const QString &fileName, qint64 maxBytes) {
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= maxBytes)
        return std::nullopt;
    return qint64(st.st_size);
}

QString IniTextCache::RefusedText(const QString &fileName, qint64 size, qint64 maxBytes) {
    return QStringLiteral("文件“%1”有 %2，大于程序能读取的 %3 MB")
        .arg(QDir::toNativeSeparators(fileName), FileServices::SizeText(size))
        .arg(maxBytes >> 20);
}

QString IniTextCache::RefusedWriteText(const QString &fileName, qint64 size, qint64 maxBytes) {
    return QStringLiteral("设置没有写入：%1，程序不读取也不改写它。").arg(RefusedText(fileName, size, maxBytes));
}

std::shared_ptr<const IniText> IniTextCache::Parsed(const QString &fileName, const QByteArray &bytes) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (std::shared_ptr<const IniText> text = keptOf(fileName, bytes))
            return text;
    }
    return std::make_shared<const IniText>(bytes);
}

void IniTextCache::Wrote(const QString &fileName, const QByteArray &bytes, const std::shared_ptr<const IniText> &text) {
    keep(fileName, {std::nullopt, false, bytes, text});
}
