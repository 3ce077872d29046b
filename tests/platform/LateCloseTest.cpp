// Descriptors handed over are closed off the caller's thread, and only they.

#include "LateClose.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// How many descriptors of this process are open on path.
int openOn(const QString &path) {
    int n = 0;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        n += fd.symLinkTarget() == path;
    return n;
}

} // namespace

TEST(LateClose, AHandedDescriptorIsClosedAndACopiedOneStaysTheCallers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(openOn(path), 1);
    LateClose::CloseCopyOf(fd);
    LateClose::Wait();
    EXPECT_EQ(openOn(path), 1);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    LateClose::Close(fd);
    LateClose::Wait();
    EXPECT_EQ(openOn(path), 0);
    // Nothing to close: nothing happens.
    LateClose::Close(-1);
    LateClose::CloseCopyOf(-1);
    LateClose::Wait();
}
