#pragma once
// A file system mounted for a test: a small tmpfs, or a folder bound onto
// another (of the same disk, so with the same device). Mounting needs root;
// where it is refused, IsMounted() is false and the test skips. The mount
// goes with the object, wherever its point was moved (MovedTo).

#include <QFile>
#include <QString>

#include <sys/mount.h>

class TestMount {
public:
    // A tmpfs at point, or with bindFrom that folder bound at point.
    explicit TestMount(const QString &point, const QString &bindFrom = QString()) : point_(point) {
        const QByteArray at = QFile::encodeName(point);
        const QByteArray from = QFile::encodeName(bindFrom);
        mounted_ = bindFrom.isEmpty() ? ::mount("none", at.constData(), "tmpfs", 0, "size=1m") == 0
                                      : ::mount(from.constData(), at.constData(), "none", MS_BIND, nullptr) == 0;
    }
    ~TestMount() {
        if (mounted_)
            ::umount2(QFile::encodeName(point_).constData(), MNT_DETACH);
    }
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;

    bool IsMounted() const { return mounted_; }
    // The folder holding the point was renamed: the point is now there.
    void MovedTo(const QString &point) { point_ = point; }

private:
    QString point_;
    bool mounted_ = false;
};
