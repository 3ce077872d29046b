/*
 * Implements the lock marks on top of MarkFile. Take writes a record with user, time and a random
 * token, judges any mark already there by MarkFile's liveness test, and removes a stale mark only
 * as it was seen. While a mark is held the project file is also flock'ed. The identities (device,
 * inode) of files locked this way go into a process-wide set, so a refused lock can tell this
 * process from another. seen_ carries the mark a failed Take found over to TakeOver; path_ and
 * mine_ describe the mark this object made, which Release, Holds and Lost compare against.
 */
#include "ProjectLock.h"

#include "LateClose.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray UserLine = "user=";
const QByteArray SinceLine = "since=";
const QByteArray TokenLine = "token=";

// Falls back to the USER environment variable when the effective user has no password entry or an
// empty name; the result may still be empty, which Describe shows as unknown.
QString currentUser() {
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// The project files this process holds now, by identity.
struct Held {
    QMutex mutex;
    QSet<QPair<quint64, quint64>> files;
};
Held &held() {
    static Held instance;
    return instance;
}

// The process of this machine that holds an flock on the file of device
// and inode, as /proc/locks names it; 0 when none is named.
qint64 flockHolder(dev_t device, ino_t inode) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // Key as /proc/locks writes it, major and minor in hex padded to two digits and the inode in
    // decimal: major 8, minor 1, inode 5678 give "08:01:5678". After simplified() and splitting on
    // spaces, field 1 is the lock type, field 4 the pid and field 5 this key.
    const QByteArray wanted = QByteArray::number(quint64(major(device)), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(quint64(minor(device)), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(quint64(inode));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(5) == wanted)
            return fields.at(4).toLongLong();
    }
    return 0;
}

} // namespace

ProjectLock::ProjectLock() = default;

ProjectLock::~ProjectLock() { Release(); }

// Resolves links so every name of one file maps to one mark. An existing file uses its canonical
// path, a file not yet written uses its canonical folder plus its name, and an unresolvable folder
// uses its absolute path. Example: "/data/a.kpj" gives "/data/.~a.kpj.lock".
QString ProjectLock::PathFor(const QString &projectFile) {
    const QFileInfo info(projectFile);
    QString real = info.exists() ? info.canonicalFilePath() : QString();
    if (real.isEmpty()) {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        real = (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
    }
    const QFileInfo file(real);
    return file.absolutePath() + QStringLiteral("/.~") + file.fileName() + QStringLiteral(".lock");
}

ProjectLock::Outcome ProjectLock::Judge(const QString &path, const MarkFile::Seen &seen, Holder *holder) {
    Holder found;
    // Damage starts as the kind Look reported; a regular file whose record names no process (pid
    // 0) is damaged too, and only a readable record goes on to the liveness test.
    found.damage = seen.kind;
    if (seen.regular) {
        const MarkFile::Maker maker = MarkFile::MakerOf(seen.bytes);
        if (maker.pid == 0) {
            found.damage = QStringLiteral("一个内容不能识别的文件");
        } else {
            ReadHolder(path, &found);
            switch (MarkFile::Judge(maker)) {
            case MarkFile::Liveness::Gone:
                return Outcome::Taken;
            case MarkFile::Liveness::ThisProcess:
                // A mark this process holds is a project open here; any
                // other naming this process is a crashed copy's that had
                // the same process number.
                if (!MarkFile::MadeHere(seen))
                    return Outcome::Taken;
                found.thisProcess = true;
                break;
            case MarkFile::Liveness::Live:
            case MarkFile::Liveness::Elsewhere:
                break;
            }
        }
    }
    if (!found.damage.isEmpty())
        found.thisMachine = false;
    if (holder)
        *holder = found;
    return Outcome::Held;
}

ProjectLock::Outcome ProjectLock::Probe(const QString &projectFile, Holder *holder) {
    const QString path = PathFor(projectFile);
    const MarkFile::Seen seen = MarkFile::Look(path);
    if (!seen.exists)
        return Outcome::Taken;
    return Judge(path, seen, holder);
}

ProjectLock::Outcome ProjectLock::Take(const QString &projectFile, Holder *holder) {
    Release();
    const QString path = PathFor(projectFile);
    const QByteArray record =
        MarkFile::OwnRecord(UserLine + currentUser().toUtf8() + '\n' + SinceLine +
                            QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + '\n' + TokenLine +
                            QByteArray::number(QRandomGenerator::system()->generate64(), 16) + '\n');
    // A few rounds: a stale mark removed may be taken by another copy
    // first, or removed by one while looked at.
    for (int round = 0; round < 8; ++round) {
        MarkFile::Seen made;
        // Make returns an errno value: 0 when the mark was created, EEXIST when something is
        // already at the path; any other value, such as from a read-only folder, ends in NotMade.
        const int error = MarkFile::Make(path, record, &made);
        if (error == 0) {
            // path_ and mine_ are set before LockFile so that, when the project file is already
            // flock'ed under another name, Release can remove the mark just made.
            path_ = path;
            mine_ = made;
            if (!LockFile(projectFile, holder)) {
                Release();
                return Outcome::Held;
            }
            return Outcome::Taken;
        }
        if (error != EEXIST)
            return Outcome::NotMade;
        const MarkFile::Seen seen = MarkFile::Look(path);
        if (!seen.exists)
            continue;
        if (Judge(path, seen, holder) == Outcome::Held) {
            // Remembered so that TakeOver removes exactly this mark, as it was seen, once the
            // clerk says its holder is gone.
            seen_ = seen;
            return Outcome::Held;
        }
        // Stale: removed only if still as seen, so when two copies race only one removal takes
        // effect, and the next round retries Make.
        MarkFile::RemoveIfSame(path, seen);
    }
    // After eight rounds of lost races the mark is reported held as last seen; Judge runs here
    // only to fill *holder.
    const MarkFile::Seen seen = MarkFile::Look(path);
    if (holder)
        Judge(path, seen, holder);
    seen_ = seen;
    return Outcome::Held;
}

ProjectLock::Outcome ProjectLock::TakeOver(const QString &projectFile, Holder *holder) {
    // seen_ is cleared whatever happens next, so a second TakeOver without a new refused Take
    // removes nothing.
    const MarkFile::Seen seen = std::exchange(seen_, MarkFile::Seen());
    Release();
    const QString path = PathFor(projectFile);
    // When RemoveIfSame fails, the mark may have changed or gone, and Take judges it afresh; only
    // a mark still unchanged counts as one that cannot be removed.
    if (seen.exists && !MarkFile::RemoveIfSame(path, seen)) {
        // Still there as it was: it could not be removed.
        if (const MarkFile::Seen now = MarkFile::Look(path); now.same(seen)) {
            Judge(path, now, holder);
            if (holder && holder->damage.isEmpty())
                holder->damage = QStringLiteral("一个不能删除的文件");
            seen_ = now;
            return Outcome::Held;
        }
    }
    return Take(projectFile, holder);
}

// Returns false only when another descriptor on this machine holds an flock on the file. A file
// that cannot be opened, is not regular, or lives on a file system without flock leaves the mark
// standing alone. O_NONBLOCK keeps open from waiting on a special file before fstat rejects it.
bool ProjectLock::LockFile(const QString &projectFile, Holder *holder) {
    const int fd = ::open(QFile::encodeName(projectFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; // not there yet (a first save), or not ours to read
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return true;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; the descriptor
    // stays open in fileFd_, because closing it would drop the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fileFd_ = fd;
        const QMutexLocker lock(&held().mutex);
        held().files.insert({quint64(st.st_dev), quint64(st.st_ino)});
        return true;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK)
        return true; // a file system that takes no such lock
    // Held under another name (a hard link) by a copy of this machine.
    if (holder) {
        *holder = Holder();
        holder->host = QSysInfo::machineHostName();
        holder->thisMachine = true;
        {
            const QMutexLocker lock(&held().mutex);
            holder->thisProcess = held().files.contains({quint64(st.st_dev), quint64(st.st_ino)});
        }
        // A lock found in the shared set is this process's own; otherwise /proc/locks is asked for
        // the pid, which stays 0 when it names none.
        holder->pid = holder->thisProcess ? QCoreApplication::applicationPid() : flockHolder(st.st_dev, st.st_ino);
    }
    return false;
}

void ProjectLock::UnlockFile(bool replaced) {
    if (fileFd_ < 0)
        return;
    struct stat st {};
    if (::fstat(fileFd_, &st) == 0) {
        const QMutexLocker lock(&held().mutex);
        held().files.remove({quint64(st.st_dev), quint64(st.st_ino)});
    }
    // The replaced file's lock guards nothing any more, and this may be the
    // last hold on its blocks.
    if (replaced)
        LateClose::Close(fileFd_);
    else
        ::close(fileFd_);
    fileFd_ = -1;
}

void ProjectLock::FileReplaced(const QString &projectFile) {
    // A file written under another name (另存为) is not the one this marks.
    if (path_.isEmpty() || PathFor(projectFile) != path_)
        return;
    // The old descriptor refers to the replaced file, so it is unlocked first; the new file is
    // locked with no holder, so a conflict there leaves it unlocked without a report.
    UnlockFile(true);
    LockFile(projectFile, nullptr);
}

void ProjectLock::Release() {
    // The flock goes even when no mark is held; the mark itself is removed only while it is still
    // as this object made it, so a mark another copy put in its place survives.
    UnlockFile();
    if (path_.isEmpty())
        return;
    MarkFile::RemoveIfSame(path_, mine_);
    path_.clear();
    mine_ = MarkFile::Seen();
}

bool ProjectLock::Holds(const QString &projectFile) const {
    return !path_.isEmpty() && PathFor(projectFile) == path_ && !Lost();
}

// Any change to the mark on disk since Make, whether removed or replaced by another copy, counts
// as lost; an object that made no mark is never lost.
bool ProjectLock::Lost() const { return !path_.isEmpty() && !MarkFile::Look(path_).same(mine_); }

bool ProjectLock::ReadHolder(const QString &lockPath, Holder *holder) {
    const MarkFile::Seen seen = MarkFile::Look(lockPath);
    const MarkFile::Maker maker = MarkFile::MakerOf(seen.bytes);
    if (!seen.regular || maker.pid == 0)
        return false;
    holder->pid = maker.pid;
    holder->host = QString::fromUtf8(maker.host);
    const MarkFile::Liveness liveness = MarkFile::Judge(maker);
    holder->thisMachine = liveness != MarkFile::Liveness::Elsewhere;
    for (const QByteArray &line : seen.bytes.split('\n')) {
        if (line.startsWith(UserLine))
            holder->user = QString::fromUtf8(line.mid(UserLine.size()));
        else if (line.startsWith(SinceLine))
            holder->since = QDateTime::fromString(QString::fromUtf8(line.mid(SinceLine.size())), Qt::ISODate);
    }
    // A record without a readable since= line takes the mark file's modification time instead.
    if (!holder->since.isValid())
        holder->since = QFileInfo(lockPath).lastModified();
    return true;
}

QString ProjectLock::Describe(const Holder &holder) {
    const QString unknown = QStringLiteral("（不明）");
    if (!holder.damage.isEmpty())
        return QStringLiteral("锁定文件已损坏：它是%1，不是程序留下的锁定。").arg(holder.damage);
    QString text = QStringLiteral("用户：") + (holder.user.isEmpty() ? unknown : holder.user);
    text += QStringLiteral("\n电脑：") + (holder.host.isEmpty() ? unknown : holder.host);
    if (holder.thisMachine)
        text += QStringLiteral("（本机）");
    text += QStringLiteral("\n打开时间：") +
            (holder.since.isValid() ? holder.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : unknown);
    return text;
}
