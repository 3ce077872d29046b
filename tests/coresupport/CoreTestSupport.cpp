/*
 * Builds an on-disk fixture library and supplies fake versions of the main window, navigator,
 * document windows and worksheet factory, so that ProjectFile can be driven without the program's
 * real windows. CoreEnvironment installs these fakes into ProgramGlobals and points TMPDIR at a
 * folder of its own. Its destructor undoes this in reverse order. NewProject and OpenProject each
 * give a project its own navigator page and tree. FakeDocumentWindow keeps every live instance in
 * a static set and writes saves and closes to a static log, so tests can count windows and follow
 * what happened. The helpers search trees breadth-first, add worksheets by copying a template's
 * .cll into the work folder, read archives, and fork child processes that hold a project lock or
 * have already ended.
 */
#include "CoreTestSupport.h"

#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "KArchiver.h"
#include "KeyText.h"
#include "NameValueLines.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ProjectLock.h"
#include "QxSpeedButton.h"
#include "Specialities.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace coretest {

// --- Library ---------------------------------------------------------------------

void DefineTreeTable(TTable &table) {
    // Layout of the tree table. Pt is required and is the only field in the primary unique index,
    // so FindKey({pt}) finds at most one record.
    table.FieldDefs().Clear();
    table.FieldDefs().Add("Pt", ftFloat, 0, true);
    table.FieldDefs().Add("Fpt", ftFloat);
    table.FieldDefs().Add("Title", ftString, 100);
    table.FieldDefs().Add("Type", ftSmallint);
    table.FieldDefs().Add("Jj", ftBoolean);
    table.FieldDefs().Add("Deleted", ftBoolean);
    table.FieldDefs().Add("OriginPt", ftFloat);
    table.FieldDefs().Add("TempId", ftInteger);
    table.FieldDefs().Add("CreateTime", ftDateTime);
    table.FieldDefs().Add("ModifyTime", ftDateTime);
    table.FieldDefs().Add("FileName", ftString, 40);
    table.FieldDefs().Add("Content", ftBlob);
    table.FieldDefs().Add("LinkResource", ftBlob);
    table.IndexDefs().Clear();
    table.IndexDefs().Add("", "Pt", ixPrimary | ixUnique);
}

// Same key fields as the tree table, but without the time fields and LinkResource. It adds a
// "tips" memo and a lower-case "content" blob, which is the name StoreContent writes.
void DefineLibraryTable(TTable &table) {
    table.FieldDefs().Clear();
    table.FieldDefs().Add("Pt", ftFloat, 0, true);
    table.FieldDefs().Add("Fpt", ftFloat);
    table.FieldDefs().Add("Title", ftString, 100);
    table.FieldDefs().Add("Type", ftSmallint);
    table.FieldDefs().Add("Jj", ftBoolean);
    table.FieldDefs().Add("Deleted", ftBoolean);
    table.FieldDefs().Add("OriginPt", ftFloat);
    table.FieldDefs().Add("TempId", ftInteger);
    table.FieldDefs().Add("FileName", ftString, 40);
    table.FieldDefs().Add("tips", ftMemo);
    table.FieldDefs().Add("content", ftBlob);
    table.IndexDefs().Clear();
    table.IndexDefs().Add("", "Pt", ixPrimary | ixUnique);
}

// Eighteen root folders get keys 1 to 18 under parent 0. A short branch of folders and templates
// follows under TjRoot and DqRoot. Only templates carry a fileName, and lookups by key take the
// first match in this order.
QList<LibNode> LibraryNodes() {
    static const char *const rootTitles[18] = {"土建", "电气", "空调", "电梯", "水暖", "钢构",
                                               "幕墙", "桩基", "安全", "监理", "市政", "优质工程",
                                               "智能", "质量监督档案", "增补", "省优路灯", "消防", "通病防治"};
    QList<LibNode> nodes;
    // i + 1 makes root keys run from 1 to 18, the range BitOfRoot accepts and FakeNavigator maps.
    for (int i = 0; i < 18; ++i)
        nodes.append({double(i + 1), 0, QString::fromUtf8(rootTitles[i]), ntFolder, QString()});
    nodes.append({TjFolder, TjRoot, QStringLiteral("地基与基础"), ntFolder, QString()});
    nodes.append({TjTemplateA, TjFolder, QStringLiteral("土方开挖检验批"), ntTemplate, QStringLiteral("T1001")});
    nodes.append({TjTemplateB, TjFolder, QStringLiteral("土方回填检验批"), ntTemplate, QStringLiteral("T1002")});
    nodes.append({DqFolder, DqRoot, QStringLiteral("电气照明"), ntFolder, QString()});
    nodes.append({DqTemplate, DqFolder, QStringLiteral("照明配电箱检验批"), ntTemplate, QStringLiteral("T2001")});
    return nodes;
}

// Writes "vivo.DB" and "tarvelin.DB" into appFolder/lib and gives both tables one record per node.
// Each record has Jj true, Deleted false and OriginPt equal to its own key. Only the library
// records carry FileName.
void BuildFixtureLibrary(const QString &appFolder) {
    const QString lib = appFolder + QStringLiteral("/lib");
    QDir().mkpath(lib);
    TTable pattern;
    pattern.SetDatabaseName(lib);
    pattern.SetTableName(QStringLiteral("vivo.DB"));
    DefineTreeTable(pattern);
    pattern.CreateTable();
    pattern.Open();
    TTable library;
    library.SetDatabaseName(lib);
    library.SetTableName(QStringLiteral("tarvelin.DB"));
    DefineLibraryTable(library);
    library.CreateTable();
    library.Open();
    for (const LibNode &node : LibraryNodes()) {
        pattern.Append();
        pattern.FieldByName("Pt")->SetAsFloat(node.pt);
        pattern.FieldByName("Fpt")->SetAsFloat(node.fpt);
        pattern.FieldByName("Title")->SetAsString(node.title);
        pattern.FieldByName("Type")->SetAsInteger(node.type);
        pattern.FieldByName("Jj")->SetAsBoolean(true);
        pattern.FieldByName("Deleted")->SetAsBoolean(false);
        pattern.FieldByName("OriginPt")->SetAsFloat(node.pt);
        pattern.Post();
        library.Append();
        library.FieldByName("Pt")->SetAsFloat(node.pt);
        library.FieldByName("Fpt")->SetAsFloat(node.fpt);
        library.FieldByName("Title")->SetAsString(node.title);
        library.FieldByName("Type")->SetAsInteger(node.type);
        library.FieldByName("Jj")->SetAsBoolean(true);
        library.FieldByName("Deleted")->SetAsBoolean(false);
        library.FieldByName("OriginPt")->SetAsFloat(node.pt);
        library.FieldByName("FileName")->SetAsString(node.fileName);
        library.Post();
        // Each template gets a workbook whose A1 holds its title, protected with
        // GetDocumentPassword() and named <fileName>.cll. Folders get no file.
        if (!node.fileName.isEmpty()) {
            TCell cell;
            cell.SetCellString(1, 1, 0, node.title);
            cell.SetFilePassword(GetDocumentPassword());
            EXPECT_GT(cell.SaveFile(lib + u'/' + node.fileName + QStringLiteral(".cll"), 0), 0);
        }
    }
}

// Looks up a root number's bit in the table. BitOfRoot(1) returns 0x1, and any number outside 1 to
// 18, such as 0 or 19, returns 0.
unsigned BitOfRoot(int n) {
    static const unsigned bits[18] = {0x1,    0x2,    0x4,     0x8,     0x10,    0x20,    0x40,    0x80,    0x100,
                                      0x200,  0x400,  0x2000,  0x8000,  0x10000, 0x20000, 0x40000, 0x1000,  0x80000};
    return n >= 1 && n <= 18 ? bits[n - 1] : 0;
}

// --- Main window and navigator -------------------------------------------------------

FakeMainWindow::FakeMainWindow() : widget(std::make_unique<QWidget>()) {
    panelDocs = new QWidget(widget.get());
    panelDocs->setObjectName(QStringLiteral("panelDocs"));
}

FakeMainWindow::~FakeMainWindow() = default;

void FakeMainWindow::ShowStatusProgress(int position, const QString &text) {
    // Each call adds one entry such as "30 x" for position 30 and text "x". Only the text is
    // passed on to onProgress, and only if a callback is set.
    progress.append(QString::number(position) + u' ' + text);
    if (onProgress)
        onProgress(text);
}

// The reverse of BitOfRoot: each root's bit maps back to its number from 1 to 18.
FakeNavigator::FakeNavigator() : pages(std::make_unique<QTabWidget>()) {
    for (int n = 1; n <= 18; ++n)
        roots.insert(BitOfRoot(n), n);
}

FakeNavigator::~FakeNavigator() = default;

// Records the active project's CheckStatus at each call, or "(none)" when no project is active, so
// tests can see which mask was loaded and in what order.
void FakeNavigator::LoadCheckStatus() {
    ++loadCheckStatusCalls;
    if (const ProjectFile *project = ProgramGlobals::activeProject())
        activeMasks.append(project->GetSysProperty(QStringLiteral("CheckStatus")));
    else
        activeMasks.append(QStringLiteral("(none)"));
}

void FakeNavigator::SetPageCaption(QWidget *page, const QString &caption) {
    const int index = pages->indexOf(page);
    if (index >= 0)
        pages->setTabText(index, caption);
}

// A page that is not a tab is not removed from the tabs, but it is still dropped from images and
// deleted. Deleting the page also deletes the tree that AddPage made as its child.
void FakeNavigator::RemovePage(QWidget *page) {
    const int index = pages->indexOf(page);
    if (index >= 0)
        pages->removeTab(index);
    images.remove(page);
    delete page;
}

// The tree is created as a child of the page, so RemovePage disposes of both. The new tab becomes
// current.
QWidget *FakeNavigator::AddPage(QTreeWidget **tree) {
    auto *page = new QWidget;
    *tree = new QTreeWidget(page);
    (*tree)->setHeaderHidden(true);
    pages->addTab(page, QString());
    pages->setCurrentWidget(page);
    return page;
}

// --- Windows ----------------------------------------------------------------------

QSet<FakeDocumentWindow *> &FakeDocumentWindow::Alive() {
    // A function-local static set exists before the first window is made and lasts across tests.
    // The CoreEnvironment destructor deletes whatever is still in it.
    static QSet<FakeDocumentWindow *> alive;
    return alive;
}

QStringList &FakeDocumentWindow::Log() {
    static QStringList log;
    return log;
}

FakeDocumentWindow::FakeDocumentWindow(quint8 kind_, double pt_, ProjectFile *project_)
    : project(project_), pt(pt_), kind(kind_) {
    saveAction = new QAction(QStringLiteral("保存当前工作表(&D)"), this);
    excelAction = new QAction(this);
    excelAction->setEnabled(false);
    // Triggering the action passes the action as sender, which takes the manual-save path in
    // docSaveActionExecute.
    QObject::connect(saveAction, &QAction::triggered, this, [this] { docSaveActionExecute(saveAction); });
    Alive().insert(this);
}

FakeDocumentWindow::~FakeDocumentWindow() {
    Alive().remove(this);
    if (button)
        button->window = nullptr;
}

// Counts every load. The title is taken from the project record with the filter cleared, and it is
// set before the FailLoads check, so even a failed load sets the caption. Only a kind 1 window
// that loaded successfully gets a bar button.
bool FakeDocumentWindow::LoadDocument() {
    ++loads;
    if (project && project->table) {
        if (!project->table->Active())
            project->table->Open();
        project->table->SetFiltered(false);
        if (project->table->FindKey({pt}))
            title = project->table->FieldByName("Title")->AsString();
    }
    setWindowTitle(title);
    if (FailLoads())
        return false;
    if (kind == 1)
        if (CenterController *controller = ProgramGlobals::centerController())
            controller->AddWindowButton(this);
    return true;
}

bool &FakeDocumentWindow::FailLoads() {
    static bool fail = false;
    return fail;
}

// Always returns 1. An unmodified document is skipped without a log entry. The hook is swapped out
// for null before it runs, so it runs once even if the hook saves again.
int FakeDocumentWindow::SaveDocument(bool keepMark) {
    if (!docModified)
        return 1;
    Log().append(QStringLiteral("save ") + title);
    if (duringSave) {
        const std::function<void()> hook = std::exchange(duringSave, nullptr);
        hook();
    }
    // keepMark true leaves the document marked as modified.
    if (!keepMark)
        docModified = false;
    return 1;
}

// Only kind 1 windows auto-save, and autoSaves counts those calls.
int FakeDocumentWindow::AutoSaveDocument(bool keepMark) {
    if (kind != 1)
        return 1;
    ++autoSaves;
    return SaveDocument(keepMark);
}

void FakeDocumentWindow::docSaveActionExecute(QObject *sender) {
    if (kind != 1) {
        ShowMessageBox(QString(), QStringLiteral("本操作不被支持。"), mkError, mbOK);
        return;
    }
    // A null sender means an automatic save, which keeps the modified mark. A real sender saves
    // and clears the mark.
    if (sender == nullptr)
        AutoSaveDocument(true);
    else
        SaveDocument(false);
}

// Only setting the flag passes on to the project. Clearing it leaves the project's modified flag
// as it was.
void FakeDocumentWindow::SetDocModified(bool value) {
    docModified = value;
    if (value && project)
        project->SetModified(true);
}

// The bar button is removed and deleted first, then the window leaves the project's list by its
// index, then the remaining buttons are laid out again.
void FakeDocumentWindow::Closing() {
    CenterController *controller = ProgramGlobals::centerController();
    if (controller && button) {
        controller->windowButtons.removeOne(button);
        delete button;
        button = nullptr;
    }
    if (project)
        project->RemoveDocument(index);
    if (controller)
        controller->LayoutWindowButtons();
    Log().append(QStringLiteral("close ") + title);
}

bool FakeDocumentWindow::CloseWindow() {
    Closing();
    // Deletes the window itself, so the caller's pointer must not be used after this call.
    delete this;
    return true;
}

void FakeDocumentWindow::DestroyWindow() {
    Closing();
    delete this;
}

FakeOLEWindow::FakeOLEWindow() = default;

FakeOLEWindow::~FakeOLEWindow() {
    if (button)
        button->window = nullptr;
}

// Does the same steps as FakeDocumentWindow::Closing. This window is not in the Alive set, so the
// CoreEnvironment destructor will not delete it.
bool FakeOLEWindow::CloseWindow() {
    CenterController *controller = ProgramGlobals::centerController();
    if (controller && button) {
        controller->windowButtons.removeOne(button);
        delete button;
        button = nullptr;
    }
    if (project)
        project->RemoveDocument(index);
    if (controller)
        controller->LayoutWindowButtons();
    FakeDocumentWindow::Log().append(QStringLiteral("close outside ") + KeyText::FromDouble(pt));
    delete this;
    return true;
}

// The table argument is ignored. The key alone sets pt and the caption "外部文件<key>".
void FakeOLEWindow::OpenLinkedDocument(TTable *, double key) {
    pt = key;
    setWindowTitle(QStringLiteral("外部文件") + KeyText::FromDouble(key));
    if (CenterController *controller = ProgramGlobals::centerController())
        controller->AddWindowButton(this);
}

IDocumentWindow *FakeWorksheetFactory::CreateDocument(QWidget *, quint8 kind, double pt, ProjectFile *project) {
    // created counts every window made through the factory, including windows whose load later
    // fails.
    ++created;
    return new FakeDocumentWindow(kind, pt, project);
}

// --- Environment ------------------------------------------------------------------

CoreEnvironment::CoreEnvironment() : oldTemp(qgetenv("TMPDIR")), controller(std::make_unique<CenterController>()) {
    // The old TMPDIR value is kept in oldTemp, and the destructor restores it or unsets the
    // variable.
    qputenv("TMPDIR", temp.path().toUtf8());
    ProgramGlobals::setFormMain(&main);
    ProgramGlobals::setFormContent(&navigator);
    ProgramGlobals::setWorksheets(&factory);
    ProgramGlobals::setCenterController(controller.get());
    // The log and ShowRecycledDocs are process-wide, so every environment starts them fresh.
    FakeDocumentWindow::Log().clear();
    ShowRecycledDocs = false;
}

CoreEnvironment::~CoreEnvironment() {
    // Projects first: a project detaches the windows it still lists, which
    // must be alive then.
    controller->FreeProjects();
    // values() copies the set first, because each destructor removes its window from Alive while
    // the loop runs.
    for (FakeDocumentWindow *window : FakeDocumentWindow::Alive().values())
        delete window;
    controller.reset();
    ProgramGlobals::setCenterController(nullptr);
    ProgramGlobals::setWorksheets(nullptr);
    ProgramGlobals::setFormContent(nullptr);
    ProgramGlobals::setFormMain(nullptr);
    ShowRecycledDocs = false;
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

// CreateNew runs with the name property already added, and HasPassword is set before the project
// goes to the controller. The mask is ANDed with AllSpecialityBits, so any bit outside it is
// dropped.
ProjectFile *CoreEnvironment::NewProject(const QString &name, unsigned mask) {
    QTreeWidget *tree = nullptr;
    QWidget *page = navigator.AddPage(&tree);
    auto made = std::make_unique<ProjectFile>(page, tree);
    made->properties.append(QStringLiteral("工程名称=") + name);
    made->CreateNew();
    made->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
    ProjectFile *project = controller->AddProject(std::move(made));
    project->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(mask & AllSpecialityBits));
    project->WriteProperties(false);
    project->RefreshTree();
    return project;
}

ProjectFile *CoreEnvironment::OpenProject(const QString &path) {
    // For a path that is already open, its page becomes current and the same project is returned.
    // This relies on page indexes matching project indexes.
    const int open = controller->IndexOfProject(path);
    if (open >= 0) {
        navigator.pages->setCurrentIndex(open);
        return controller->GetProject(open);
    }
    QTreeWidget *tree = nullptr;
    QWidget *page = navigator.AddPage(&tree);
    auto opened = std::make_unique<ProjectFile>(page, tree);
    opened->SetFileName(path);
    opened->ReadProperties();
    if (!opened->Open()) {
        // The project is destroyed before its page, because it holds pointers to the page and the
        // tree.
        opened.reset();
        navigator.RemovePage(page);
        return nullptr;
    }
    ProjectFile *project = controller->AddProject(std::move(opened));
    project->RefreshTree();
    return project;
}

// --- Helpers ----------------------------------------------------------------------

QStringList ArchiveEntries(const QString &archive) {
    TKArchiver reader;
    reader.FileName = archive;
    reader.OpenArchive(KAR::fmOpenRead);
    QStringList names;
    const TKARDirArray &items = reader.DirManager()->Items;
    for (int i = 0; i < items.GetCount(); ++i)
        names.append(items.GetItemPtr(i)->Name);
    reader.CloseArchive();
    return names;
}

QByteArray ArchiveBytes(const QString &archive, const QString &entry) {
    TKArchiver reader;
    reader.FileName = archive;
    reader.OpenArchive(KAR::fmOpenRead);
    QByteArray bytes;
    reader.ExtractToString(entry, bytes);
    reader.CloseArchive();
    return bytes;
}

QStringList ArchiveList(const QString &archive, const QString &entry) {
    return NameValueLines::FromBytes(ArchiveBytes(archive, entry));
}

QTreeWidgetItem *FindNode(QTreeWidget *tree, double pt) {
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending.append(tree->topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeFirst();
        // Nodes without a NodeRec are skipped. The first node in breadth-first order whose Pt
        // matches is returned, and null if none matches.
        if (const NodeRec *rec = GetNodeRec(node); rec && rec->Pt == pt)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            pending.append(node->child(i));
    }
    return nullptr;
}

namespace {

void outline(QTreeWidgetItem *node, int depth, QStringList &lines) {
    // Each level adds two spaces, so a child of a top-level node gives "  title".
    lines.append(QString(depth * 2, u' ') + node->text(0));
    for (int i = 0; i < node->childCount(); ++i)
        outline(node->child(i), depth + 1, lines);
}

} // namespace

QStringList TreeOutline(QTreeWidget *tree) {
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        outline(tree->topLevelItem(i), 0, lines);
    return lines;
}

double AddWorksheet(ProjectFile *project, double templatePt, const QString &title) {
    QTreeWidget *tree = project->treeView;
    QTreeWidgetItem *templateNode = FindNode(tree, templatePt);
    EXPECT_NE(templateNode, nullptr) << "no template node " << templatePt;
    tree->setCurrentItem(templateNode);
    double pt = 0;
    // The template node is made current before the insert, and InsertNodeRecord writes the new
    // record's key into pt.
    InsertNodeRecord(tree, project->table.get(), true, QStringLiteral("Title"), title, pt, ntWorksheet, templatePt);

    TTable library;
    library.SetDatabaseName(AppFolder() + LibFolderName);
    library.SetTableName(SysTemplateTable);
    library.SetIndexFieldNames(QStringLiteral("Pt"));
    library.Open();
    QString templateFile;
    // For an unknown template, templateFile stays empty and the copy source becomes "<lib>/.cll".
    if (library.FindKey({templatePt}))
        templateFile = library.FieldByName("FileName")->AsString();
    library.Close();

    QString base;
    // Draws 8-letter names until one is not yet taken in the work folder, so two worksheets never
    // share a workbook file.
    do
        base = RandomLetters(8);
    while (QFileInfo::exists(project->GetWorkFolder() + u'/' + base + QStringLiteral(".cll")));
    QFile::copy(AppFolder() + LibFolderName + u'/' + templateFile + QStringLiteral(".cll"),
                project->GetWorkFolder() + u'/' + base + QStringLiteral(".cll"));
    project->table->SetFiltered(false);
    EXPECT_TRUE(project->table->FindKey({pt}));
    project->table->Edit();
    project->table->FieldByName("FileName")->SetAsString(base);
    project->table->Post();
    project->SetModified(true);
    return pt;
}

// Opens the table if needed and clears the filter, so recycled records are found too. A key with
// no record gives an empty string.
QString WorksheetFile(ProjectFile *project, double pt) {
    if (!project->table->Active())
        project->table->Open();
    project->table->SetFiltered(false);
    if (!project->table->FindKey({pt}))
        return QString();
    return project->GetWorkFolder() + u'/' + project->table->FieldByName("FileName")->AsString() +
           QStringLiteral(".cll");
}

QString MarkOf(const QString &project) {
    const QFileInfo info(project);
    // The mark sits next to the project file: /p/a.prj gives /p/.~a.prj.lock.
    return info.absolutePath() + QStringLiteral("/.~") + info.fileName() + QStringLiteral(".lock");
}

// Reads the number on the mark's first line. toLongLong yields 0 if that line is missing or is not
// a number.
qint64 PidInMark(const QString &mark) { return TestHome::readBytes(mark).split('\n').value(0).toLongLong(); }

// The child exits at once and is reaped by waitpid, so the pid returned belongs to a process that
// has already ended.
qint64 EndedPid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The child takes the lock, writes one byte to "ready", and then blocks reading "end". The parent
// waits for that byte, so the constructor returns only after the lock is held.
RunningCopy::RunningCopy(const QString &project) {
    int end[2], ready[2];
    if (::pipe(end) != 0 || ::pipe(ready) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(end[1]);
        ::close(ready[0]);
        ProjectLock lock;
        if (!project.isEmpty())
            lock.Take(project);
        ::write(ready[1], "r", 1);
        char c;
        // read returns 0 only once every write end of "end" is closed. The child has closed its
        // own copy, so only the parent's pipe_ keeps it open.
        while (::read(end[0], &c, 1) > 0) {
        }
        lock.Release();
        ::_exit(0);
    }
    ::close(end[0]);
    ::close(ready[1]);
    char c;
    ::read(ready[0], &c, 1);
    ::close(ready[0]);
    pipe_ = end[1];
    pid_ = child;
}

RunningCopy::~RunningCopy() {
    ::close(pipe_);
    int status = 0;
    ::waitpid(pid_t(pid_), &status, 0);
}

} // namespace coretest
