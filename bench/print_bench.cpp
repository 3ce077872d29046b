// Printing from the navigator: a project of 100 worksheets (shipped
// templates copied as worksheets) printed to PDF (PALVEN_PRINT_TO), once as
// batches, one per top-level folder holding some of them with everything
// ticked, and once worksheet by worksheet. Target: the batches together at
// most 1.2 x the single prints together. Prints both sums and the ratio.

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "Modal.h"
#include "NodeRec.h"
#include "ProjectFile.h"
#include "Specialities.h"
#include "SysDataDef.h"
#include "TIniFile.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformPrintSelect.h"
#include "TformRecoveryProject.h"
#include "WorksheetFactory.h"

#include "BenchSupport.h"
#include "LibraryWorksheets.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Worksheets = 100;
QString binDir;

// Searches depth-first and checks only the node's descendants, never the node itself, so a folder
// whose subfolders hold no worksheet at any depth, or an empty folder, gives false.
bool HoldsWorksheet(QTreeWidgetItem *node) {
    for (int i = 0; i < node->childCount(); ++i) {
        const NodeRec *rec = GetNodeRec(node->child(i));
        if ((rec && rec->Type == ntWorksheet) || HoldsWorksheet(node->child(i)))
            return true;
    }
    return false;
}

// A home with the shipped library, a shown main window and the project of
// 100 worksheets open in its navigator.
struct PrintSetup {
    // Members are destroyed in reverse order, so the main window goes before the temporary
    // directories it was pointed at are removed.
    QTemporaryDir home, printed;
    WorksheetFactory factory;
    std::unique_ptr<TformMain> main;
    ProjectFile *project = nullptr;

    // The environment is set before the main window is made, and lib and img are copied from
    // binDir, so main must set binDir first; false when the content form or the library's system
    // template table is missing, or the saved project fails to open.
    bool Make() {
        qputenv("PALVEN_HOME", home.path().toUtf8());
        qputenv("PALVEN_REGISTRY", home.filePath(QStringLiteral("registry.ini")).toUtf8());
        qputenv("TMPDIR", home.path().toUtf8());
        qputenv("PALVEN_PRINT_TO", printed.path().toUtf8());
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
        const QString path = home.filePath(QStringLiteral("打印基准.kpj"));
        {
            // The project is built against a local tree that dies with this block, so its data is
            // freed and treeView is nulled before Close.
            QTreeWidget tree;
            auto made = std::make_unique<ProjectFile>(nullptr, &tree);
            made->properties.append(QStringLiteral("工程名称=打印基准"));
            made->CreateNew();
            made->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
            made->SetSysProperty(QStringLiteral("CheckStatus"), QString::number(AllSpecialityBits));
            made->RefreshTree();
            BenchSupport::addLibraryWorksheets(made.get(), tree, Worksheets);
            made->SetModified(true);
            // Save asks for a file through Modal; this answerer accepts with the home path, and is
            // cleared right after so no later question gets that path.
            Modal::setAnswerer([path](const Modal::Question &) {
                Modal::Answer a;
                a.accepted = true;
                a.files = {path};
                return a;
            });
            made->Save(false);
            Modal::setAnswerer({});
            FreeTreeData(&tree);
            made->treeView = nullptr;
            made->Close();
        }
        if (!main->contentForm->OpenProject(path))
            return false;
        // The project opened just above is taken as the first one the center controller holds.
        project = main->centerController->GetProject(0);
        // Every print selection is answered with everything ticked.
        Modal::setAnswerer([](const Modal::Question &q) {
            Modal::Answer a = Modal::cancelled(q);
            if (auto *dialog = qobject_cast<TformPrintSelect *>(q.dialog)) {
                for (int i = 0; i < dialog->tvProjectDocs->topLevelItemCount(); ++i)
                    SetSubtreeChecked(dialog->tvProjectDocs->topLevelItem(i), true);
                dialog->btnOKClick();
                a.result = dialog->result();
                a.accepted = true;
            }
            return a;
        });
        return true;
    }
};

PrintSetup *setup = nullptr;
// Each gets one sum in milliseconds per iteration, three each.
std::vector<double> batchTimes, singleTimes;

// Milliseconds of "打印(&P)" on the node.
double PrintNode(QTreeWidgetItem *node) {
    setup->project->treeView->setCurrentItem(node);
    QElapsedTimer clock;
    clock.start();
    setup->main->contentForm->mnuPrintClick();
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_BatchPrintByFolder(benchmark::State &state) {
    // setup is null when Make failed, and both benchmarks skip.
    if (!setup) {
        state.SkipWithError("no project");
        return;
    }
    QTreeWidget *tree = setup->project->treeView;
    for (auto _ : state) {
        double sum = 0;
        // Top-level folders with no worksheet under them are not printed, so they add nothing to
        // the sum.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *folder = tree->topLevelItem(i); HoldsWorksheet(folder))
                sum += PrintNode(folder);
        // With UseManualTime the reported time is this value in seconds, so the milliseconds are
        // divided by 1000, e.g. 1500 ms gives 1.5 s.
        state.SetIterationTime(sum / 1000);
        batchTimes.push_back(sum);

    }
}

void BM_SinglePrintEach(benchmark::State &state) {
    if (!setup) {
        state.SkipWithError("no project");
        return;
    }
    // Worksheets are collected before the loop so the tree walk stays out of the timed sums.
    QList<QTreeWidgetItem *> worksheets;
    for (QTreeWidgetItemIterator it(setup->project->treeView); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Type == ntWorksheet)
            worksheets.append(*it);
    for (auto _ : state) {
        double sum = 0;
        for (QTreeWidgetItem *node : worksheets)
            sum += PrintNode(node);
        state.SetIterationTime(sum / 1000);
        singleTimes.push_back(sum);
    }
    state.counters["worksheets"] = double(worksheets.size());
}

BENCHMARK(BM_BatchPrintByFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SinglePrintEach)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// For an even count this takes the upper middle: {1, 2, 3, 4} gives v[2] = 3; empty gives 0.
double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    binDir = QCoreApplication::applicationDirPath();
    benchmark::Initialize(&argc, argv);
    // made lives until main returns, and setup points to it only when Make succeeded.
    PrintSetup made;
    if (made.Make())
        setup = &made;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // When no single print ran, single is 0 and the ratio is printed as 0 rather than divided by
    // zero.
    const double batch = Median(batchTimes), single = Median(singleTimes);
    std::printf("batches by top-level folder: %.1f ms, single prints: %.1f ms, ratio %.2f (target <= 1.20)\n", batch,
                single, single > 0 ? batch / single : 0.0);
    // Cleared before Close so the print-selection answerer no longer handles any question raised
    // while closing.
    Modal::setAnswerer({});
    if (setup)
        setup->project->Close();
    return 0;
}
