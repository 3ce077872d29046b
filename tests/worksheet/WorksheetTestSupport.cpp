/*
 * Sets up the worksheet tests: a main window fake with an MDI area, a navigator fake whose library
 * table reads the installed library, and a WorksheetEnvironment that installs that library, points
 * TMPDIR at a private folder and registers the fakes, factory and controller in ProgramGlobals.
 * Its destructor undoes all of this in reverse order. The template list and bound template are
 * read from the library once per process and copied into each later environment. Helpers open a
 * new project's worksheet with a blank sheet appended, read and write tree-table fields, read
 * workbooks back, list bound cells, compare bar icons and send print jobs to a PDF folder through
 * PALVEN_PRINT_TO.
 */
#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "DocumentPassword.h"
#include "EvaluationHook.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "Specialities.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace worksheettest {

// --- Fakes ---------------------------------------------------------------------------

MdiMainWindow::MdiMainWindow() {
    // The documents panel sits at a fixed 24-pixel height above the MDI area, which takes all
    // remaining space (stretch 1).
    auto *layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    panelDocs->setFixedHeight(24);
    layout->addWidget(panelDocs);
    mdiArea = new QMdiArea(widget.get());
    layout->addWidget(mdiArea, 1);
    widget->resize(1000, 700);
}

// Null when no subwindow is active or when the active one's widget is not an IEditWindow.
IEditWindow *MdiMainWindow::ActiveEditWindow() {
    QMdiSubWindow *active = mdiArea->activeSubWindow();
    return active ? dynamic_cast<IEditWindow *>(active->widget()) : nullptr;
}

LibraryNavigator::LibraryNavigator() = default;

LibraryNavigator::~LibraryNavigator() = default;

// The table is made on the first call and reused after that, indexed on "Pt" so lookups go by
// template key; the environment's destructor drops it.
TTable *LibraryNavigator::GetLibraryTable() {
    if (!library) {
        library = std::make_unique<TTable>();
        library->SetDatabaseName(AppFolder() + LibFolderName);
        library->SetTableName(SysTemplateTable);
        library->SetIndexFieldNames(QStringLiteral("Pt"));
    }
    return library.get();
}

// --- Environment ----------------------------------------------------------------------

namespace {

// The templates of the shipped library and the first one that binds both
// "工程名称" and "施工单位"; the library is the same for every test.
struct LibraryFacts {
    QList<WorksheetEnvironment::Template> templates;
    // Stays 0 when no template binds both names.
    double boundTemplate = 0;
};

// Rows with an empty FileName are skipped. Each listed workbook is then opened with the document
// password, in table order, until one binds both names: if the first template binds only "工程名称"
// and the second binds both, boundTemplate becomes the second one's Pt.
LibraryFacts ReadLibraryFacts() {
    LibraryFacts facts;
    TTable library;
    library.SetDatabaseName(AppFolder() + LibFolderName);
    library.SetTableName(SysTemplateTable);
    library.Open();
    for (library.First(); !library.Eof(); library.Next()) {
        const QString file = library.FieldByName(QStringLiteral("FileName"))->AsString();
        if (!file.isEmpty())
            facts.templates.append({library.FieldByName(QStringLiteral("Pt"))->AsFloat(), file});
    }
    library.Close();
    for (const WorksheetEnvironment::Template &t : std::as_const(facts.templates)) {
        const auto cell = ReadWorkbook(AppFolder() + LibFolderName + u'/' + t.fileName + QStringLiteral(".cll"),
                                       GetDocumentPassword());
        QStringList names;
        for (const BoundCell &b : BoundCells(cell.get()))
            names << b.name;
        if (names.contains(QStringLiteral("工程名称")) && names.contains(QStringLiteral("施工单位"))) {
            facts.boundTemplate = t.pt;
            break;
        }
    }
    return facts;
}

} // namespace

// TMPDIR is saved in the initializer, before the body overwrites it. The fakes and controller are
// registered even when the library is missing, so the destructor can unregister them without
// checking ready_.
WorksheetEnvironment::WorksheetEnvironment()
    : oldTemp(qgetenv("TMPDIR")), controller(std::make_unique<CenterController>()) {
    ready_ = home.installLibrary();
    qputenv("TMPDIR", temp.path().toUtf8());
    ProgramGlobals::setFormMain(&main);
    ProgramGlobals::setFormContent(&navigator);
    ProgramGlobals::setCenterController(controller.get());
    factory = std::make_unique<WorksheetFactory>();
    ShowRecycledDocs = false;
    if (!ready_)
        return;
    // A function-local static, so only the first ready environment in the process reads the
    // library; every later one copies the cached result.
    static const LibraryFacts facts = ReadLibraryFacts();
    templates = facts.templates;
    boundTemplate = facts.boundTemplate;
    // The main window is shown only when the library is installed.
    main.widget->show();
}

WorksheetEnvironment::~WorksheetEnvironment() {
    // Windows first, while the controller they report to is still there.
    for (QMdiSubWindow *window : main.mdiArea->subWindowList())
        delete window;
    // Windows deleted through deleteLater only go away here, so they are gone before the
    // controller frees its projects.
    FlushDeletes();
    controller->FreeProjects();
    EvaluationHook::Set(nullptr);
    factory.reset();
    controller.reset();
    // The globals are cleared in the reverse order of registration, and the preview pointer is
    // cleared with them.
    ProgramGlobals::setFormDocumentPreview(nullptr);
    ProgramGlobals::setCenterController(nullptr);
    ProgramGlobals::setFormContent(nullptr);
    ProgramGlobals::setFormMain(nullptr);
    navigator.library.reset();
    // A null saved value means TMPDIR was unset before, so it is unset again instead of being set
    // to empty.
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

// The properties are added before CreateNew so the new project starts with them. The controller
// takes ownership of the file and returns the pointer it keeps. CheckStatus is then set to every
// speciality bit and written.
ProjectFile *WorksheetEnvironment::NewProject(const QString &name) {
    QTreeWidget *tree = nullptr;
    QWidget *page = navigator.AddPage(&tree);
    auto made = std::make_unique<ProjectFile>(page, tree);
    made->properties.append(QStringLiteral("工程名称=") + name);
    made->properties.append(QStringLiteral("施工单位=岚衡建设集团"));
    made->CreateNew();
    made->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
    ProjectFile *project = controller->AddProject(std::move(made));
    project->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(AllSpecialityBits));
    project->WriteProperties(false);
    project->RefreshTree();
    return project;
}

double WorksheetEnvironment::AddWorksheet(ProjectFile *project, double templatePt, const QString &title) {
    return coretest::AddWorksheet(project, templatePt, title);
}

// When Open fails, the ProjectFile is freed with its unique_ptr and null is returned, but the
// navigator page added for it stays.
ProjectFile *WorksheetEnvironment::Reopen(const QString &path) {
    QTreeWidget *tree = nullptr;
    QWidget *page = navigator.AddPage(&tree);
    auto opened = std::make_unique<ProjectFile>(page, tree);
    opened->SetFileName(path);
    opened->ReadProperties();
    if (!opened->Open())
        return nullptr;
    ProjectFile *reopened = controller->AddProject(std::move(opened));
    reopened->RefreshTree();
    return reopened;
}

// Null when OpenDocument gives no window or the window is not a TformDocument.
TformDocument *WorksheetEnvironment::Open(ProjectFile *project, double pt) {
    IEditWindow *window = project->OpenDocument(pt, coretest::FindNode(project->treeView, pt), ntWorksheet);
    return dynamic_cast<TformDocument *>(window);
}

// The preview is made once and held in a QPointer, so it reads null after the window is deleted
// and is then made again. Every call rebinds the project, kind and key, reloads the document and
// maximizes the window.
TformDocument *WorksheetEnvironment::Preview(ProjectFile *project, quint8 kind, double pt) {
    if (!preview) {
        preview = dynamic_cast<TformDocument *>(factory->CreateDocument(nullptr, kind, pt, project));
        ProgramGlobals::setFormDocumentPreview(preview);
    }
    preview->SetProjectFile(project);
    preview->SetDocKind(kind);
    preview->SetPt(pt);
    preview->LoadDocument();
    preview->SetSheetVisible(true);
    preview->MaximizeWindow();
    return preview;
}

// A null receiver makes Qt deliver every pending DeferredDelete event, which runs the deletes that
// deleteLater queued.
void WorksheetEnvironment::FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// --- Helpers ------------------------------------------------------------------------------

BlankWorksheet OpenBlankWorksheet(WorksheetEnvironment &env) {
    // When Open fails, the returned value has a null doc and default cell and sheet. Otherwise the
    // new sheet is inserted at an index equal to the old sheet count: a workbook with 2 sheets
    // gets the blank one at index 2.
    BlankWorksheet w;
    w.project = env.NewProject(QStringLiteral("滨江花园"));
    w.pt = env.AddWorksheet(w.project, env.boundTemplate, QStringLiteral("土方开挖一段"));
    w.doc = env.Open(w.project, w.pt);
    if (!w.doc)
        return w;
    w.cell = w.doc->docCell;
    w.sheet = w.cell->GetTotalSheets();
    w.cell->InsertSheet(w.sheet, 1);
    w.cell->SetCurSheet(w.sheet);
    return w;
}

// The ASSERTs only return from this function, so callers must check HasFatalFailure themselves.
void BlankWorksheetTest::OpenWorksheet(bool showMainWindow) {
    ASSERT_TRUE(env.ready()) << "the build wrote no template library";
    if (showMainWindow)
        env.main.widget->show();
    const BlankWorksheet w = OpenBlankWorksheet(env);
    ASSERT_NE(w.doc, nullptr);
    project = w.project;
    worksheet = w.pt;
    doc = w.doc;
    cell = w.cell;
    S = w.sheet;
}

// The text is written first, then the window's change handler gets the same cell and text, as a
// person's typing would do.
void EditFirstCell(TformDocument *doc, const QString &text) {
    doc->docCell->SetCellString(1, 1, 0, text);
    doc->docCellChangeCell(doc->docCell, 1, 1, text);
}

// Sheets are scanned first, then columns, then rows, so the result comes in that order. A cell
// counts when its type attribute gives a non-empty name.
QList<BoundCell> BoundCells(TCell *cell) {
    QList<BoundCell> found;
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 0; c < cell->GetCols(s); ++c)
            for (int r = 0; r < cell->GetRows(s); ++r)
                if (const QString name = GetCellTypeAttr(cell, s, c, r); !name.isEmpty())
                    found.append({s, c, r, name});
    return found;
}

// A failed open is recorded as a test failure, but the cell object is still returned.
std::unique_ptr<TCell> ReadWorkbook(const QString &path, const QString &password) {
    auto cell = std::make_unique<TCell>();
    EXPECT_GT(cell->OpenFile(path, password), 0) << path.toStdString();
    return cell;
}

// Turning the filter off and refreshing lets the lookup find records that a filter hides or that
// were written since the table opened. When no record has key pt, an invalid QVariant is returned.
QVariant RecordField(ProjectFile *project, double pt, const QString &field) {
    TTable *table = project->table.get();
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->Refresh();
    if (!table->FindKey({pt}))
        return QVariant();
    return table->FieldByName(field)->Value();
}

// A missing record ends the function through the ASSERT before any edit starts; otherwise the
// field is changed inside an Edit and Post pair.
void SetRecordField(ProjectFile *project, double pt, const QString &field, const QVariant &value) {
    TTable *table = project->table.get();
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    ASSERT_TRUE(table->FindKey({pt}));
    table->Edit();
    table->FieldByName(field)->SetValue(value);
    table->Post();
}

// Both icons are compared as 16 by 16 images; a null button never matches.
bool ShowsIcon(const QToolButton *button, const QString &resource) {
    if (!button)
        return false;
    return button->icon().pixmap(16, 16).toImage() == QIcon(resource).pixmap(16, 16).toImage();
}

// The old PALVEN_PRINT_TO value is kept so the destructor can restore it, or unset it when it was
// null.
PrintFolder::PrintFolder() : oldTarget_(qgetenv("PALVEN_PRINT_TO")) {
    qputenv("PALVEN_PRINT_TO", folder_.path().toUtf8());
}

PrintFolder::~PrintFolder() {
    if (oldTarget_.isNull())
        qunsetenv("PALVEN_PRINT_TO");
    else
        qputenv("PALVEN_PRINT_TO", oldTarget_);
}

// The PDF files in the folder, sorted by file name.
QStringList PrintFolder::Jobs() const {
    return QDir(folder_.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

// For an index out of range, value() gives an empty name to filePath.
QString PrintFolder::Job(int index) const { return QDir(folder_.path()).filePath(Jobs().value(index)); }

} // namespace worksheettest
