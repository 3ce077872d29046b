#pragma once
// The resident memory of a process and its peak, read from /proc: for the
// tests and benchmarks that check what an operation takes.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <malloc.h>

namespace PeakMemory {

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); -1 when unknown.
inline long statusKb(const char *field, const QString &pid = QStringLiteral("self")) {
    QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// Gives freed memory back and starts a fresh peak of this process's
// resident memory: the resident memory now in KiB, or -1 when the peak
// cannot be restarted.
inline long restart() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        return -1;
    f.close();
    return statusKb("VmRSS");
}

} // namespace PeakMemory
