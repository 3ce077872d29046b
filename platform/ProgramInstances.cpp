/*
 * Keeps a shared per-user JSON record of the running copies of the program, each entry naming a
 * process id, its start time, the atoms it holds and its window captions. Readers drop entries
 * whose process is gone or whose process id now belongs to a later process, by looking into /proc.
 * Every change goes through changeOwn or a SharedFileUpdate::apply callback that rewrites the
 * whole record from the live entries. Atom calls add or drop one reference in an entry, and window
 * calls publish this process's titles, which CaptionWatcher republishes after window events once
 * WatchTopLevelWindows has installed it.
 */
#include "ProgramInstances.h"

#include "SharedFileUpdate.h"
#include "TempFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace {

// The start time of a process (field 22 of /proc/<pid>/stat), which tells a
// reused process id from the process that wrote an entry; empty when unknown.
QString startTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return QString();
    // The process name in field 2 may hold spaces or parentheses, so the split starts two bytes
    // past the last ')', at field 3; fields[19] is therefore field 22.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

// A process that has ended but is not yet reaped (state Z or X in
// /proc/<pid>/stat) holds nothing any more.
bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text.at(close + 2);
    return state == 'Z' || state == 'X';
}

// This process's start time, read once.
QString ownStartTime() {
    static const QString time = startTime(QCoreApplication::applicationPid());
    return time;
}

bool running(const QJsonObject &entry) {
    const qint64 pid = entry.value(QLatin1String("pid")).toInteger();
    const QString recorded = entry.value(QLatin1String("start")).toString();
    // This process's own entry needs no look into /proc.
    if (pid == QCoreApplication::applicationPid())
        return recorded.isEmpty() || recorded == ownStartTime();
    // kill with signal 0 only probes: EPERM means a process exists but belongs to someone else, so
    // only other errors count as gone; an ended but unreaped process counts as gone too.
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM) || ended(pid))
        return false;
    // An entry with no recorded start time is judged on its process id alone.
    return recorded.isEmpty() || recorded == startTime(pid);
}

QJsonArray liveEntries(const QByteArray &bytes) {
    QJsonArray live;
    const QJsonArray all = QJsonDocument::fromJson(bytes).object().value(QLatin1String("copies")).toArray();
    for (const QJsonValue &v : all)
        if (running(v.toObject()))
            live.append(v);
    return live;
}

QJsonArray snapshot() {
    return liveEntries(SharedFileUpdate::read(ProgramInstances::RecordFileName()).value_or(QByteArray()));
}

// Applies edit to this process's entry (created when missing) under the lock;
// entries of ended processes are dropped on the way.
bool changeOwn(const std::function<bool(QJsonObject &own, const QJsonArray &others)> &edit) {
    const qint64 pid = QCoreApplication::applicationPid();
    return SharedFileUpdate::apply(
        ProgramInstances::RecordFileName(), [&](const QByteArray &current, bool) -> std::optional<QByteArray> {
            QJsonArray others;
            // A fresh entry for this process, used when the record has none; a matching entry
            // found below replaces it.
            QJsonObject own{{QLatin1String("pid"), pid}, {QLatin1String("start"), ownStartTime()}};
            for (const QJsonValue &v : liveEntries(current)) {
                if (v.toObject().value(QLatin1String("pid")).toInteger() == pid)
                    own = v.toObject();
                else
                    others.append(v);
            }
            if (!edit(own, others))
                return std::nullopt;
            // This process's entry is written only while it holds an atom or a window, so an entry
            // emptied by an edit disappears; other entries are written back as read, minus those
            // of ended processes.
            QJsonArray all = others;
            if (!own.value(QLatin1String("atoms")).toArray().isEmpty() ||
                !own.value(QLatin1String("windows")).toArray().isEmpty())
                all.append(own);
            return QJsonDocument(QJsonObject{{QLatin1String("copies"), all}}).toJson();
        },
        nullptr, 10000, ReplaceFile::Unsynced);
}

// Answers the value of the first reference to name in entry order, compared without regard to
// case; 0 when none is found.
quint16 findIn(const QJsonArray &entries, const QString &name) {
    for (const QJsonValue &e : entries)
        for (const QJsonValue &a : e.toObject().value(QLatin1String("atoms")).toArray())
            if (a.toObject().value(QLatin1String("name")).toString().compare(name, Qt::CaseInsensitive) == 0)
                return quint16(a.toObject().value(QLatin1String("atom")).toInt());
    return 0;
}

QStringList ownWindowTitles() {
    QStringList titles;
    // Only a widget application has top-level widgets; under a plain QCoreApplication the list
    // stays empty, and windows without a title are left out.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        for (const QWidget *w : QApplication::topLevelWidgets())
            if (w->isWindow() && !w->windowTitle().isEmpty())
                titles << w->windowTitle();
    return titles;
}

// Republishes the window titles (once per event-loop turn) whenever a
// top-level window is shown, hidden, renamed or destroyed.
class CaptionWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::WindowTitleChange || t == QEvent::Show || t == QEvent::Hide ||
             t == QEvent::Destroy) &&
            watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                ProgramInstances::PublishWindowCaptions(ownWindowTitles());
            });
        }
        return false;
    }

private:
    bool pending_ = false;
};

} // namespace

QString ProgramInstances::RecordFileName() { return TempFolder::path() + QStringLiteral("running.json"); }

quint16 ProgramInstances::GlobalAddAtom(const QString &name) {
    if (name.isEmpty())
        return 0;
    quint16 atom = 0;
    const bool ok = changeOwn([&](QJsonObject &own, const QJsonArray &others) {
        QJsonArray everyone = others;
        everyone.append(own);
        // An existing atom of the same name in any live copy gives its value again; either way a
        // new reference is appended to this process's own list.
        atom = findIn(everyone, name);
        if (atom == 0) {
            // A new atom is one above the highest in use by any live copy, starting at 0xC000;
            // e.g. atoms 0xC000 and 0xC003 in use give 0xC004, even though 0xC001 is free.
            int next = 0xC000;
            for (const QJsonValue &e : everyone)
                for (const QJsonValue &a : e.toObject().value(QLatin1String("atoms")).toArray())
                    next = qMax(next, a.toObject().value(QLatin1String("atom")).toInt() + 1);
            // atom is still 0 on this path, so the caller gets 0 whatever apply answers.
            if (next > 0xFFFF) // the range is exhausted
                return false;
            atom = quint16(next);
        }
        QJsonArray atoms = own.value(QLatin1String("atoms")).toArray();
        atoms.append(QJsonObject{{QLatin1String("name"), name}, {QLatin1String("atom"), int(atom)}});
        own.insert(QLatin1String("atoms"), atoms);
        return true;
    });
    return ok ? atom : 0;
}

quint16 ProgramInstances::GlobalFindAtom(const QString &name) { return findIn(snapshot(), name); }

bool ProgramInstances::GlobalDeleteAtom(quint16 atom) {
    bool removed = false;
    const auto dropOne = [&](QJsonObject &entry) {
        QJsonArray atoms = entry.value(QLatin1String("atoms")).toArray();
        for (qsizetype i = 0; i < atoms.size(); ++i) {
            if (atoms[i].toObject().value(QLatin1String("atom")).toInt() == atom) {
                atoms.removeAt(i);
                entry.insert(QLatin1String("atoms"), atoms);
                return true;
            }
        }
        return false;
    };
    // This process's own reference first, else one held by another copy.
    changeOwn([&](QJsonObject &own, const QJsonArray &) { return removed = dropOne(own); });
    if (removed)
        return true;
    // The reference removed is the first one found in record order; unlike changeOwn, an entry
    // left with no atoms and no windows stays in what is written.
    SharedFileUpdate::apply(RecordFileName(), [&](const QByteArray &current, bool) -> std::optional<QByteArray> {
        QJsonArray all = liveEntries(current);
        for (qsizetype i = 0; i < all.size() && !removed; ++i) {
            QJsonObject e = all[i].toObject();
            if (dropOne(e)) {
                all[i] = e;
                removed = true;
            }
        }
        if (!removed)
            return std::nullopt;
        return QJsonDocument(QJsonObject{{QLatin1String("copies"), all}}).toJson();
    }, nullptr, 10000, ReplaceFile::Unsynced);
    return removed;
}

void ProgramInstances::PublishWindowCaptions(const QStringList &captions) {
    const QJsonArray next = QJsonArray::fromStringList(captions);
    // Most calls change nothing: a look at the record, without its lock,
    // tells so.
    const qint64 pid = QCoreApplication::applicationPid();
    // With no entry for this process, published stays empty, so publishing no captions then
    // returns without touching the record.
    QJsonArray published;
    const QByteArray record = SharedFileUpdate::read(RecordFileName()).value_or(QByteArray());
    for (const QJsonValue &v : QJsonDocument::fromJson(record).object().value(QLatin1String("copies")).toArray())
        if (v.toObject().value(QLatin1String("pid")).toInteger() == pid)
            published = v.toObject().value(QLatin1String("windows")).toArray();
    if (published == next)
        return;
    changeOwn([&](QJsonObject &own, const QJsonArray &) {
        // Checked again under the lock, since the record may have changed after the unlocked read.
        if (own.value(QLatin1String("windows")).toArray() == next)
            return false;
        own.insert(QLatin1String("windows"), next);
        return true;
    });
}

void ProgramInstances::WatchTopLevelWindows() {
    // The QPointer empties when the watcher, a child of the application object, is destroyed, so a
    // later call under a new application object installs a watcher again.
    static QPointer<CaptionWatcher> watcher;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new CaptionWatcher(QCoreApplication::instance());
    // Installed on the application object, the filter sees events for every object in the process;
    // the publish that follows covers windows already open.
    QCoreApplication::instance()->installEventFilter(watcher);
    PublishWindowCaptions(ownWindowTitles());
}

bool ProgramInstances::FindWindow(const QString &caption) {
    if (ownWindowTitles().contains(caption))
        return true;
    const qint64 pid = QCoreApplication::applicationPid();
    for (const QJsonValue &e : snapshot()) {
        const QJsonObject entry = e.toObject();
        if (entry.value(QLatin1String("pid")).toInteger() == pid)
            continue; // this process's windows were looked at directly
        for (const QJsonValue &w : entry.value(QLatin1String("windows")).toArray())
            if (w.toString() == caption)
                return true;
    }
    return false;
}
