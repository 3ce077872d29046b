#pragma once
// Test support for the shell: a private program home (application folder
// with the shipped library, key store, temporary folder and desktop data
// folder) and helpers to make and read settings.

#include "TestHome.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <ostream>

class IDocumentWindow;
class ProjectFile;
class QTreeWidget;
class QTreeWidgetItem;
class ScriptedAnswerer;
class TCell;
class TformContent;
class TformMain;
class TformRecoveryProject;
class WorksheetFactory;

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace shelltest {

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

// A home for one test: TestHome with the shipped library installed, its own
// TMPDIR (the program's temporary folder and the record of running copies)
// and XDG_DATA_HOME.
class ShellHome {
public:
    ShellHome();
    ~ShellHome();

    QString path() const { return home.path(); }
    QString file(const QString &name) const { return home.file(name); }
    QString settingsFile() const;
    // Writes a key of the settings file.
    void setSetting(const QString &section, const QString &key, const QString &value) const;
    QString setting(const QString &section, const QString &key) const;

    TestHome home;
    QTemporaryDir temp;
    QTemporaryDir data;
    std::unique_ptr<ScopedEnv> tmpdir, xdgData;
};

// A main window as the program makes it (with its recovery window), shown
// with no command line; the start-up tip is switched off unless wanted.
std::unique_ptr<TformMain> ShowMainWindow(const ShellHome &home, bool startupTip = false);

// The program as a person uses it: a home with the shipped library, the
// worksheet library's factory and the main window with its navigator,
// shown. Projects still open at the end are dropped without questions.
class Workbench {
public:
    // prepare runs on the home (settings, library files) before the window
    // starts.
    explicit Workbench(const std::function<void(ShellHome &)> &prepare = {});
    ~Workbench();
    Workbench(const Workbench &) = delete;
    Workbench &operator=(const Workbench &) = delete;

    TformContent *navigator() const;
    // The project of the navigator's active page.
    ProjectFile *active() const;
    QTreeWidget *tree() const;

    // "新建工程(&N)..." through the wizard: the boxes of mask ticked, the
    // name typed as "工程名称"; the new project.
    // then scripts what the command asks after the two forms.
    ProjectFile *NewProject(const QString &name, unsigned mask = 0x3,
                            const std::function<void(ScriptedAnswerer &)> &then = {});
    // The first full save of a new project, to file.
    void SaveAs(ProjectFile *project, const QString &file);
    // Selects the node of key pt in the active tree; false when there is none.
    bool Select(double pt);
    // "增加工作表(&A)" on the template of key templatePt, titled title; the
    // new worksheet's key (0 when none was added).
    double AddWorksheet(double templatePt, const QString &title);
    // Closes the active project, answering No to every save question.
    void CloseWithoutSaving();

    ShellHome home;
    std::unique_ptr<WorksheetFactory> factory;
    std::unique_ptr<TformMain> main;
};

// A tree's node of key pt, or none.
QTreeWidgetItem *NodeOf(QTreeWidget *tree, double pt);
// Captions of a tree's top-level nodes.
QStringList TopLevelTitles(QTreeWidget *tree);
// The key of the worksheet nodes under a node, in tree order.
QList<double> ChildKeys(QTreeWidgetItem *node);
// A field of a project record (filter off).
QVariant RecordField(ProjectFile *project, double pt, const QString &field);
// Titles of a library table's record (the table file in the home's lib).
QString LibraryTitle(const QString &table, double pt);
// The bytes of every file of the library folder, by name.
QMap<QString, QByteArray> LibraryFiles();
// The number of records of a project's table (filter off).
int RecordCount(ProjectFile *project);
// What the program's folders and key store hold of open projects: working
// folders, working copies and recovery entries, by name.
QStringList ProjectLeftovers();
// A file's bytes, none when it cannot be read.
QByteArray Bytes(const QString &file);
// The worksheet window of the active project's worksheet pt, if open.
IDocumentWindow *WindowOf(Workbench &bench, double pt);
// Types into the spreadsheet as keys come: the first key opens the cell's
// editor, the rest go to whatever has the focus inside it, Enter commits.
void TypeIntoCell(TCell *cell, int c, int r, const QString &text);
// The first cell of the first sheet that limited editing lets the clerk
// type into and that the template leaves empty (a null point for none).
QPoint EmptyEditableCell(TCell *cell);
// The worksheet commands a person can reach: items of the merged 工作表
// menu and the document buttons, by text, when enabled.
QStringList ReachableWorksheetCommands(TformMain *main);
// The program's library folder, with a trailing slash.
QString Lib();

} // namespace shelltest

// From the core's test support (its header would bring a second PrintTo).
namespace coretest {
// Entry names of an archive, in directory order.
QStringList ArchiveEntries(const QString &archive);
// The bytes of an archive entry.
QByteArray ArchiveBytes(const QString &archive, const QString &entry);
// A name=value entry of an archive, as lines.
QStringList ArchiveList(const QString &archive, const QString &entry);
} // namespace coretest

namespace shelltest {

using coretest::ArchiveBytes;
using coretest::ArchiveEntries;
using coretest::ArchiveList;

// Keys of the shipped library used by the tests.
constexpr double TjRoot = 1, DqRoot = 2, AqRoot = 9;
constexpr double TjFolder = 100;
// "01010101_土方开挖工程检验批质量验收记录" and "01010201_土方回填工程检验批质量验收记录".
constexpr double ExcavationTemplate = 103, BackfillTemplate = 105;

} // namespace shelltest
