// A project of 1,000 worksheets (library templates copied as worksheets):
// saving it (into its file and working copy, and into the working copy
// alone), closing it, reopening it (unpacking and tree building) and
// building its tree. Targets: reopening under 1 s, saving under 1 s, tree
// building under 100 ms. The ratio of the reopening time to a plain
// extraction of the same archive with the archive object is printed at the
// end.
//
// Then work over many worksheets at 200, 2,000 and 5,000 of them, with
// the time per worksheet, which stays flat when the work grows with the
// project and not with its square: importing every worksheet of such a
// project into a new one (as "从其他工程导入工作表" does once they are
// chosen), emptying a recycle bin that holds a fifth of them more, and
// saving the project into its working copy.
// A tenth of the worksheets has a sketch.
//
// The library is the shipped one when the build has made it (bin/lib beside
// this program), else a small one built here.

#include "BenchSupport.h"
#include "LibraryWorksheets.h"
#include "DbTreeView.h"
#include "ContentSearch.h"
#include "DocumentPassword.h"
#include "KArchiver.h"
#include "Modal.h"
#include "NodeRec.h"
#include "ProjectFile.h"
#include "SketchNames.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TimeCollector.h"
#include "TreeTable.h"
#include "Utility.h"
#include "WorksheetImport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int Worksheets = 1000;

// A library of 18 roots, each with 3 folders of 10 templates; each template
// a workbook of one filled sheet with notes, saved with the built-in
// password.
void buildLibrary(const QString &lib) {
    QDir().mkpath(lib);
    TTable pattern, library;
    for (TTable *t : {&pattern, &library}) {
        t->SetDatabaseName(lib);
        t->SetTableName(t == &pattern ? QStringLiteral("vivo.DB") : QStringLiteral("tarvelin.DB"));
        defineTreeTable(*t, t == &library);
        t->CreateTable();
        t->Open();
        t->StartTransaction();
    }
    auto add = [&](double pt, double fpt, const QString &title, int type, const QString &file) {
        for (TTable *t : {&pattern, &library}) {
            t->Append();
            t->FieldByName("Pt")->SetAsFloat(pt);
            t->FieldByName("Fpt")->SetAsFloat(fpt);
            t->FieldByName("Title")->SetAsString(title);
            t->FieldByName("Type")->SetAsInteger(type);
            t->FieldByName("Jj")->SetAsBoolean(true);
            t->FieldByName("Deleted")->SetAsBoolean(false);
            t->FieldByName("OriginPt")->SetAsFloat(pt);
            if (t == &library)
                t->FieldByName("FileName")->SetAsString(file);
            t->Post();
        }
    };
    int templates = 0;
    for (int r = 1; r <= 18; ++r) {
        add(r, 0, QStringLiteral("专业%1").arg(r), ntFolder, QString());
        for (int f = 1; f <= 3; ++f) {
            const double folder = r * 100 + f;
            add(folder, r, QStringLiteral("分部%1").arg(folder), ntFolder, QString());
            for (int t = 1; t <= 10; ++t) {
                const double key = folder * 100 + t;
                const QString file = QStringLiteral("T%1").arg(++templates);
                add(key, folder, QStringLiteral("检验批记录%1").arg(key), ntTemplate, file);
                if (templates <= 40) { // the rest share these workbooks' sizes
                    TCell cell;
                    for (int row = 1; row <= 30; ++row)
                        for (int col = 1; col <= 8; ++col) {
                            cell.SetCellString(col, row, 0, QStringLiteral("单元格%1-%2 检验项目").arg(row).arg(col));
                            if (col == 4)
                                cell.SetCellNote(col, row, 0, QStringLiteral("Type=施工单位\r\nLocked=true\r\n"));
                        }
                    cell.SetFilePassword(GetDocumentPassword());
                    cell.SaveFile(lib + u'/' + file + QStringLiteral(".cll"), 0);
                } else {
                    QFile::copy(lib + QStringLiteral("/T%1.cll").arg((templates - 1) % 40 + 1),
                                lib + u'/' + file + QStringLiteral(".cll"));
                }
            }
        }
    }
    pattern.Commit();
    library.Commit();
}

// The program's folders and one project of 1,000 worksheets saved to a file.
struct Setup {
    QTemporaryDir home;
    QTemporaryDir files;
    QString path; // the project file
    bool shipped = false;

    Setup() {
        qputenv("PALVEN_HOME", home.path().toUtf8());
        qputenv("PALVEN_REGISTRY", home.filePath("registry.ini").toUtf8());
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/lib");
        shipped = QFileInfo::exists(built + u'/' + ProjectTableTemplate) && BenchSupport::copyTree(built, home.filePath("lib"));
        if (!shipped)
            buildLibrary(home.filePath("lib"));

        QTreeWidget tree;
        auto project = std::make_unique<ProjectFile>(nullptr, &tree);
        project->properties.append(QStringLiteral("工程名称=基准工程"));
        project->CreateNew();
        project->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
        project->RefreshTree();

        BenchSupport::addLibraryWorksheets(project.get(), tree, Worksheets);
        project->SetModified(true);

        path = files.filePath(QStringLiteral("基准工程.kpj"));
        Modal::setAnswerer([this](const Modal::Question &) {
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
    }
};

Setup *setup = nullptr;

// Opens the project file as the navigator does.
std::unique_ptr<ProjectFile> openProject(QTreeWidget *tree) {
    auto project = std::make_unique<ProjectFile>(nullptr, tree);
    project->SetFileName(setup->path);
    project->ReadProperties();
    project->Open();
    project->RefreshTree();
    return project;
}

// Closes the project and frees it (its working folder goes then).
void closeProject(std::unique_ptr<ProjectFile> project) {
    FreeTreeData(project->treeView);
    project->treeView = nullptr;
    project->Close();
}

void BM_Reopen(benchmark::State &state) {
    QTreeWidget tree;
    for (auto _ : state) {
        std::unique_ptr<ProjectFile> project = openProject(&tree);
        state.PauseTiming();
        closeProject(std::move(project));
        state.ResumeTiming();
    }
}

void BM_Close(benchmark::State &state) {
    QTreeWidget tree;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ProjectFile> project = openProject(&tree);
        state.ResumeTiming();
        closeProject(std::move(project));
    }
}

void BM_BuildTree(benchmark::State &state) {
    QTreeWidget tree;
    std::unique_ptr<ProjectFile> project = openProject(&tree);
    for (auto _ : state)
        project->RefreshTree();
    int nodes = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        ++nodes;
    state.counters["nodes"] = nodes;
    closeProject(std::move(project));
}

void BM_Save(benchmark::State &state) {
    QTreeWidget tree;
    std::unique_ptr<ProjectFile> project = openProject(&tree);
    const bool workingCopyOnly = state.range(0) != 0;
    for (auto _ : state) {
        project->SetModified(true);
        project->Save(workingCopyOnly);
    }
    project->SetModified(false);
    closeProject(std::move(project));
}

void BM_PlainExtraction(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = GetTempFolder() + QStringLiteral("project/") + RandomLetters(7);
        QDir().mkpath(folder);
        state.ResumeTiming();
        TKArchiver archive;
        archive.FileName = setup->path;
        archive.BaseDir = folder + u'/';
        archive.OpenArchive(KAR::fmOpenRead);
        archive.ExtractFiles(QStringLiteral("*.*"), 10431, QString());
        archive.CloseArchive();
        state.PauseTiming();
        DeleteFolderTree(folder);
        state.ResumeTiming();
    }
}

// --- Work over many worksheets ----------------------------------------------------------

// A new project of n worksheets, not saved: its working folder and table.
// A tenth of the worksheets has a sketch.
struct SizedProject {
    QTreeWidget tree;
    std::unique_ptr<ProjectFile> project;
    QList<double> worksheets;

    explicit SizedProject(int n) {
        project = std::make_unique<ProjectFile>(nullptr, &tree);
        project->properties.append(QStringLiteral("工程名称=基准工程"));
        project->CreateNew();
        project->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
        project->RefreshTree();
        BenchSupport::addLibraryWorksheets(project.get(), tree, n);
        TTable *table = project->table.get();
        for (table->First(); !table->Eof(); table->Next())
            if (table->FieldByName(QStringLiteral("Type"))->AsInteger() == ntWorksheet)
                worksheets.append(table->FieldByName(QStringLiteral("Pt"))->AsFloat());
        for (qsizetype i = 0; i < worksheets.size(); i += 10)
            AddSketch(worksheets[i]);
    }
    ~SizedProject() {
        FreeTreeData(&tree);
        project->treeView = nullptr;
        project->SetModified(false);
        project->Close();
    }

    void AddSketch(double pt) {
        QFile file(project->GetWorkFolder() + u'/' + SketchNames::FileName(pt, QStringLiteral("0!B2")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2000, 's'));
    }
};

// Milliseconds per worksheet by benchmark and size.
std::map<std::string, std::map<int, double>> perWorksheet;

void BM_ImportWorksheets(benchmark::State &state) {
    const int n = int(state.range(0));
    SizedProject source(n);
    int imported = 0;
    for (auto _ : state) {
        SizedProject target(0);
        TTable table;
        table.SetDatabaseName(source.project->table->DatabaseName());
        table.SetTableName(source.project->table->TableName());
        table.SetIndexFieldNames(QStringLiteral("Pt"));
        table.SetReadOnly(true);
        table.Open();
        QElapsedTimer clock;
        clock.start();
        const WorksheetImportResult result =
            ImportWorksheets(target.project.get(), table, source.project->GetWorksheetPassword(), source.worksheets);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        imported = result.imported;
        if (imported != source.worksheets.size()) {
            state.SkipWithError("not every worksheet was imported");
            return;
        }
        perWorksheet["import"][n] = ms / imported;
    }
    state.counters["imported"] = imported;
}

void BM_EmptyRecycleBin(benchmark::State &state) {
    const int n = int(state.range(0));
    SizedProject bin(n);
    TTable *table = bin.project->table.get();
    double next = 1e7;
    for (auto _ : state) {
        // A fifth more worksheets, recycled, each with a sketch.
        const int recycled = n / 5;
        table->StartTransaction();
        for (int i = 0; i < recycled; ++i, ++next) {
            table->Append();
            table->FieldByName(QStringLiteral("Pt"))->SetAsFloat(next);
            table->FieldByName(QStringLiteral("Fpt"))->SetAsFloat(0);
            table->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("回收%1").arg(i));
            table->FieldByName(QStringLiteral("Type"))->SetAsInteger(ntWorksheet);
            table->FieldByName(QStringLiteral("Deleted"))->SetAsBoolean(true);
            table->Post();
            bin.AddSketch(next);
        }
        table->Commit();
        QElapsedTimer clock;
        clock.start();
        const int removed = bin.project->EmptyRecycleBin();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        if (removed != recycled) {
            state.SkipWithError("the recycle bin was not emptied");
            return;
        }
        perWorksheet["recycle bin"][n] = ms / recycled;
    }
}

// Saving a project whose working folder holds a sketch for a tenth of its
// worksheets, into its working copy: the sketches are taken in one pass.
void BM_SaveSizedProject(benchmark::State &state) {
    const int n = int(state.range(0));
    SizedProject sized(n);
    for (auto _ : state) {
        sized.project->SetModified(true);
        QElapsedTimer clock;
        clock.start();
        const int saved = sized.project->Save(true);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        if (!saved) {
            state.SkipWithError("the project was not saved");
            return;
        }
        perWorksheet["save"][n] = ms / n;
    }
}

BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainExtraction)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->ArgName("workingCopyOnly")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Close)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ImportWorksheets)->Arg(200)->Arg(2000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyRecycleBin)->Arg(200)->Arg(2000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSizedProject)->Arg(200)->Arg(2000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Content search -----------------------------------------------------------------------

// The navigator's content search ("工作表内容", "包含") over every worksheet
// of a project of n (a tenth sketched), for a text no cell holds, so that
// every cell of every workbook is read: the best of three runs, per
// worksheet. The series is flat when a search of 5,000 worksheets takes at
// most 1.5 times as long per worksheet as one of 500.
std::map<int, double> contentSearchMs;

void BM_ContentSearch(benchmark::State &state) {
    const int n = int(state.range(0));
    SizedProject sized(n);
    // The nodes the navigator searches, in tree order.
    QList<ContentSearch::Node> nodes;
    for (QTreeWidgetItemIterator it(&sized.tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && !rec->Deleted && rec->Type == ntWorksheet)
            nodes.append({rec->Pt, false});
    if (nodes.size() != n) {
        state.SkipWithError("the tree does not show every worksheet");
        return;
    }
    ContentSearch::Outcome outcome;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ContentSearch search(QStringLiteral("没有一个单元格写着这段文字"), 1);
        search.Locate(*sized.project, nodes);
        outcome = search.Run(QThread::idealThreadCount(), [](int) { return true; });
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        if (!contentSearchMs.count(n) || ms / n < contentSearchMs[n])
            contentSearchMs[n] = ms / n;
    }
    if (outcome.Searched() != n || std::count(outcome.sheets.begin(), outcome.sheets.end(), 0) != n)
        state.SkipWithError("the search did not read every worksheet, or found a text no cell holds");
    state.counters["threads"] = QThread::idealThreadCount();
}

BENCHMARK(BM_ContentSearch)->Arg(500)->Arg(2000)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Per worksheet at each size, the ratio of 5,000 to 500 and its verdict.
void PrintContentSearchSeries() {
    if (contentSearchMs.empty())
        return;
    std::printf("content search, ms per worksheet:");
    for (const auto &[n, ms] : contentSearchMs)
        std::printf("  %d worksheets %.3f", n, ms);
    std::printf("\n");
    if (contentSearchMs.count(500) && contentSearchMs.count(5000) && contentSearchMs[500] > 0) {
        const double ratio = contentSearchMs[5000] / contentSearchMs[500];
        std::printf("content search, 5,000 against 500 per worksheet: %.2f x (target at most 1.5 x): %s\n", ratio,
                    ratio <= 1.5 ? "met" : "NOT met");
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QElapsedTimer timer;
    timer.start();
    Setup fixture;
    setup = &fixture;
    std::printf("Project of %d worksheets on the %s library, made in %.1f s; archive %.1f MB\n", Worksheets,
                fixture.shipped ? "shipped" : "generated", timer.elapsed() / 1000.0,
                QFileInfo(fixture.path).size() / 1048576.0);
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Milliseconds per run.
    const auto mean = [&](const std::string &prefix) { return collector.seconds(prefix) * 1000; };
    if (mean("BM_Reopen") > 0 && mean("BM_PlainExtraction") > 0)
        std::printf("Reopening takes %.2f x the time of a plain extraction of the same archive.\n",
                    mean("BM_Reopen") / mean("BM_PlainExtraction"));
    std::printf("Targets: reopen %.0f ms (< 1000), save %.0f ms (< 1000), tree %.1f ms (< 100)\n", mean("BM_Reopen"),
                mean("BM_Save/workingCopyOnly:0"), mean("BM_BuildTree"));
    for (const auto &[work, sizes] : perWorksheet) {
        std::printf("%s, ms per worksheet:", work.c_str());
        for (const auto &[n, ms] : sizes)
            std::printf("  %d worksheets %.2f", n, ms);
        std::printf("  (flat: the work follows the worksheets)\n");
    }
    PrintContentSearchSeries();
    setup = nullptr;
    return 0;
}
