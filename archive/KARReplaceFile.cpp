/*
 * Writes a new file under a unique temporary name beside the target and renames it onto the target
 * on commit; on cancel or destruction the temporary file is unlinked instead. done_ lets commit
 * and cancel act at most once between them, and a failed open sets it too, so neither touches
 * anything afterwards.
 */
#include "KARReplaceFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

KARReplaceFile::KARReplaceFile(const QString &target) : target_(target) {}

KARReplaceFile::~KARReplaceFile() {
    cancel();
}

bool KARReplaceFile::open() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Up to 100 random 8-hex-digit suffixes are tried. O_EXCL makes creation fail with EEXIST
        // rather than reuse an existing file, and only that error leads to another try.
        temp_ = target_ + QStringLiteral(".~%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(temp_);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                return true;
            ::close(fd);
            ::unlink(path.constData());
            break;
        }
        if (errno != EEXIST) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
    }
    if (error_.isEmpty())
        error_ = QStringLiteral("cannot create a temporary file");
    done_ = true;
    return false;
}

bool KARReplaceFile::commit() {
    if (done_)
        return false;
    done_ = true;
    const bool flushed = file_.flush();
    file_.close();
    const QByteArray from = QFile::encodeName(temp_);
    // A failed flush or rename removes the temporary file and leaves the target as it was.
    if (!flushed || std::rename(from.constData(), QFile::encodeName(target_).constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(from.constData());
        return false;
    }
    return true;
}

void KARReplaceFile::cancel() {
    if (done_)
        return;
    done_ = true;
    file_.close();
    ::unlink(QFile::encodeName(temp_).constData());
}
