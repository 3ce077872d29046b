#pragma once
// Importing worksheets from another project's tree table into a project:
// each worksheet goes under the target's template of the same library key
// (found in the target's table, shown in its tree or not), its workbook
// adopted with the source's password and stored with the target's, its
// columns taken over except its keys. A worksheet that cannot be imported
// is skipped and reported; the others are imported all the same.

#include <QList>
#include <QString>
#include <QStringList>

class ProjectFile;
class TTable;

struct WorksheetImportResult {
    int imported = 0;
    // One line per worksheet left out: its title, "：" and the reason.
    QStringList skipped;
    // The same for an imported worksheet whose drawings did not come along.
    QStringList sketchesLeft;
};

// Imports the worksheet records keys of source (a table on the source's
// working folder, which holds their workbook files) into target. Progress
// reaches the main window's status bar ("正在导入" and the title), which
// lets messages run: the caller holds the projects busy. The target is
// marked modified when something was imported; the tree is rebuilt.
WorksheetImportResult ImportWorksheets(ProjectFile *target, TTable &source, const QString &sourcePassword,
                                       const QList<double> &keys);
