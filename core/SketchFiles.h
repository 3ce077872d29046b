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

namespace SketchFiles {

// What a command says when the drawings of a worksheet do not come along.
inline const QString CopyFailed = QStringLiteral("不能复制工作表的草图。");

// A hidden name beside target that no file has: where a file is written
// before it is renamed into place, or set aside while others move.
QString NameBeside(const QString &target);

// The cell parts of the sketch files of key pt in folder, sorted.
QStringList CellPartsOf(const QString &folder, double pt);

// The sketch files of keys a and b change places. False (the files as they
// were, why in error) when one cannot be renamed.
bool Exchange(const QString &folder, double a, double b, QString *error);

// Removes the sketch files of key pt in folder.
void Remove(const QString &folder, double pt);

// Sketches gathered for a worksheet that is being made or replaced, put
// under its key once it has one. What is staged lives in hidden files of
// the folder until Place; the destructor removes what was not placed.
class Staged {
public:
    explicit Staged(const QString &folder);
    ~Staged();
    Staged(const Staged &) = delete;
    Staged &operator=(const Staged &) = delete;

    // Copies of the sketch files of key pt in fromFolder.
    bool AddFilesOf(const QString &fromFolder, double pt);
    // A sketch of cellPart with these bytes.
    bool Add(const QString &cellPart, const QByteArray &bytes);

    // The staged sketches become those of key pt, in place of the ones pt
    // had. False (pt's files as they were) when a file cannot be moved.
    bool Place(double pt);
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
