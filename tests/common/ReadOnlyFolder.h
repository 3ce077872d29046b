#pragma once
// A folder that takes no new file while the object lives, as on a
// read-only disk or a folder of another user: its write permissions taken
// off, and where those do not bind (the superuser) its immutable attribute
// set. refuses() says whether it worked on this machine.

#include <QFile>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : folder_(folder), permissions_(QFile::permissions(folder)) {
        QFile::setPermissions(folder, permissions_ & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                       QFileDevice::WriteGroup | QFileDevice::WriteOther));
        if (!refuses())
            immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
    }
    ~ReadOnlyFolder() {
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder_});
        QFile::setPermissions(folder_, permissions_);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool refuses() const {
        const QByteArray probe = QFile::encodeName(folder_ + QStringLiteral("/.probe"));
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

private:
    QString folder_;
    QFileDevice::Permissions permissions_;
    bool immutable_ = false;
};
