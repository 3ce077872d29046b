/*
 * Gives shell tests a private program home and a shown main window, then drives the program the
 * way a person would. ScopedEnv swaps one environment variable and puts it back; ShellHome points
 * TMPDIR and XDG_DATA_HOME at its own temporary folders and installs the library. Workbench builds
 * on that home: it runs the optional prepare step, makes the factory and opens the window. Each
 * command first scripts its dialogs with a ScriptedAnswerer and then triggers the action. Free
 * helpers read tree nodes, project and library tables, folders and menus so tests can check
 * results.
 */
#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "KeyTyping.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "RecoveryEntries.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TValueListEditor.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformProjectProperty.h"
#include "TformProjectSubItems.h"
#include "TformRecoveryProject.h"
#include "TframeProjProp.h"
#include "Utility.h"
#include "WorksheetFactory.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace shelltest {

// Records whether the variable was set, not just its value, so a variable that was unset is not
// later restored as an empty string.
ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
}

// name_ is kept as a pointer, so the string passed in must outlive this object.
ScopedEnv::~ScopedEnv() {
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

// temp and data are declared before tmpdir and xdgData, so the folders exist here. Because
// destruction runs in reverse order, the variables are restored before the folders are removed.
ShellHome::ShellHome() {
    tmpdir = std::make_unique<ScopedEnv>("TMPDIR", temp.path().toUtf8());
    xdgData = std::make_unique<ScopedEnv>("XDG_DATA_HOME", data.path().toUtf8());
    home.installLibrary();
}

ShellHome::~ShellHome() = default;

QString ShellHome::settingsFile() const { return AppFolder::settingsFile(); }

void ShellHome::setSetting(const QString &section, const QString &key, const QString &value) const {
    TIniFile(settingsFile()).WriteString(section, key, value);
}

QString ShellHome::setting(const QString &section, const QString &key) const {
    return TIniFile(settingsFile()).ReadString(section, key, QStringLiteral("<none>"));
}

// The tip setting is written before TformMain is constructed, so the new window reads it as off.
// The recovery window has main as its Qt parent and is deleted with it. processEvents lets the
// show and any queued start-up work run before the caller inspects the window.
std::unique_ptr<TformMain> ShowMainWindow(const ShellHome &home, bool startupTip) {
    if (!startupTip)
        home.setSetting(QStringLiteral("View"), QStringLiteral("启动时显示提示"), QStringLiteral("0"));
    auto main = std::make_unique<TformMain>();
    main->SetCommandLine({});
    auto *recovery = new TformRecoveryProject(main.get(), main.get());
    main->SetRecoveryWindow(recovery);
    main->show();
    QCoreApplication::processEvents();
    return main;
}

} // namespace shelltest

// --- Workbench ------------------------------------------------------------------------

namespace shelltest {

// The home member already exists here, so prepare can change settings and library files before the
// factory and window read them.
Workbench::Workbench(const std::function<void(ShellHome &)> &prepare) {
    if (prepare)
        prepare(home);
    factory = std::make_unique<WorksheetFactory>();
    main = ShowMainWindow(home);
}

// The window is destroyed before the factory it may use. Flushing DeferredDelete then removes
// objects queued with deleteLater before the next test starts.
Workbench::~Workbench() {
    main.reset();
    factory.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TformContent *Workbench::navigator() const { return main->contentForm; }

ProjectFile *Workbench::active() const { return navigator()->ActiveProject(); }

QTreeWidget *Workbench::tree() const { return navigator()->ActiveTree(); }

// All dialogs are scripted before the trigger, and answers lives until the function returns.
// Success is judged by the navigator gaining exactly one page. For example, 1 page before and 2
// after returns the active project, while a cancelled wizard leaves the count unchanged and
// returns nullptr.
ProjectFile *Workbench::NewProject(const QString &name, unsigned mask,
                                   const std::function<void(ScriptedAnswerer &)> &then) {
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("formProjectSubItems")).withForm<TformProjectSubItems>([mask](TformProjectSubItems *form) {
        form->SetCheckStatus(mask);
        ScriptedAnswerer::click(form, QStringLiteral("btnNextStep"));
        return form->result();
    });
    answers.expectForm(QStringLiteral("formProjectProperty")).withForm<TformProjectProperty>([name](TformProjectProperty *form) {
        TValueListEditor *grid = form->frmProjProp->vlstedtProjectProp;
        grid->SetValue(grid->FindRow(QStringLiteral("工程名称")), name);
        ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
        return form->result();
    });
    // 确定 offers the typed name to a list: not kept.
    if (!name.trimmed().isEmpty())
        answers.expectMessageDialog(QStringLiteral("是否将\"%1\"加入列表？").arg(name.trimmed())).reply(mrNo);
    if (then)
        then(answers);
    const int before = navigator()->PageCount();
    main->FileNewAction->trigger();
    return navigator()->PageCount() == before + 1 ? active() : nullptr;
}

void Workbench::SaveAs(ProjectFile *project, const QString &file) {
    ScriptedAnswerer answers;
    answers.expectSaveFile().replyFile(file);
    // The save dialog is answered with file; a return value other than 1 fails the test but does
    // not stop it.
    EXPECT_EQ(project->Save(false), 1);
}

bool Workbench::Select(double pt) {
    QTreeWidgetItem *node = NodeOf(tree(), pt);
    if (node)
        tree()->setCurrentItem(node);
    return node != nullptr;
}

// Returns 0 without scripting anything when templatePt has no node, or when the command opens no
// window.
double Workbench::AddWorksheet(double templatePt, const QString &title) {
    if (!Select(templatePt))
        return 0;
    ScriptedAnswerer answers;
    answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(title);
    IDocumentWindow *window = navigator()->ActionNewDocExecute();
    return window ? window->GetPt() : 0;
}

void Workbench::CloseWithoutSaving() {
    ScriptedAnswerer answers;
    // Every message dialog, however many appear, is answered No, so no save question writes
    // anything.
    answers.always(Modal::Kind::MessageDialog).reply(mrNo);
    main->FileCloseAction->trigger();
}

// Walks all items in tree order with exact double equality, and the first match wins. Items
// without a NodeRec are skipped.
QTreeWidgetItem *NodeOf(QTreeWidget *tree, double pt) {
    if (!tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == pt)
            return *it;
    return nullptr;
}

QStringList TopLevelTitles(QTreeWidget *tree) {
    QStringList titles;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        titles.append(tree->topLevelItem(i)->text(0));
    return titles;
}

QList<double> ChildKeys(QTreeWidgetItem *node) {
    QList<double> keys;
    for (int i = 0; node && i < node->childCount(); ++i)
        if (const NodeRec *rec = GetNodeRec(node->child(i)))
            keys.append(rec->Pt);
    return keys;
}

// Opens the table if needed and refreshes it so writes made through other handles are seen. A
// missing key returns an invalid QVariant.
QVariant RecordField(ProjectFile *project, double pt, const QString &field) {
    TTable *table = project->lookupTable.get();
    if (!table->Active())
        table->Open();
    table->Refresh();
    if (!table->FindKey({pt}))
        return QVariant();
    return table->FieldByName(field)->Value();
}

// Uses a fresh table on the library folder, indexed by Pt, so the search does not disturb any
// table the program has open.
QString LibraryTitle(const QString &tableName, double pt) {
    TTable table;
    table.SetDatabaseName(AppFolder() + LibFolderName);
    table.SetTableName(tableName);
    table.SetIndexFieldNames(QStringLiteral("Pt"));
    table.Open();
    return table.FindKey({pt}) ? table.FieldByName(QStringLiteral("Title"))->AsString() : QStringLiteral("<none>");
}

QMap<QString, QByteArray> LibraryFiles() {
    const QString lib = AppFolder() + LibFolderName + u'/';
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(lib).entryList(QDir::Files))
        files.insert(name, TestHome::readBytes(lib + name));
    return files;
}

// Collects three sources: subfolders of the temporary projects folder, *.kpt files (hidden ones
// included) in the application projects folder, and recovery entries prefixed "entry ". An empty
// list means nothing is left over.
QStringList ProjectLeftovers() {
    QStringList left = QDir(GetTempFolder() + ProjectsFolderName).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left += QDir(AppFolder() + ProjectsFolderName).entryList({QStringLiteral("*.kpt")}, QDir::Files | QDir::Hidden);
    for (const RecoveryEntry &entry : RecoveryEntries::ReadAll())
        left.append(QStringLiteral("entry ") + entry.key);
    return left;
}

QByteArray Bytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

IDocumentWindow *WindowOf(Workbench &bench, double pt) {
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(bench.active()->GetFileName(), pt);
    return window ? window->AsDocument() : nullptr;
}

// Row 0 and column 0 are skipped, and the scan goes row by row. Only the top-left cell of a merge
// range qualifies, so a merged block is reported once, at its anchor.
QPoint EmptyEditableCell(TCell *cell) {
    for (int r = 1; r < cell->GetRows(0); ++r)
        for (int c = 1; c < cell->GetCols(0); ++c) {
            int c1, r1, c2, r2;
            cell->GetMergeRange(c, r, c1, r1, c2, r2);
            if (c1 == c && r1 == r && cell->GetCellString(c, r, 0).isEmpty() && !IsCellReadOnly(cell, 0, c, r) &&
                cell->GetCellNote(c, r, 0).isEmpty())
                return QPoint(c, r);
        }
    return QPoint();
}

// Focus is read again before each character, because the first key opens an editor that takes
// focus. Keys fall back to the cell when focus is outside it.
void TypeIntoCell(TCell *cell, int c, int r, const QString &text) {
    cell->MoveToCell(c, r);
    for (const QChar ch : text) {
        QWidget *focus = QApplication::focusWidget();
        TypeText(focus && cell->isAncestorOf(focus) ? focus : cell, QString(ch));
    }
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && cell->isAncestorOf(focus) ? focus : cell, Qt::Key_Return);
}

QString Lib() { return AppFolder() + LibFolderName + u'/'; }

// Only the top menu whose text is exactly "工作表(&K)" is read. Separators and disabled items are
// skipped, and toolbar buttons are reported by their tooltips.
QStringList ReachableWorksheetCommands(TformMain *main) {
    QStringList reachable;
    for (QAction *top : main->menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("工作表(&K)"))
            for (QAction *item : top->menu()->actions())
                if (!item->isSeparator() && item->isEnabled())
                    reachable.append(item->text());
    for (QAction *button : {main->ToolButtonSaveDoc, main->ToolButtonPrintDoc, main->ToolButtonPreviewDoc,
                            main->toolbtnExportExcel})
        if (button->isEnabled())
            reachable.append(button->toolTip());
    return reachable;
}

// The filter is switched off before counting, so records a filter would hide are included.
int RecordCount(ProjectFile *project) {
    TTable *table = project->lookupTable.get();
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->Refresh();
    return table->RecordCount();
}

} // namespace shelltest
