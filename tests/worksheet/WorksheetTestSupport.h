#pragma once
// Test support for the worksheet window: the core's fakes of the main
// window (given an MDI area and the worksheet window's controls) and of the
// navigator (given the shipped template library), the real worksheet
// factory, and projects made from the shipped library.

#include "CoreTestSupport.h"

#include "IMainWindow.h"
#include "ScriptedAnswerer.h"
#include "TestHome.h"
#include "WorksheetFactory.h"

#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

class TCell;
class TformDocument;
class TTable;
class QToolButton;

namespace worksheettest {

// The main window with an MDI area; records what worksheet windows set.
class MdiMainWindow : public coretest::FakeMainWindow {
public:
    MdiMainWindow();

    bool IsTipsShown() const override { return tipsShown; }
    bool IsFullEdit() const override { return fullEdit; }
    IEditWindow *ActiveEditWindow() override;
    QMdiArea *GetMdiArea() override { return mdiArea; }
    QMenu *GetRecentProjectMenu() override { return &recentProjects; }
    QMenu *GetRecentDocumentMenu() override { return &recentDocuments; }
    void SetTipsShown(bool shown) override { tipsShown = shown; }
    void MergeChildMenus(const QList<QMenu *> &menus) override { merged = menus; }
    void AttachDocumentActions(const DocumentActions &actions) override {
        attached = actions;
        docToolBar = true;
    }
    void DetachDocumentActions() override {
        attached = {};
        docToolBar = false;
        ++detaches;
    }
    void SetZoomActionsEnabled(bool enabled) override { zoomActions = enabled; }
    void SetZoomButtonsEnabled(bool enabled) override { zoomButtons = enabled; }
    void SetExportExcelEnabled(bool enabled) override { exportExcel = enabled; }
    void SetCellEditToolBarsEnabled(bool enabled) override { cellEditToolBars = enabled; }
    void SetCellInputToolBarEnabled(bool enabled) override { cellInputToolBar = enabled; }
    int OpenedDocsPopupTag() const override { return popupTag; }
    void ShowCellFormat(const QString &fontName, int fontSize, int style, int align, bool wrap) override {
        cellFormat = {fontName, fontSize, style, align, wrap};
        ++cellFormatsShown;
    }

    QMdiArea *mdiArea = nullptr;
    QMenu recentProjects, recentDocuments;
    bool tipsShown = true;
    bool fullEdit = false;
    QList<QMenu *> merged;
    DocumentActions attached;
    bool docToolBar = false;
    int detaches = 0;
    bool zoomActions = false, zoomButtons = false, exportExcel = false;
    bool cellEditToolBars = false, cellInputToolBar = true;
    // The last cell format shown on the format tool bar.
    struct CellFormat {
        QString fontName;
        int fontSize = 0, style = 0, align = 0;
        bool wrap = false;
    } cellFormat;
    int cellFormatsShown = 0;
};

// The navigator whose library table is the shipped "tarvelin.DB".
// It records the worksheets it is asked to add and adds none.
class LibraryNavigator : public coretest::FakeNavigator {
public:
    LibraryNavigator();
    ~LibraryNavigator() override;
    TTable *GetLibraryTable() override;
    IDocumentWindow *AddDocFromTemplateFile(TTable *table, QTreeWidget *tree, QTreeWidgetItem *templateNode,
                                            double templatePt, int, int, const QString &sourceName) override {
        addDocCalls.append({table, tree, templateNode, templatePt, sourceName});
        return nullptr;
    }

    std::unique_ptr<TTable> library;
    struct AddDocCall {
        TTable *table;
        QTreeWidget *tree;
        QTreeWidgetItem *templateNode;
        double templatePt;
        QString sourceName;
    };
    QList<AddDocCall> addDocCalls;
};

// A private application folder holding the shipped library, a private
// temporary folder, the fakes, the worksheet factory and a CenterController,
// all registered in ProgramGlobals while the object lives.
class WorksheetEnvironment {
public:
    WorksheetEnvironment();
    ~WorksheetEnvironment();
    WorksheetEnvironment(const WorksheetEnvironment &) = delete;
    WorksheetEnvironment &operator=(const WorksheetEnvironment &) = delete;

    // False when the build wrote no library.
    bool ready() const { return ready_; }

    // A new project on a new page, as the navigator makes one ("HasPassword"
    // y, every speciality), with the property "施工单位" set.
    ProjectFile *NewProject(const QString &name);
    // Adds a worksheet under a template (see coretest::AddWorksheet).
    double AddWorksheet(ProjectFile *project, double templatePt, const QString &title);
    // Opens a saved project on a new page of the navigator; null when the
    // open fails.
    ProjectFile *Reopen(const QString &path);
    // Opens a worksheet of a project as a double click does.
    TformDocument *Open(ProjectFile *project, double pt);
    // The shared preview window (made on first use) loaded with kind 2 or 3.
    TformDocument *Preview(ProjectFile *project, quint8 kind, double pt);
    // Gives deferred deletes (closed windows) their turn.
    static void FlushDeletes();

    // Library templates (key, workbook), in table order.
    struct Template {
        double pt;
        QString fileName;
    };
    QList<Template> templates;
    // A template whose sheet binds "工程名称" and "施工单位".
    double boundTemplate = 0;

    TestHome home;
    QTemporaryDir temp;
    QByteArray oldTemp;
    MdiMainWindow main;
    LibraryNavigator navigator;
    std::unique_ptr<CenterController> controller;
    std::unique_ptr<WorksheetFactory> factory;
    QPointer<TformDocument> preview;

private:
    bool ready_ = false;
};

// A new project's worksheet of the bound template, open, with a blank sheet
// of its own appended and made current: no template cell is in the way.
struct BlankWorksheet {
    ProjectFile *project = nullptr;
    double pt = 0;
    TformDocument *doc = nullptr;
    TCell *cell = nullptr;
    int sheet = 0;
};
BlankWorksheet OpenBlankWorksheet(WorksheetEnvironment &env);

// A fixture on OpenBlankWorksheet's worksheet. SetUp calls OpenWorksheet
// first and returns when it failed (HasFatalFailure).
class BlankWorksheetTest : public ::testing::Test {
protected:
    void OpenWorksheet(bool showMainWindow);

    WorksheetEnvironment env;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    double worksheet = 0;
    TformDocument *doc = nullptr;
    TCell *cell = nullptr;
    int S = 0;
};

// The cells of a workbook bound to a property (sheet, col, row, name).
struct BoundCell {
    int sheet, col, row;
    QString name;
};
QList<BoundCell> BoundCells(TCell *cell);

// A person's change of cell (1, 1) of the first sheet: the text typed and
// the control's change event.
void EditFirstCell(TformDocument *doc, const QString &text);

// A workbook file read back with a password.
std::unique_ptr<TCell> ReadWorkbook(const QString &path, const QString &password);

// Reads and writes one record field of a project's tree table.
QVariant RecordField(ProjectFile *project, double pt, const QString &field);
void SetRecordField(ProjectFile *project, double pt, const QString &field, const QVariant &value);

// Print jobs go to PDF files in a temporary folder (PALVEN_PRINT_TO) while
// the object lives.
class PrintFolder {
public:
    PrintFolder();
    ~PrintFolder();
    PrintFolder(const PrintFolder &) = delete;
    PrintFolder &operator=(const PrintFolder &) = delete;

    // The PDF files printed so far, in print order, and the path of one.
    QStringList Jobs() const;
    QString Job(int index) const;

private:
    QTemporaryDir folder_;
    QByteArray oldTarget_;
};

// The bar button's picture equals the resource's.
bool ShowsIcon(const QToolButton *button, const QString &resource);

} // namespace worksheettest
