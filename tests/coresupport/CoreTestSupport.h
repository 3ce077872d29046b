#pragma once
// Test support for the project core: a small template library built with
// the table layer, plain fakes of the main window, the navigator and the
// worksheet library's windows, and helpers that read archives.

#include "CenterController.h"
#include "FirstFormatProject.h"
#include "IDocumentWindow.h"
#include "IMainWindow.h"
#include "INavigator.h"
#include "IOLEDocWindow.h"
#include "IWorksheetFactory.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <ostream>

class ProjectFile;
class TTable;

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace coretest {

// --- The fixture library -------------------------------------------------------

// Columns of a project tree table (the pattern "vivo.DB") and of the
// template library table ("tarvelin.DB").
void DefineTreeTable(TTable &table);
void DefineLibraryTable(TTable &table);

struct LibNode {
    double pt;
    double fpt;
    QString title;
    int type;
    QString fileName; // templates: their workbook in lib, without ".cll"
};

// The fixture library's records: 18 speciality roots (keys 1 to 18 in the
// navigator's root order), folders and templates under 土建 (1) and 电气 (2).
QList<LibNode> LibraryNodes();
// Keys of some of them.
constexpr double TjRoot = 1, DqRoot = 2;
constexpr double TjFolder = 101, TjTemplateA = 1001, TjTemplateB = 1002;
constexpr double DqFolder = 201, DqTemplate = 2001;

// Builds lib/vivo.DB, lib/tarvelin.DB and a workbook per template (saved
// with the built-in worksheet password) in appFolder.
void BuildFixtureLibrary(const QString &appFolder);

// The mask bit of the speciality whose root is the n-th library root (1..18).
unsigned BitOfRoot(int n);


// --- Fakes -----------------------------------------------------------------------

class FakeMainWindow : public IMainWindow {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;

    QWidget *GetWidget() override { return widget.get(); }
    void ShowStatusProgress(int position, const QString &text) override;
    void StartBusyProgress(const QString &text) override { busy.append(u'+' + text); }
    void StopBusyProgress(const QString &text) override { busy.append(u'-' + text); }
    bool IsInformationShown() const override { return informationShown; }
    bool IsTipsShown() const override { return true; }
    bool IsFullEdit() const override { return false; }
    bool IsAlphaSortDown() const override { return alphaSort; }
    bool IsAutoPreviewTemplate() const override { return true; }
    bool IsAutoPreviewDoc() const override { return true; }
    IEditWindow *ActiveEditWindow() override { return activeWindow; }
    void FreezePainting(bool freeze) override { frozen += freeze ? 1 : -1; }
    void RebuildRecentMenus() override { ++recentRebuilds; }
    void RecentProjectClick(QAction *item) override { clickedProjects.append(item->data().toString()); }
    void RecentDocumentClick(QAction *item) override { clickedDocuments.append(item->data().toInt()); }
    QWidget *GetPanelDocs() override { return panelDocs; }
    void SetOpenedDocsPopupTag(int tag) override { popupTag = tag; }
    void PopupOpenedDocs(int tag, const QPoint &) override { popupTag = tag; }
    void SetProjectActionsEnabled(bool enabled) override { projectActions = enabled; }
    void SetProjectVariantMenuEnabled(bool enabled) override { variantMenu = enabled; }
    void SetProjectPasswordMenuEnabled(bool enabled) override { passwordMenu = enabled; }
    void SetCellToolBarsEnabled(bool enabled) override { cellToolBars = enabled; }

    std::unique_ptr<QWidget> widget;
    QWidget *panelDocs = nullptr;
    QStringList progress;
    QStringList busy;
    bool informationShown = true;
    bool alphaSort = false;
    IEditWindow *activeWindow = nullptr;
    int frozen = 0;
    int recentRebuilds = 0;
    QStringList clickedProjects;
    QList<int> clickedDocuments;
    int popupTag = -1;
    bool projectActions = true, variantMenu = false, passwordMenu = false, cellToolBars = true;
    // Runs inside ShowStatusProgress, as pending messages would.
    std::function<void(const QString &)> onProgress;
};

class FakeNavigator : public INavigator {
public:
    FakeNavigator();
    ~FakeNavigator() override;

    int ActivePageIndex() const override { return pages->currentIndex(); }
    int PageCount() const override { return pages->count(); }
    int GetRootPt(unsigned bit) const override { return roots.value(bit, -1); }
    bool IsSpecialityChecked(unsigned bit) const override { return checked & bit; }
    bool IsTreeFormShown() const override { return treeForm; }
    void LoadCheckStatus() override;
    void SetPageCaption(QWidget *page, const QString &caption) override;
    void SetPageImage(QWidget *page, int imageIndex) override { images[page] = imageIndex; }
    int PageIndexOf(QWidget *page) const override { return pages->indexOf(page); }
    void RemovePage(QWidget *page) override;
    TTable *GetLibraryTable() override { return nullptr; }

    // A new page with its tree, made the active page.
    QWidget *AddPage(QTreeWidget **tree);

    std::unique_ptr<QTabWidget> pages;
    QHash<unsigned, int> roots;
    unsigned checked = 0xFFFFFFFF;
    bool treeForm = true;
    QHash<QWidget *, int> images;
    int loadCheckStatusCalls = 0;
    QStringList activeMasks; // "CheckStatus" of the active project at each LoadCheckStatus
};

// A worksheet window as the worksheet library will make it: it takes its bar
// button, project index and recent entry the documented way when it closes.
class FakeDocumentWindow : public QWidget, public IDocumentWindow {
public:
    FakeDocumentWindow(quint8 kind, double pt, ProjectFile *project);
    ~FakeDocumentWindow() override;

    QWidget *GetWindow() override { return this; }
    QxSpeedButton *GetWindowButton() const override { return button; }
    void SetWindowButton(QxSpeedButton *b) override { button = b; }
    ProjectFile *GetProjectFile() const override { return project; }
    void SetProjectFile(ProjectFile *p) override { project = p; }
    QString GetTitle() const override { return title; }
    QString GetCaption() const override { return windowTitle(); }
    void Retitle(const QString &t) override {
        title = t;
        setWindowTitle(t);
    }
    double GetPt() const override { return pt; }
    void SetPt(double value) override { pt = value; }
    int GetProjectIndex() const override { return index; }
    void SetIndexInProject(int i) override { index = i; }
    void ShowWindow() override { ++shows; }
    void MaximizeWindow() override { ++maximizes; }
    bool CloseWindow() override;
    void DestroyWindow() override;

    void SetDocKind(quint8 k) override { kind = k; }
    quint8 GetDocKind() const override { return kind; }
    bool LoadDocument() override;
    void ShowDocumentWindow() override { ++shows; }
    int SaveDocument(bool keepMark) override;
    int AutoSaveDocument(bool keepMark) override;
    void docSaveActionExecute(QObject *sender) override;
    QAction *GetDocSaveAction() override { return saveAction; }
    QAction *GetDocExportExcelAction() override { return excelAction; }
    bool IsDocModified() const override { return docModified; }
    void SetDocModified(bool value) override;
    void docExportExcelActionExecute(QObject *) override {}
    void docPrintActionExecute(QObject *) override {}
    void docPrintPreviewExecute(QObject *) override {}
    void mnuAppendSheetClick(QObject *) override {}
    void ActionCellBgColorExecute(QObject *) override {}
    void ActionCellGraphicExecute(QObject *) override {}
    void RefreshPropertyCells() override {}
    void BuildCellVariantMenu() override {}
    void SetBorderlineColor(int) override {}
    void SetFailColor(int) override {}
    void InstallEvaluationMarks() override {}
    void ShowSheetHeadings() override {}
    void HideSheetHeadings() override {}
    double GetScreenZoom() const override { return 1; }
    void SetScreenZoom(double) override {}
    double GetPrintZoom() const override { return 1; }
    void SetPrintZoom(double) override {}
    TCell *GetDocCell() override { return nullptr; }
    QWidget *GetTipsBox() override { return nullptr; }
    QWidget *GetSplitter() override { return nullptr; }
    QWidget *GetBottomPanel() override { return nullptr; }
    void SetSheetVisible(bool visible) override { sheetVisible = visible; }
    QList<QAction *> GetStructureMenuItems() override { return {}; }
    void SetMenuLook(bool) override {}

    // Windows alive now, and a log of what every window did ("save ws1").
    static QSet<FakeDocumentWindow *> &Alive();
    static QStringList &Log();
    // While set, every LoadDocument fails (an unreadable workbook).
    static bool &FailLoads();

    ProjectFile *project = nullptr;
    QxSpeedButton *button = nullptr;
    QString title;
    double pt = 0;
    int index = -1;
    quint8 kind = 1;
    bool docModified = false;
    QAction *saveAction = nullptr;
    QAction *excelAction = nullptr;
    bool sheetVisible = true;
    int shows = 0, maximizes = 0, loads = 0;
    // Saves the program started by itself (AutoSaveDocument).
    int autoSaves = 0;
    // Runs once inside the next SaveDocument (a save that lets messages run).
    std::function<void()> duringSave;

private:
    void Closing();
};

class FakeOLEWindow : public QWidget, public IOLEDocWindow {
public:
    FakeOLEWindow();
    ~FakeOLEWindow() override;

    QWidget *GetWindow() override { return this; }
    QxSpeedButton *GetWindowButton() const override { return button; }
    void SetWindowButton(QxSpeedButton *b) override { button = b; }
    ProjectFile *GetProjectFile() const override { return project; }
    void SetProjectFile(ProjectFile *p) override { project = p; }
    QString GetTitle() const override { return windowTitle(); }
    QString GetCaption() const override { return windowTitle(); }
    void Retitle(const QString &t) override { setWindowTitle(t); }
    double GetPt() const override { return pt; }
    void SetPt(double value) override { pt = value; }
    int GetProjectIndex() const override { return index; }
    void SetIndexInProject(int i) override { index = i; }
    void ShowWindow() override { ++shows; }
    void MaximizeWindow() override {}
    bool CloseWindow() override;
    void DestroyWindow() override { CloseWindow(); }
    void OpenLinkedDocument(TTable *table, double pt) override;

    ProjectFile *project = nullptr;
    QxSpeedButton *button = nullptr;
    double pt = 0;
    int index = -1;
    int shows = 0;
};

class FakeWorksheetFactory : public IWorksheetFactory {
public:
    IDocumentWindow *CreateDocument(QWidget *, quint8 kind, double pt, ProjectFile *project) override;
    IOLEDocWindow *CreateOLEDoc(QObject *) override { return new FakeOLEWindow; }
    int ExecLinkDoc(LinkDocChoice &) override { return 2; }
    int ExecContentList(bool) override { return 2; }
    int ExecPrintSelect(TTable *, double, bool, PrintSelection &) override { return 2; }
    int ExecFrequentWordsSetup(QWidget *, QStringList &) override { return 2; }
    int ExecCellRefFields(QWidget *, QStringList &, bool &) override { return 2; }
    int ExecAutoFillNumSetup(QWidget *, bool &, bool &) override { return 2; }
    int ExecGlobalPrintSetup(QWidget *) override { return 2; }

    int created = 0;
};

// Registers a fake main window, navigator, worksheet factory and a
// CenterController in ProgramGlobals; takes them away again (deleting
// projects and windows still open) when it goes. The program's temporary
// folder (working folders) is private to the environment, so tests running
// at once do not see each other's folders.
class CoreEnvironment {
public:
    CoreEnvironment();
    ~CoreEnvironment();
    CoreEnvironment(const CoreEnvironment &) = delete;
    CoreEnvironment &operator=(const CoreEnvironment &) = delete;

    // A new project on a new page: constructed, the wizard's name set,
    // CreateNew, "HasPassword" and "CheckStatus" set, added to the
    // controller, lists written, tree built, as the navigator does it.
    ProjectFile *NewProject(const QString &name, unsigned mask = 0xFFFFFFFF);
    // Opens a project file on a new page as the navigator does; null when
    // Open refused it (the page is dropped then).
    ProjectFile *OpenProject(const QString &path);

    QTemporaryDir temp;
    QByteArray oldTemp;
    FakeMainWindow main;
    FakeNavigator navigator;
    FakeWorksheetFactory factory;
    std::unique_ptr<CenterController> controller;
};

// --- Helpers ---------------------------------------------------------------------

// Entry names of an archive, in directory order.
QStringList ArchiveEntries(const QString &archive);
// The bytes of an archive entry (empty when it has none).
QByteArray ArchiveBytes(const QString &archive, const QString &entry);
// A name=value entry of an archive, as lines.
QStringList ArchiveList(const QString &archive, const QString &entry);

// The first node of a tree whose record has key pt.
QTreeWidgetItem *FindNode(QTreeWidget *tree, double pt);
// Captions of a tree's nodes, depth first, indented by two blanks a level.
QStringList TreeOutline(QTreeWidget *tree);

// Adds a worksheet under a template node, as the navigator's "add worksheet"
// does: a record and node with a fresh key, the template's workbook copied
// into the working folder under a new base name, the project marked
// modified. Returns the new key.
double AddWorksheet(ProjectFile *project, double templatePt, const QString &title);
// The workbook file of a worksheet record.
QString WorksheetFile(ProjectFile *project, double pt);

// The mark beside a project file, the process id a mark names (0 when
// none), and a process id that was this machine's and is free now.
QString MarkOf(const QString &project);
qint64 PidInMark(const QString &mark);
qint64 EndedPid();

// Another running copy of this program (a child process) that lives as
// long as this object and, when given a project file, holds its mark for
// that time.
class RunningCopy {
public:
    explicit RunningCopy(const QString &project = QString());
    ~RunningCopy();
    RunningCopy(const RunningCopy &) = delete;
    RunningCopy &operator=(const RunningCopy &) = delete;
    qint64 pid() const { return pid_; }

private:
    int pipe_ = -1;
    qint64 pid_ = 0;
};

} // namespace coretest
