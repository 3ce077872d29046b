#pragma once
// The template library as the navigator's template commands change it: the
// library table, the pattern table (the tree every new project copies) and
// the workbooks in "lib", together with the active project's tree table.
//
// A template is known by its library key: the library and pattern records
// carry it as Pt and OriginPt, a project's template record as OriginPt (its
// own Pt equals it only where that key was free in the project). Values
// reach the tables by keyed search or as bound parameters; every write is
// made only after every look-up it needs has succeeded.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class TCell;
class TTable;

namespace TemplateLibrary {

// The library folder beside the program, with a trailing "/".
QString Folder();
// The workbook file of a base name in the library folder.
QString WorkbookPath(const QString &baseName);
// A library table (SysTemplateTable, ProjectTableTemplate) opened in key order.
std::unique_ptr<TTable> OpenTable(const QString &tableName);

// Whether a library key names a custom template: one whose key is not a
// whole number (as copies and imported templates get).
bool IsCustomKey(double key);

// A key for a new record beside an existing one, rounded as keys are stored.
struct NewKey {
    enum Status { Ok, Missing, NoRoom } status = Missing;
    double value = 0;
};
// Halfway between key and the record before it in key order (key / 2 at
// the first record): Missing when the table has no record key, NoRoom when
// rounding leaves no key strictly between the two. The table's filter is
// switched off.
NewKey KeyBefore(TTable *table, double key);
// Halfway between key and the record after it (key + 0.5 at the last).
NewKey KeyAfter(TTable *table, double key);

// Opens a library workbook: with the built-in worksheet password, else with
// the empty password; > 0 when it opened.
int OpenWorkbook(TCell &cell, const QString &path);
// Whether bytes hold a workbook that opens as a library workbook (tried in a
// private temporary folder, deleted at once).
bool IsWorkbook(const QByteArray &bytes);

// A template to add: its library record, its pattern record, its project
// record and its workbook.
struct NewTemplate {
    double libraryKey = 0;    // Pt and OriginPt in the library and pattern, OriginPt in the project
    double projectKey = 0;    // Pt of the project record
    double libraryParent = 0; // Fpt in the library and pattern
    double projectParent = 0; // Fpt in the project
    QString title;
    qint16 libraryType = 2;
    bool jj = true;
    // FileName also in the pattern and project records (the library's always).
    bool fileNameEverywhere = false;
    QString baseName; // a fresh base name in the library folder
    QByteArray workbook;
    QByteArray tips;
};

// Writes the workbook as baseName + ".cll" in the library folder (never
// over a file), then the library, pattern and project records. True when
// all is written; otherwise what was written is taken back, the reason is
// in *error and the answer is false.
bool Add(TTable *project, const NewTemplate &added, QString *error);

// Deletes the library and pattern records of a library key; false with the
// reason in *error when a table cannot be written (the pattern goes first,
// so a failure never leaves new projects a template the library lacks).
bool Remove(double libraryKey, QString *error);

// Replaces the workbook of the library record of key (atomically), and sets
// the record's stored workbook and its title. The table must stand on it.
bool Replace(TTable *library, const QString &title, const QByteArray &workbook, QString *error);

} // namespace TemplateLibrary
