/*
 * Moves a worksheet's sketch files as a unit. Each operation first gets every hidden name it
 * needs, so a failure there moves nothing, then builds a list of renames that RunRenames runs,
 * undoing the done ones newest first when one fails. Exchange swaps two keys' files through hidden
 * names. Staged writes new files under hidden names, and Place sets the key's old files aside,
 * renames the staged ones in, and deletes the old ones only after every rename succeeded. File
 * names come from SketchNames and the parts of each key from SketchIndex.
 */
#include "SketchFiles.h"

#include "FileBytes.h"
#include "ReplaceFile.h"
#include "SketchIndex.h"
#include "SketchNames.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace SketchFiles {

namespace {

struct Rename {
    QString from, to;
};

// Renames left before every one fails (tests); negative: none fails.
std::atomic<int> renamesBeforeFailure{-1};

bool Renamed(const QByteArray &from, const QByteArray &to) {
    // A counter of 2 lets two renames through (fetch_sub returns 2, then 1) and fails the third
    // (it returns 0); storing 0 keeps every later rename failing instead of counting further below
    // zero.
    if (renamesBeforeFailure.load() >= 0 && renamesBeforeFailure.fetch_sub(1) <= 0) {
        renamesBeforeFailure.store(0);
        errno = EIO;
        return false;
    }
    return std::rename(from.constData(), to.constData()) == 0;
}

bool RenameOne(const QString &from, const QString &to, QString *why) {
    if (Renamed(QFile::encodeName(from), QFile::encodeName(to)))
        return true;
    if (why)
        *why = QStringLiteral("不能移动草图文件“%1”：%2").arg(from, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Moves a file back where it was, never over a file that has taken that
// name since.
bool MoveBack(const QString &from, const QString &to) {
    struct stat st {};
    const QByteArray target = QFile::encodeName(to);
    // The name must be free (lstat fails with ENOENT) because rename would silently replace a file
    // that took it meanwhile.
    return ::lstat(target.constData(), &st) != 0 && errno == ENOENT && Renamed(QFile::encodeName(from), target);
}

// Runs the renames in order; after a failure the done ones are undone,
// newest first. A file that cannot be moved back stays where it is, with a
// line in strays naming its place before the run and its place now.
bool RunRenames(const QList<Rename> &plan, QString *error, QStringList *strays) {
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (RenameOne(plan[i].from, plan[i].to, error))
            continue;
        // Where a file that should be at a name by now is instead, for the
        // files whose way back failed: a file moved twice goes back from
        // where it stopped.
        QHash<QString, QString> at;
        for (qsizetype j = i - 1; j >= 0; --j) {
            // at maps the name a file should be back at to where it really is. Example: plan A→X,
            // X→B, failing at step 3. Undoing X→B tries B→X; if that fails, at[X]=B. Undoing A→X
            // then finds X in at and moves B→A, so the file goes home from where it stopped.
            const QString now = at.contains(plan[j].to) ? at.take(plan[j].to) : plan[j].to;
            if (!MoveBack(now, plan[j].from))
                at.insert(plan[j].from, now);
        }
        // Strays are listed in plan order; a file with a successful way back has no entry left in
        // at.
        for (qsizetype j = 0; strays && j < i; ++j)
            if (at.contains(plan[j].from))
                strays->append(
                    QStringLiteral("草图文件“%1”没能放回原处，现在是“%2”。").arg(plan[j].from, at.value(plan[j].from)));
        return false;
    }
    return true;
}

QString PathOf(const QString &folder, double pt, const QString &cellPart) {
    return folder + u'/' + SketchNames::FileName(pt, cellPart);
}

} // namespace

QString NameBeside(const QString &target, QString *why) {
    const QString path = QFileInfo(target).absoluteFilePath();
    int error = 0;
    // An absolute path keeps the hidden name in the target's own folder even for a relative
    // target.
    const QString name = ReplaceFile::NameBeside(path, &error);
    if (name.isEmpty() && why)
        *why = ReplaceFile::FailureText(path, error);
    return name;
}

QStringList CellPartsOf(const QString &folder, double pt) { return SketchIndex(folder).CellPartsOf(pt); }

bool Exchange(const QString &folder, double a, double b, QString *error, QStringList *strays) {
    if (a == b)
        return true;
    // Three phases: a's files go aside, b's files take a's names, then the set-aside files take
    // b's names. With a having part p and b having part q: a!p→hidden, b!q→a!q, hidden→b!p.
    const QStringList ofA = CellPartsOf(folder, a), ofB = CellPartsOf(folder, b);
    QList<Rename> plan, back;
    for (const QString &part : ofA) {
        const QString aside = NameBeside(PathOf(folder, a, part), error);
        if (aside.isEmpty())
            return false; // nothing moved yet
        plan.append({PathOf(folder, a, part), aside});
        back.append({aside, PathOf(folder, b, part)});
    }
    for (const QString &part : ofB)
        plan.append({PathOf(folder, b, part), PathOf(folder, a, part)});
    plan.append(back);
    return RunRenames(plan, error, strays);
}

void Remove(const QString &folder, double pt) { Remove(folder, QList<double>{pt}); }

// One SketchIndex listing serves every key; failed removals are ignored.
void Remove(const QString &folder, const QList<double> &keys) {
    if (keys.isEmpty())
        return;
    const SketchIndex index(folder);
    for (const double pt : keys)
        for (const QString &part : index.CellPartsOf(pt))
            QFile::remove(PathOf(folder, pt, part));
}

// Any negative value is stored as -1, the "off" value Renamed checks.
void FailRenamesForTests(int renames) { renamesBeforeFailure.store(renames < 0 ? -1 : renames); }

Staged::Staged(const QString &folder) : folder_(folder) {}

// Files that were placed are no longer in staged_, so only unplaced ones are deleted here.
Staged::~Staged() {
    for (const auto &item : std::as_const(staged_))
        QFile::remove(item.second);
}

bool Staged::Write(const QString &cellPart, const QByteArray &bytes, const QString &source) {
    QString why;
    const QString file = NameBeside(folder_ + u'/' + cellPart, &why);
    if (file.isEmpty() || !ReplaceFile::Write(file, bytes, &why)) {
        error_ = QStringLiteral("不能复制草图文件“%1”：%2").arg(source, why);
        return false;
    }
    staged_.append({cellPart, file});
    return true;
}

bool Staged::AddFilesOf(const QString &fromFolder, double pt) { return AddFilesOf(SketchIndex(fromFolder), pt); }

bool Staged::AddFilesOf(const SketchIndex &from, double pt) {
    const QString fromFolder = from.Folder();
    for (const QString &part : from.CellPartsOf(pt)) {
        const QString source = PathOf(fromFolder, pt, part);
        QByteArray bytes;
        // Stops at the first file that fails; files staged before it stay staged.
        if (!FileBytes::Read(source, MaxFileSize, bytes, &error_))
            return false;
        if (!Write(part, bytes, source))
            return false;
    }
    return true;
}

bool Staged::Add(const QString &cellPart, const QByteArray &bytes) {
    // The part becomes a file name, so only a name CellPart could write is accepted; AddFilesOf
    // takes parts from the index, whose names FilesIn has already checked.
    if (!SketchNames::IsCellPart(cellPart)) {
        error_ = QStringLiteral("草图的名称“%1”不正确。").arg(cellPart);
        return false;
    }
    return Write(cellPart, bytes, cellPart);
}

bool Staged::Place(double pt) {
    SketchIndex index(folder_);
    return Place(pt, index);
}

bool Staged::Place(double pt, SketchIndex &index) {
    // Old parts not among the staged ones are removed as well: everything of pt goes aside and
    // only the asides are deleted.
    error_.clear();
    QList<Rename> plan;
    QStringList aside;
    for (const QString &part : index.CellPartsOf(pt)) {
        aside << NameBeside(PathOf(folder_, pt, part), &error_);
        if (aside.last().isEmpty())
            return false; // nothing moved yet
        plan.append({PathOf(folder_, pt, part), aside.last()});
    }
    for (const auto &item : std::as_const(staged_))
        plan.append({item.second, PathOf(folder_, pt, item.first)});
    QStringList strays;
    // On failure staged_ is kept, so the destructor later removes whatever is still at the hidden
    // names.
    if (!RunRenames(plan, &error_, &strays)) {
        for (const QString &line : std::as_const(strays))
            error_ += u'\n' + line;
        return false;
    }
    for (const QString &file : std::as_const(aside))
        QFile::remove(file);
    QStringList parts;
    for (const auto &item : std::as_const(staged_)) {
        // placed_ grows over every successful Place of this object.
        placed_ << PathOf(folder_, pt, item.first);
        parts << item.first;
    }
    // The index now holds exactly the staged parts; an empty set drops the key.
    index.Set(pt, parts);
    staged_.clear();
    return true;
}

} // namespace SketchFiles
