// Two measurements of the application shell.
//
// Start-up: from starting the process to its main window on the screen (the
// program prints "shown" then), for palven and for an empty QMainWindow
// program built the same way (the floor Qt itself sets), started in turns.
// Both run offscreen, or on the X display of $SHELL_BENCH_PLATFORM=xcb
// (with a window manager there), palven in a fresh home with the shipped
// library and no settings (first start: the user-sample table is made, the
// start-up tip shown).
//
// Opening: a project of 1,000 worksheets (shipped templates copied as
// worksheets, then opened and saved once in the program) opened through the
// navigator of a shown main window, up to its built tree, against
// extracting the same archive with the archive object alone. Target: under
// 1.5 s and under 2 x the extraction.
//
// Importing: 500 worksheets of a project file (made the same way) imported
// into an open project, as "从其他工程导入工作表" does it once the user has
// chosen them (the source unpacked and its tree built, then every worksheet
// adopted under its template), against extracting the same archive with the
// archive object alone (no target: what remains is the durable write of
// each workbook).
//
// Opening a worksheet: in the maximized main window with that project open,
// a double-click on a worksheet node as the clerk makes it (its first click
// previews the worksheet, as the program is set up at first), timed from the
// first press to the worksheet window's painted sheet. Target: at most
// 250 ms, the first open after the project opened included. Run it on X
// (QT_QPA_PLATFORM=xcb, with a window manager) and offscreen to compare the
// real window with the test environment's.
//
// All print their medians and the ratios at the end.

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "KArchiver.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProgramEntry.h"
#include "WorksheetFactory.h"
#include "NodeRec.h"
#include "ProjectFile.h"
#include "Specialities.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformRecoveryProject.h"
#include "TformImportFromProject.h"
#include "Utility.h"
#include "WorksheetImport.h"

#include "BenchSupport.h"
#include "FreedMemory.h"
#include "LibraryWorksheets.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

QString binDir;

// The platform the started programs show their windows on.
QString startPlatform() {
    const QString chosen = qEnvironmentVariable("SHELL_BENCH_PLATFORM");
    return chosen.isEmpty() ? QStringLiteral("offscreen") : chosen;
}

// Milliseconds from start to the "shown" line; -1 on failure.
double TimeToShown(const QString &program, const QString &home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), startPlatform());
    env.insert(QStringLiteral("PALVEN_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    if (!home.isEmpty()) {
        QDir(home).removeRecursively();
        BenchSupport::copyTree(binDir + QStringLiteral("/lib"), home + QStringLiteral("/lib"));
        BenchSupport::copyTree(binDir + QStringLiteral("/img"), home + QStringLiteral("/img"));
        env.insert(QStringLiteral("PALVEN_HOME"), home);
        env.insert(QStringLiteral("PALVEN_REGISTRY"), home + QStringLiteral("/registry.ini"));
        env.insert(QStringLiteral("TMPDIR"), home);
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    double ms = -1;
    while (process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("shown")) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.waitForFinished(30000);
    return ms;
}

std::vector<double> floorTimes, palvenTimes;

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor and palven in turns, each round one start of both.
void BM_StartToShown(benchmark::State &state) {
    const QString floor = binDir + QStringLiteral("/shell_bench_floor");
    const QString palven = binDir + QStringLiteral("/palven");
    QTemporaryDir base;
    const QString home = base.filePath(QStringLiteral("home"));
    for (auto _ : state) {
        const double floorMs = TimeToShown(floor, QString());
        const double palvenMs = TimeToShown(palven, home);
        if (floorMs < 0 || palvenMs < 0) {
            state.SkipWithError(floorMs < 0 ? "the floor program did not show its window"
                                            : "palven did not show its main window");
            return;
        }
        floorTimes.push_back(floorMs);
        palvenTimes.push_back(palvenMs);
        state.SetIterationTime(palvenMs / 1000);
    }
}

BENCHMARK(BM_StartToShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

// --- Opening a large project through the navigator ---------------------------------------

constexpr int Worksheets = 1000;
constexpr int ImportedWorksheets = 500;

// A home with the shipped library, a main window with its navigator, and
// one project of 1,000 worksheets saved to a file.
struct OpenSetup {
    QTemporaryDir home;
    QString path;
    std::unique_ptr<TformMain> main;

    bool Make() {
        qputenv("PALVEN_HOME", home.path().toUtf8());
        qputenv("PALVEN_REGISTRY", home.filePath(QStringLiteral("registry.ini")).toUtf8());
        qputenv("TMPDIR", home.path().toUtf8());
        BenchSupport::copyTree(binDir + QStringLiteral("/lib"), home.filePath(QStringLiteral("lib")));
        BenchSupport::copyTree(binDir + QStringLiteral("/img"), home.filePath(QStringLiteral("img")));
        TIniFile(AppFolder::settingsFile()).WriteBool(QStringLiteral("View"), QStringLiteral("启动时显示提示"), false);
        main = std::make_unique<TformMain>();
        main->SetCommandLine({});
        main->SetRecoveryWindow(new TformRecoveryProject(main.get(), main.get()));
        main->show();
        QCoreApplication::processEvents();
        if (!main->contentForm || !QFileInfo::exists(AppFolder() + LibFolderName + u'/' + SysTemplateTable))
            return false;
        path = home.filePath(QStringLiteral("基准工程.kpj"));
        importPath = home.filePath(QStringLiteral("导入源.kpj"));
        return MakeProject(path, Worksheets) && MakeProject(importPath, ImportedWorksheets);
    }

    QString importPath;

    bool MakeProject(const QString &path, int worksheets) {
        QTreeWidget tree;
        auto project = std::make_unique<ProjectFile>(nullptr, &tree);
        project->properties.append(QStringLiteral("工程名称=基准工程"));
        project->CreateNew();
        project->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
        project->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(AllSpecialityBits));
        project->RefreshTree();

        BenchSupport::addLibraryWorksheets(project.get(), tree, worksheets);
        project->SetModified(true);
        Modal::setAnswerer([path](const Modal::Question &) {
            Modal::Answer a;
            a.accepted = true;
            a.files = {path};
            return a;
        });
        project->Save(false);
        Modal::setAnswerer({});
        FreeTreeData(&tree);
        project->treeView = nullptr;
        project->Close();
        project.reset();
        if (!QFileInfo::exists(path))
            return false;

        // One session in the program, as a project the user works with has
        // had: opened through the navigator (its tree built) and saved.
        if (!main->contentForm->OpenProject(path))
            return false;
        ProjectFile *opened = main->centerController->GetProject(0);
        opened->SetModified(true);
        opened->Save(false);
        main->centerController->CloseProject(opened);
        return true;
    }
};

OpenSetup *openSetup = nullptr;
int openedNodes = 0;
// Milliseconds of each open and of the extraction made right after it: the
// two are sampled in turns, so a disk that is slower for a while weighs on
// both alike.
std::vector<double> openTimes, extractionTimes;

// Extracts the whole archive into a fresh folder with the archive object
// alone; milliseconds (the folder is made and removed outside the time).
double PlainExtraction(const QString &path) {
    const QString folder = GetTempFolder() + QStringLiteral("project/") + RandomLetters(7);
    QDir().mkpath(folder);
    QElapsedTimer clock;
    clock.start();
    TKArchiver archive;
    archive.FileName = path;
    archive.BaseDir = folder + u'/';
    archive.OpenArchive(KAR::fmOpenRead);
    archive.ExtractFiles(QStringLiteral("*.*"), 10431, QString());
    archive.CloseArchive();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    DeleteFolderTree(folder);
    return ms;
}

void BM_OpenThroughNavigator(benchmark::State &state) {
    if (!openSetup) {
        state.SkipWithError("no project");
        return;
    }
    TformContent *navigator = openSetup->main->contentForm;
    CenterController *controller = openSetup->main->centerController;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!navigator->OpenProject(openSetup->path)) {
            state.SkipWithError("the project did not open");
            return;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        openTimes.push_back(ms);
        ProjectFile *project = controller->GetProject(0);
        openedNodes = 0;
        for (QTreeWidgetItemIterator it(project->treeView); *it; ++it)
            ++openedNodes;
        controller->CloseProject(project);
        extractionTimes.push_back(PlainExtraction(openSetup->path));
    }
    state.counters["nodes"] = openedNodes;
}

BENCHMARK(BM_OpenThroughNavigator)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// --- Importing worksheets from another project ----------------------------------------------

std::vector<double> importTimes, importExtractionTimes;
// Parts of each import: unpacking the source and building its tree, and
// removing the unpacked source when the dialog goes.
std::vector<double> importSourceTimes, importRemovalTimes;
int importedCount = 0;

void BM_ImportFromProject(benchmark::State &state) {
    if (!openSetup) {
        state.SkipWithError("no project");
        return;
    }
    for (auto _ : state) {
        // A new project to import into, outside the time.
        QTreeWidget tree;
        auto target = std::make_unique<ProjectFile>(nullptr, &tree);
        target->properties.append(QStringLiteral("工程名称=导入目标"));
        target->CreateNew();
        target->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
        target->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(AllSpecialityBits));
        target->RefreshTree();

        QElapsedTimer clock;
        clock.start();
        WorksheetImportResult result;
        double imported = 0;
        {
            TformImportFromProject dialog;
            if (!dialog.OpenSourceProject(openSetup->importPath)) {
                state.SkipWithError("the source did not open");
                return;
            }
            importSourceTimes.push_back(double(clock.nsecsElapsed()) / 1e6);
            QList<double> keys;
            for (QTreeWidgetItemIterator it(dialog.tvProjectStructure); *it; ++it)
                SetNodeChecked(*it, true);
            for (const NodeRec *rec : dialog.GetCheckedItems(false))
                keys.append(rec->Pt);
            TTable source;
            source.SetDatabaseName(dialog.SourceFolder());
            source.SetTableName(dialog.SourceTableName());
            source.SetIndexFieldNames(QStringLiteral("Pt"));
            source.SetReadOnly(true);
            source.Open();
            result = ImportWorksheets(target.get(), source, dialog.SourcePassword(), keys);
            imported = double(clock.nsecsElapsed()) / 1e6;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        importRemovalTimes.push_back(ms - imported);
        state.SetIterationTime(ms / 1000);
        importTimes.push_back(ms);
        importedCount = result.imported;

        FreeTreeData(&tree);
        target->treeView = nullptr;
        target->SetModified(false);
        target->Close();
        target.reset();
        importExtractionTimes.push_back(PlainExtraction(openSetup->importPath));
    }
    state.counters["imported"] = importedCount;
}

BENCHMARK(BM_ImportFromProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Opening a worksheet: from the double-click to the drawn sheet -------------------------

// Tells when a sheet (a TCell widget) of a worksheet window has been
// painted: the paint event's handler has run once the event loop returns
// after the filter saw it. The preview's sheet does not count.
class SheetPaintWatch : public QObject {
public:
    bool painted = false;
    const QWidget *preview = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->inherits("TCell") &&
            !(preview && preview->isAncestorOf(static_cast<QWidget *>(watched))))
            painted = true;
        return false;
    }
};

std::vector<double> worksheetOpenTimes;
double firstWorksheetOpen = -1;

// The project opened through the navigator of the maximized main window;
// worksheets opened in turn as the clerk does it, by a double-click on their
// nodes (its first click previews the worksheet, as the program is set up
// at first), each timed from the first press to its painted sheet, then
// closed.
void BM_OpenWorksheet(benchmark::State &state) {
    if (!openSetup) {
        state.SkipWithError("no project");
        return;
    }
    TformMain *main = openSetup->main.get();
    main->showMaximized();
    TformContent *navigator = main->contentForm;
    CenterController *controller = main->centerController;
    if (!navigator->OpenProject(openSetup->path)) {
        state.SkipWithError("the project did not open");
        return;
    }
    ProjectFile *project = controller->GetProject(0);
    QTreeWidget *tree = project->treeView;
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Type == ntWorksheet && !rec->Deleted)
            nodes << *it;
    if (nodes.isEmpty()) {
        state.SkipWithError("no worksheet node");
        controller->CloseProject(project);
        return;
    }
    SheetPaintWatch watch;
    qApp->installEventFilter(&watch);
    int next = 0;
    for (auto _ : state) {
        QTreeWidgetItem *node = nodes.at((next++ * 37) % nodes.size());
        tree->scrollToItem(node);
        QCoreApplication::processEvents();
        const QPoint at = tree->visualItemRect(node).center();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        if (IDocumentWindow *preview = ProgramGlobals::formDocumentPreview())
            watch.preview = preview->GetWindow();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        while (!watch.painted && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!watch.painted || project->documents.isEmpty()) {
            state.SkipWithError("the sheet was not drawn");
            break;
        }
        state.SetIterationTime(ms / 1000);
        if (firstWorksheetOpen < 0)
            firstWorksheetOpen = ms;
        else
            worksheetOpenTimes.push_back(ms);
        for (IEditWindow *window : QList<IEditWindow *>(project->documents))
            window->DestroyWindow();
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&watch);
    controller->CloseProject(project);
}

BENCHMARK(BM_OpenWorksheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char **argv) {
    // Memory as the program keeps it.
    FreedMemory::KeepForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    binDir = QCoreApplication::applicationDirPath();
    benchmark::Initialize(&argc, argv);
    // The program's own set-up: its fonts, and worksheet windows.
    ProgramEntry::SetupApplication(app);
    WorksheetFactory worksheets;
    OpenSetup setup;
    if (setup.Make())
        openSetup = &setup;
    else
        std::printf("no project for the opening benchmark (no shipped library beside the program)\n");
    benchmark::RunSpecifiedBenchmarks();
    openSetup = nullptr;
    benchmark::Shutdown();
    const double floor = Median(floorTimes), palven = Median(palvenTimes);
    if (floor > 0 && palven > 0)
        std::printf("start to shown window (%s, medians of %zu starts in turns): empty QMainWindow %.1f ms, palven "
                    "%.1f ms, ratio %.2f\n",
                    qPrintable(startPlatform()), palvenTimes.size(), floor, palven, palven / floor);
    const double open = Median(openTimes), extraction = Median(extractionTimes);
    if (open > 0 && extraction > 0)
        std::printf("opening %d worksheets through the navigator (median): %.1f ms, plain extraction of the same archive "
                    "%.1f ms, ratio %.2f (target: under 1500 ms and under 2)\n",
                    Worksheets, open, extraction, open / extraction);
    const double import = Median(importTimes), importExtraction = Median(importExtractionTimes);
    if (import > 0 && importExtraction > 0)
        std::printf("importing %d worksheets from a project file (median, %d imported): %.1f ms, plain extraction of "
                    "the same archive %.1f ms, ratio %.2f\n",
                    ImportedWorksheets, importedCount, import, importExtraction, import / importExtraction);
    if (import > 0 && importExtraction > 0)
        std::printf("  of which unpacking the source and building its tree %.1f ms, removing it %.1f ms (medians); "
                    "the first import %.1f ms, ratio %.2f\n",
                    Median(importSourceTimes), Median(importRemovalTimes), importTimes.front(),
                    importTimes.front() / importExtraction);
    if (!worksheetOpenTimes.empty())
        std::printf("opening a worksheet by a double-click to its drawn sheet (%s, median of %zu): %.1f ms, the "
                    "first after the project opened %.1f ms (target: at most 250 ms): %s\n",
                    qPrintable(QGuiApplication::platformName()), worksheetOpenTimes.size(),
                    Median(worksheetOpenTimes), firstWorksheetOpen,
                    Median(worksheetOpenTimes) <= 250 && firstWorksheetOpen <= 250 ? "met" : "MISSED");
    return 0;
}
