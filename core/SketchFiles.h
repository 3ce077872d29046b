#pragma once
// The sketch files of a worksheet in a project's working folder follow the
// worksheet's key: exchanged when two worksheets exchange keys, copied to a
// worksheet made from another, removed with a worksheet deleted for good.
// Every step that changes several files puts back what it did when one of
// them fails.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class SketchIndex;

namespace SketchFiles {

// The largest sketch file the drawing editor opens: a larger one is no
// sketch, and is refused wherever sketches are read into memory.
inline constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// What a command says when the drawings of a worksheet do not come along.
inline const QString CopyFailed = QStringLiteral("不能复制工作表的草图。");

// A hidden name beside target that no file has: where a file is written
// before it is renamed into place, or set aside while others move. Empty
// when none can be had, with why in *why.
QString NameBeside(const QString &target, QString *why = nullptr);

// The cell parts of the sketch files of key pt in folder, sorted.
QStringList CellPartsOf(const QString &folder, double pt);

// The sketch files of keys a and b change places. False, with why in
// error, when one cannot be renamed: the files are put back as they were.
// A file that cannot be put back either stays where it is (never over
// another file), and strays gets a line that names it and says where it is.
bool Exchange(const QString &folder, double a, double b, QString *error, QStringList *strays = nullptr);

// Removes the sketch files of key pt in folder.
void Remove(const QString &folder, double pt);
// Removes the sketch files of every key of keys, listing folder once.
void Remove(const QString &folder, const QList<double> &keys);

// For tests: after `renames` more renames of sketch files every further one
// fails, as on a disk gone bad; a negative value ends it.
void FailRenamesForTests(int renames);

// Sketches gathered for a worksheet that is being made or replaced, put
// under its key once it has one. What is staged lives in hidden files of
// the folder until Place; the destructor removes what was not placed.
class Staged {
public:
    explicit Staged(const QString &folder);
    ~Staged();
    Staged(const Staged &) = delete;
    Staged &operator=(const Staged &) = delete;

    // Copies of the sketch files of key pt in fromFolder; with the folder's
    // index, without listing it again. A file that cannot be read whole, or
    // is larger than MaxFileSize, stops it (see Error).
    bool AddFilesOf(const QString &fromFolder, double pt);
    bool AddFilesOf(const SketchIndex &from, double pt);
    // A sketch of cellPart with these bytes.
    bool Add(const QString &cellPart, const QByteArray &bytes);

    // The staged sketches become those of key pt, in place of the ones pt
    // had. False when a file cannot be moved: pt's files are put back as
    // Exchange puts them back, and Error() names any that stays elsewhere.
    // With the folder's index (kept up to date) the folder is not listed
    // again.
    bool Place(double pt);
    bool Place(double pt, SketchIndex &index);
    // The files Place put (for a caller that drops the worksheet again).
    QStringList Placed() const { return placed_; }

    // Why the last step failed.
    QString Error() const { return error_; }

private:
    bool Write(const QString &cellPart, const QByteArray &bytes, const QString &source);

    QString folder_;
    QList<QPair<QString, QString>> staged_; // cell part, hidden file
    QStringList placed_;
    QString error_;
};

} // namespace SketchFiles
