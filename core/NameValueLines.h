#pragma once
// Lists of name=value lines: the project's "properties" and "sysProp", a
// cell note's attributes and the "property" entry of exchange archives.
//
// A line's name is the text before its first "=" and its value everything
// after it (further "=" belong to the value). Names match without regard to
// letter case and without trimming; the first matching line wins. Lines
// without "=" take part in no lookup but are kept.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace NameValueLines {

// Splits a text at CR, LF or CR LF; a break after the last line makes no
// empty line.
QStringList Split(const QString &text);
// Every line followed by CR LF.
QString Join(const QStringList &lines);

// The lists as stored on disk: GB18030 text, CR LF after every line.
QStringList FromBytes(const QByteArray &bytes);
QByteArray ToBytes(const QStringList &lines);

// Name and value parts of one line (the whole line is the name when it has
// no "=").
QString NameOf(const QString &line);
QString ValueOf(const QString &line);

// Index of the first line named name, or -1.
int IndexOf(const QStringList &lines, const QString &name);
// The value of the first line named name; empty when there is none.
QString Value(const QStringList &lines, const QString &name);
// Absent name: appends name=value (also for an empty value). Present: the
// first such line becomes name=value with the caller's spelling of the name,
// or is removed when value is empty.
void Set(QStringList &lines, const QString &name, const QString &value);
// Removes the first line named name; true when there was one.
bool Remove(QStringList &lines, const QString &name);

} // namespace NameValueLines
