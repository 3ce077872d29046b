#include "ProjectLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTimeZone>

#include <pwd.h>
#include <unistd.h>

namespace {

const QByteArray UserLine = "user=";
const QByteArray SinceLine = "since=";

QString currentUser() {
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// Names this copy's user and the moment in the mark it has just made.
void signMark(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // the mark still holds; it names no user
    file.write(UserLine + currentUser().toUtf8() + '\n' + SinceLine +
               QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + '\n');
}

} // namespace

ProjectLock::ProjectLock() = default;

ProjectLock::~ProjectLock() { Release(); }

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

ProjectLock::Outcome ProjectLock::Take(const QString &projectFile, Holder *holder) {
    Release();
    const QString path = PathFor(projectFile);
    auto lock = std::make_unique<QLockFile>(path);
    // Stale only when its holder is gone, never by age: a project stays
    // open for days.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        signMark(path);
        lock_ = std::move(lock);
        path_ = path;
        return Outcome::Taken;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return Outcome::NotMade;
    if (holder) {
        *holder = Holder();
        ReadHolder(path, holder);
    }
    return Outcome::Held;
}

ProjectLock::Outcome ProjectLock::TakeOver(const QString &projectFile, Holder *holder) {
    Release();
    QLockFile stale(PathFor(projectFile));
    stale.removeStaleLockFile();
    return Take(projectFile, holder);
}

void ProjectLock::Release() {
    lock_.reset(); // QLockFile removes its file
    path_.clear();
}

bool ProjectLock::Holds(const QString &projectFile) const { return lock_ && PathFor(projectFile) == path_; }

bool ProjectLock::ReadHolder(const QString &lockPath, Holder *holder) {
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool ok = false;
    holder->pid = lines.value(0).toLongLong(&ok);
    if (!ok || holder->pid <= 0) {
        holder->pid = 0;
        return false;
    }
    holder->host = QString::fromUtf8(lines.value(2));
    const QByteArray hostId = lines.value(3);
    const QByteArray ourId = QSysInfo::machineUniqueId();
    holder->thisMachine = !hostId.isEmpty() && !ourId.isEmpty() && !hostId.startsWith(UserLine)
                              ? hostId == ourId
                              : holder->host == QSysInfo::machineHostName();
    for (const QByteArray &line : lines) {
        if (line.startsWith(UserLine))
            holder->user = QString::fromUtf8(line.mid(UserLine.size()));
        else if (line.startsWith(SinceLine))
            holder->since = QDateTime::fromString(QString::fromUtf8(line.mid(SinceLine.size())), Qt::ISODate);
    }
    if (!holder->since.isValid())
        holder->since = QFileInfo(lockPath).lastModified();
    return true;
}

QString ProjectLock::Describe(const Holder &holder) {
    const QString unknown = QStringLiteral("（不明）");
    QString text = QStringLiteral("用户：") + (holder.user.isEmpty() ? unknown : holder.user);
    text += QStringLiteral("\n电脑：") + (holder.host.isEmpty() ? unknown : holder.host);
    if (holder.thisMachine)
        text += QStringLiteral("（本机）");
    text += QStringLiteral("\n打开时间：") +
            (holder.since.isValid() ? holder.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : unknown);
    return text;
}
