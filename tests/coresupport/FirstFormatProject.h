#pragma once
// A project file of the first format for tests, written with the program's
// own table and archive layers: its worksheets' workbooks and its outside
// files are stored in the tree table's "Content" column. Usable beside the
// core's and the shell's test support alike.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace coretest {

// --- A project of the first format ---------------------------------------------

// Where the fixture puts the "HasPassword" line, if anywhere.
enum class MarkerPlace { None, Properties, SysProp };

struct FirstFormatOptions {
    // The "version" line of "sysProp"; no line at all when hasVersion is off.
    bool hasVersion = true;
    QString version = QStringLiteral("1");
    MarkerPlace marker = MarkerPlace::None;
    QString markerValue = QStringLiteral("y");
    // The plain and the protected worksheet hold a failed value (B2, note
    // "qualified=false"), their records claiming them qualified all the same.
    bool failedValues = false;
};

// What WriteFirstFormatProject put into the file. Worksheet workbooks
// show their title in cell A1 of the first sheet.
struct FirstFormatProject {
    QString path;
    QString tableName;         // the tree table's entry ("ABCDEFGH.DB")
    double root = 0;           // the first speciality root of the pattern
    double templateA = 0;      // two templates of the pattern
    double templateB = 0;
    double originA = 0;        // their library keys (OriginPt)
    double originB = 0;
    double plainSheet = 0;     // under templateA, workbook without password
    double protectedSheet = 0; // under templateB, workbook saved with the built-in password
    double userFolder = 0;     // a folder (type 1) of the user's, under root
    double folderSheet = 0;    // a worksheet in that folder (origin templateA)
    double recycledSheet = 0;  // recycled, under templateA
    double embeddedFile = 0;   // type 53 in the user folder, bytes in Content
    double linkedFile = 0;     // type 52 in the user folder, path in LinkResource
    double untypedRecord = 0;  // a record whose Type is null
    QList<double> worksheets;  // the four worksheets above
    QHash<double, QString> titles;
    QByteArray protectedBlob;  // the protected worksheet's stored workbook
    QByteArray embeddedBytes;
    QString linkedPath;
    QStringList properties, sysProperties; // the lists as written
};

// Writes a project of the first format at path: a copy of the pattern table
// of the application folder (BuildFixtureLibrary, or an installed library)
// holding its records with the workbooks and outside files in "Content",
// archived beside "properties" and "sysProp". The keys of the records are
// none of the pattern's.
FirstFormatProject WriteFirstFormatProject(const QString &path, const FirstFormatOptions &options = {});

} // namespace coretest
