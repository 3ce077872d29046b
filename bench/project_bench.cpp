// A project of 1,000 worksheets (library templates copied as worksheets):
// saving it (into its file and working copy, and into the working copy
// alone), closing it, reopening it (unpacking and tree building) and
// building its tree, against targets of 1 s, 1 s and 100 ms. The ratio of
// the reopening time to a plain extraction of the same archive with the
// archive object is printed at the end.
//
// Then the work of a clerk's day at 500, 5,000 and 20,000 worksheets, a
// tenth of them with a sketch, each worksheet's workbook saved once (so
// each has a salt of its own, as a clerk's have), reported per worksheet as
// medians of rounds (PROJECT_BENCH_ROUNDS, 3 by default), judged linear from
// every pair of sizes (WorksheetSeries): the first save of the new
// project, opening it, a save after one edit (open, a pause, one edit, a
// save), closing right after a save as the program closes (its files synced
// to the disk, its tree shown expanded and deleted; the longest close at the
// largest size at most 300 ms), importing every worksheet of such a
// project into a new one (as "从其他工程导入工作表" does once they are
// chosen), emptying a recycle bin that holds a fifth of them more and a
// content search that reads every workbook. The
// first save and the save after one edit are timed in turns with Info-ZIP's
// `zip -1 -r` of the same working folder; the targets (a save after one
// edit at most 0.5 x zip, a first save at most 1.5 x) are judged at the
// largest size. The save after one edit is also set beside one
// `dd bs=1M conv=fsync` of the project file, its bytes written beside the
// file's size, and a later save of the same session. Every saved
// project is opened again once per size, outside the timing, and checked
// whole: every worksheet's workbook and every sketch byte for byte, and the
// edited cell.
//
// The library is the shipped one when the build has made it (bin/lib beside
// this program), else a small one built here.

#include "BenchSupport.h"
#include "FreedMemory.h"
#include "WorksheetSeries.h"
#include "LibraryWorksheets.h"
#include "DbTreeView.h"
#include "CllCodec.h"
#include "ContentSearch.h"
#include "DocumentPassword.h"
#include "FolderRemoval.h"
#include "KArchiver.h"
#include "Modal.h"
#include "NodeRec.h"
#include "ParallelFor.h"
#include "ProjectFile.h"
#include "ProjectFileStamps.h"
#include "SketchNames.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TimeCollector.h"
#include "TreeTable.h"
#include "Utility.h"
#include "Workbook.h"
#include "WorksheetImport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>


namespace {

constexpr int Worksheets = 1000;
// The longest close right after a save at the largest size, ms.
constexpr double CloseTargetMs = 300;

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

// Closes the project shown in tree and frees it (its working folder goes
// then).
void closeAndFree(std::unique_ptr<ProjectFile> &project, QTreeWidget &tree) {
    FreeTreeData(&tree);
    project->treeView = nullptr;
    project->Close();
    project.reset();
}

// Closes the project as the program does: the close frees and deletes its
// tree widget (made with new), then the project goes.
void closeAsTheProgram(std::unique_ptr<ProjectFile> &project) {
    project->Close();
    project.reset();
}

// Before a timed close: the tree shown and expanded as the navigator shows
// it, and every file written to the disk (the folder no longer only in
// memory, as it is once a clerk has worked on).
void settleBeforeClose(QTreeWidget &tree) {
    tree.show();
    tree.expandAll();
    QCoreApplication::processEvents();
    ::sync();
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
        closeAndFree(project, tree);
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

void BM_Reopen(benchmark::State &state) {
    QTreeWidget tree;
    for (auto _ : state) {
        std::unique_ptr<ProjectFile> project = openProject(&tree);
        state.PauseTiming();
        closeAndFree(project, tree);
        state.ResumeTiming();
    }
}

void BM_Close(benchmark::State &state) {
    QTreeWidget tree;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ProjectFile> project = openProject(&tree);
        state.ResumeTiming();
        closeAndFree(project, tree);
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
    closeAndFree(project, tree);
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
    closeAndFree(project, tree);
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

// Every worksheet's workbook opened and saved once, as a clerk's worksheets
// are: each then has a salt of its own, where copies of a template share
// the template's (and its keys, which a run would derive once). False when
// a workbook could not be read or written.
bool saveEachWorkbookOnce(ProjectFile *project) {
    QStringList files;
    TTable *table = project->table.get();
    for (table->First(); !table->Eof(); table->Next())
        if (table->FieldByName(QStringLiteral("Type"))->AsInteger() == ntWorksheet)
            files.append(project->GetWorkFolder() + u'/' + table->FieldByName(QStringLiteral("FileName"))->AsString() +
                         QStringLiteral(".cll"));
    const QString password = project->GetWorksheetPassword();
    std::atomic<int> failed{0};
    ParallelFor(int(files.size()), QThread::idealThreadCount(), [&](int i) {
        Workbook book;
        if (CllCodec::load(files.at(i), password, book) != CllCodec::Ok ||
            CllCodec::save(files.at(i), password, book) != CllCodec::Ok)
            failed.fetch_add(1);
    });
    return failed.load() == 0;
}

// A new project of n worksheets, each saved once, not saved as a project:
// its working folder and table. A tenth of the worksheets has a sketch.
struct SizedProject {
    QTreeWidget *tree = new QTreeWidget; // the project's: its close deletes it
    std::unique_ptr<ProjectFile> project;
    QList<double> worksheets;
    bool saved = false; // every workbook saved once

    explicit SizedProject(int n) {
        project = std::make_unique<ProjectFile>(nullptr, tree);
        project->properties.append(QStringLiteral("工程名称=基准工程"));
        project->CreateNew();
        project->SetSysProperty(QStringLiteral("HasPassword"), QStringLiteral("y"));
        project->RefreshTree();
        BenchSupport::addLibraryWorksheets(project.get(), *tree, n);
        saved = saveEachWorkbookOnce(project.get());
        TTable *table = project->table.get();
        for (table->First(); !table->Eof(); table->Next())
            if (table->FieldByName(QStringLiteral("Type"))->AsInteger() == ntWorksheet)
                worksheets.append(table->FieldByName(QStringLiteral("Pt"))->AsFloat());
        for (qsizetype i = 0; i < worksheets.size(); i += 10)
            AddSketch(worksheets[i]);
    }
    ~SizedProject() {
        if (!project)
            return;
        project->SetModified(false);
        closeAsTheProgram(project);
    }

    void AddSketch(double pt) {
        QFile file(project->GetWorkFolder() + u'/' + SketchNames::FileName(pt, QStringLiteral("0!B2")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2000, 's'));
    }
};

// Milliseconds per worksheet by series and size.
std::map<std::string, std::map<int, double>> perWorksheet;

// One size's save times beside zip's on the same folder (medians, ms); why
// zip could not be timed, when it could not.
struct AgainstZip {
    double firstSave = 0, firstZip = 0, editSave = 0, editZip = 0;
    QString zipFailure;
};
std::map<int, AgainstZip> againstZip;
// The save after one edit beside what the disk allows at one size: one
// `dd bs=1M conv=fsync` of the project file (ms), the bytes the save wrote
// beside the file's size, and a later save (ms; the first is right after
// the open). Medians.
struct AgainstDisk {
    double editSave = 0, dd = 0, written = 0, fileBytes = 0, laterSave = 0;
    QString ddFailure;
};
std::map<int, AgainstDisk> againstDisk;
// The processor time of the save after one edit (ms, medians: the whole
// process's, user and system, and the saving thread's alone) and the
// entries of the project file it wrote.
struct SaveProcessor {
    double process = 0, user = 0, thread = 0;
    int entries = 0;
};
std::map<int, SaveProcessor> saveProcessor;
// Closing right after a save, the folder on disk and the tree shown: the
// median and the longest, ms, by size.
struct CloseTimes {
    double median = 0, longest = 0;
};
std::map<int, CloseTimes> closeMs;
// Whether the project saved at each size opened again whole, and if not why.
std::map<int, std::string> reopenedWhole;

QString zipProgram() {
    static const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    return zip;
}

// `zip -1 -r` of folder into a fresh archive outside it, timed from start
// to end as the command, into times. When zip is missing or fails nothing
// is added, and the first reason is kept in *failure.
void zipFolder(const QString &folder, const QString &zipPath, std::vector<double> &times, QString *failure) {
    if (!failure->isEmpty())
        return;
    if (zipProgram().isEmpty()) {
        *failure = QStringLiteral("zip is not installed");
        return;
    }
    QFile::remove(zipPath);
    const double ms = BenchSupport::timeProgram(
        zipProgram(), {QStringLiteral("-1"), QStringLiteral("-r"), QStringLiteral("-q"), zipPath, QStringLiteral(".")},
        failure, folder);
    QFile::remove(zipPath);
    if (ms >= 0)
        times.push_back(ms);
}

// Opens the project file at path as the navigator does, into tree.
std::unique_ptr<ProjectFile> openProjectAt(const QString &path, QTreeWidget *tree) {
    auto project = std::make_unique<ProjectFile>(nullptr, tree);
    project->SetFileName(path);
    project->ReadProperties();
    if (!project->Open())
        return nullptr;
    project->RefreshTree();
    return project;
}

// The workbook of worksheet pt in the project's working folder (the tree
// table opened again after a save, as the program's windows open it).
QString workbookOf(ProjectFile *project, double pt) {
    TTable *table = project->table.get();
    if (!table->Active())
        table->Open();
    if (!table->FindKey({pt}))
        return QString();
    return project->GetWorkFolder() + u'/' + table->FieldByName(QStringLiteral("FileName"))->AsString() +
           QStringLiteral(".cll");
}

// One edit as a worksheet window saves it: a cell of the workbook of pt
// changed and the workbook written, the record's verdict changed, the
// project marked modified. False when the workbook could not be changed.
bool editOneWorksheet(ProjectFile *project, double pt, const QString &text) {
    const QString path = workbookOf(project, pt);
    TCell cell;
    if (path.isEmpty() || cell.OpenFile(path, project->GetWorksheetPassword()) != 1)
        return false;
    cell.SetCellString(2, 3, 0, text);
    if (cell.SaveFile(path, 0) <= 0)
        return false;
    TTable *table = project->table.get();
    table->FindKey({pt});
    table->Edit();
    table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(!table->FieldByName(QStringLiteral("Jj"))->AsBoolean());
    table->Post();
    project->SetModified(true);
    return true;
}

// The workbooks and sketches of a working folder by name, with their bytes.
QMap<QString, QByteArray> folderContents(const QString &folder) {
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (!name.endsWith(QStringLiteral(".cll")) && !SketchNames::IsSketchName(name))
            continue;
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            contents.insert(name, file.readAll());
    }
    return contents;
}

// Why the project at path does not open whole against what its working
// folder held when it was saved (every workbook and sketch byte for byte,
// every worksheet's workbook there, the edited cell); empty when it does.
std::string checkReopened(const QString &path, const QMap<QString, QByteArray> &saved, double editedPt,
                          const QString &editedText) {
    QTreeWidget tree;
    std::unique_ptr<ProjectFile> project = openProjectAt(path, &tree);
    if (!project)
        return "the saved project did not open";
    std::string why;
    const QMap<QString, QByteArray> now = folderContents(project->GetWorkFolder());
    if (now.size() != saved.size())
        why = "the reopened project holds " + std::to_string(now.size()) + " workbooks and sketches, not " +
              std::to_string(saved.size());
    for (auto it = saved.begin(); it != saved.end() && why.empty(); ++it)
        if (now.value(it.key()) != it.value())
            why = "\"" + it.key().toStdString() + "\" differs from what was saved";
    TTable *table = project->table.get();
    int worksheets = 0;
    for (table->First(); !table->Eof() && why.empty(); table->Next()) {
        if (table->FieldByName(QStringLiteral("Type"))->AsInteger() != ntWorksheet)
            continue;
        ++worksheets;
        const QString file = table->FieldByName(QStringLiteral("FileName"))->AsString() + QStringLiteral(".cll");
        if (!now.contains(file))
            why = "the workbook of a worksheet is missing: " + file.toStdString();
    }
    if (why.empty() && worksheets == 0)
        why = "the reopened project has no worksheets";
    if (why.empty()) {
        TCell cell;
        if (cell.OpenFile(workbookOf(project.get(), editedPt), project->GetWorksheetPassword()) != 1 ||
            cell.GetCellString(2, 3, 0) != editedText)
            why = "the edited cell does not hold its edit";
    }
    closeAndFree(project, tree);
    return why;
}

int rounds() {
    const int n = qEnvironmentVariableIntValue("PROJECT_BENCH_ROUNDS");
    return n > 0 ? n : 3;
}

// A pause of the clerk's: ms milliseconds with the window's loop running.
void pause(qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// The bytes this process has written so far (by write calls, to any file).
qint64 bytesWritten() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// Processor time so far (ms): of every thread of the process, of its user
// part alone, and of the calling thread.
struct ProcessorTime {
    double process = 0, user = 0, thread = 0;
    static double ms(const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }
    static ProcessorTime Now() {
        rusage self {}, thread {};
        ::getrusage(RUSAGE_SELF, &self);
        ::getrusage(RUSAGE_THREAD, &thread);
        return {ms(self.ru_utime) + ms(self.ru_stime), ms(self.ru_utime), ms(thread.ru_utime) + ms(thread.ru_stime)};
    }
};

// The entries of the archive at path; 0 when it cannot be read.
int archiveEntries(const QString &path) {
    try {
        TKArchiver archive;
        archive.FileName = path;
        archive.OpenArchive(KAR::fmOpenRead);
        const int count = archive.DirManager()->Items.GetCount();
        archive.CloseArchive();
        return count;
    } catch (const EKARException &) {
        return 0;
    }
}

// One `dd bs=1M conv=fsync` of file into out, timed as the command, into
// times; why it could not be timed in *failure (the first reason kept).
void ddOnce(const QString &file, const QString &out, std::vector<double> &times, QString *failure) {
    if (!failure->isEmpty())
        return;
    static const QString dd = QStandardPaths::findExecutable(QStringLiteral("dd"));
    if (dd.isEmpty()) {
        *failure = QStringLiteral("dd is not installed");
        return;
    }
    QFile::remove(out);
    const double ms = BenchSupport::timeProgram(
        dd, {QStringLiteral("if=") + file, QStringLiteral("of=") + out, QStringLiteral("bs=1M"), QStringLiteral("conv=fsync")},
        failure);
    QFile::remove(out);
    if (ms >= 0)
        times.push_back(ms);
}

// The work of a project's life at n worksheets: rounds of a new project's
// first save (with a zip of the same folder after it) and its close, then
// rounds of opening the last one, one edit saved (with a zip of the folder
// after it) and closing it. Every close finds the working folder on the
// disk.
void BM_ProjectLife(benchmark::State &state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("规模工程.kpj"));
        const QString zipPath = files.filePath(QStringLiteral("peer.zip"));
        std::vector<double> firstSave, firstZip, open, editSave, laterSave, editWritten, dd, editZip, close;
        std::vector<double> editProcess, editUser, editThread;
        double fileBytes = 0;
        QString zipFailure, ddFailure;
        QList<double> worksheets;
        // The first save in rounds, each of a project made anew.
        for (int r = 0; r < rounds(); ++r) {
            auto made = std::make_unique<SizedProject>(n);
            if (!made->saved) {
                state.SkipWithError("a worksheet's workbook could not be saved once");
                return;
            }
            worksheets = made->worksheets;
            QFile::remove(path);
            Modal::setAnswerer([&path](const Modal::Question &) {
                Modal::Answer a;
                a.accepted = true;
                a.files = {path};
                return a;
            });
            QElapsedTimer clock;
            clock.start();
            const int saved = made->project->Save(false);
            firstSave.push_back(BenchSupport::msSince(clock));
            Modal::setAnswerer({});
            if (saved != 1) {
                state.SkipWithError("the first save wrote nothing");
                return;
            }
            zipFolder(made->project->GetWorkFolder(), zipPath, firstZip, &zipFailure);
            settleBeforeClose(*made->tree);
            clock.restart();
            closeAsTheProgram(made->project);
            close.push_back(BenchSupport::msSince(clock));
            FolderRemoval::Wait();
        }
        // A clerk opens the project, works a while (longer than the
        // coarsest step of file times, the window's loop running), makes one
        // edit and saves, and saves again after another edit later.
        QMap<QString, QByteArray> lastSaved;
        double editedPt = 0;
        QString editedText;
        for (int r = 0; r < rounds(); ++r) {
            auto *tree = new QTreeWidget; // the project's: its close deletes it
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<ProjectFile> project = openProjectAt(path, tree);
            open.push_back(BenchSupport::msSince(clock));
            if (!project) {
                delete tree;
                state.SkipWithError("the saved project did not open");
                return;
            }
            // The first save after the open, then a later one.
            for (int later = 0; later < 2; ++later) {
                pause(2 * FileLook::TimeStep / 1'000'000);
                editedPt = worksheets.at((r * 7919 + later * 104729 + 1) % worksheets.size());
                editedText = QStringLiteral("第%1轮第%2次改动").arg(r + 1).arg(later + 1);
                if (!editOneWorksheet(project.get(), editedPt, editedText)) {
                    state.SkipWithError("a worksheet could not be edited");
                    return;
                }
                const qint64 written = bytesWritten();
                const ProcessorTime before = ProcessorTime::Now();
                clock.restart();
                const int saved = project->Save(false);
                (later ? laterSave : editSave).push_back(BenchSupport::msSince(clock));
                const ProcessorTime after = ProcessorTime::Now();
                if (later == 0) {
                    editProcess.push_back(after.process - before.process);
                    editUser.push_back(after.user - before.user);
                    editThread.push_back(after.thread - before.thread);
                }
                if (saved != 1) {
                    state.SkipWithError("the save after one edit wrote nothing");
                    return;
                }
                if (later == 0)
                    editWritten.push_back(double(bytesWritten() - written));
            }
            fileBytes = double(QFileInfo(path).size());
            ddOnce(path, files.filePath(QStringLiteral("dd.out")), dd, &ddFailure);
            zipFolder(project->GetWorkFolder(), zipPath, editZip, &zipFailure);
            if (r == rounds() - 1)
                lastSaved = folderContents(project->GetWorkFolder());
            settleBeforeClose(*tree);
            clock.restart();
            closeAsTheProgram(project);
            close.push_back(BenchSupport::msSince(clock));
            FolderRemoval::Wait();
        }
        state.SetIterationTime((BenchSupport::median(firstSave) + BenchSupport::median(editSave)) / 1000);
        const std::string why = checkReopened(path, lastSaved, editedPt, editedText);
        reopenedWhole[n] = why;
        perWorksheet["first save"][n] = BenchSupport::median(firstSave) / n;
        perWorksheet["open"][n] = BenchSupport::median(open) / n;
        perWorksheet["save after one edit"][n] = BenchSupport::median(editSave) / n;
        perWorksheet["close right after a save"][n] = BenchSupport::median(close) / n;
        closeMs[n] = {BenchSupport::median(close), *std::max_element(close.begin(), close.end())};
        againstZip[n] = {BenchSupport::median(firstSave), BenchSupport::median(firstZip), BenchSupport::median(editSave),
                         BenchSupport::median(editZip), zipFailure};
        againstDisk[n] = {BenchSupport::median(editSave), BenchSupport::median(dd), BenchSupport::median(editWritten),
                          fileBytes, BenchSupport::median(laterSave), ddFailure};
        saveProcessor[n] = {BenchSupport::median(editProcess), BenchSupport::median(editUser),
                            BenchSupport::median(editThread), archiveEntries(path)};
        state.counters["archive_MB"] = QFileInfo(path).size() / 1048576.0;
    }
}

void BM_ImportWorksheets(benchmark::State &state) {
    const int n = int(state.range(0));
    SizedProject source(n);
    int imported = 0;
    std::vector<double> times;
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
        const double ms = BenchSupport::msSince(clock);
        state.SetIterationTime(ms / 1000);
        imported = result.imported;
        if (imported != source.worksheets.size()) {
            state.SkipWithError("not every worksheet was imported");
            return;
        }
        times.push_back(ms / imported);
    }
    perWorksheet["import"][n] = BenchSupport::median(times);
    state.counters["imported"] = imported;
}

void BM_EmptyRecycleBin(benchmark::State &state) {
    const int n = int(state.range(0));
    SizedProject bin(n);
    TTable *table = bin.project->table.get();
    double next = 1e7;
    std::vector<double> times;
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
        const double ms = BenchSupport::msSince(clock);
        state.SetIterationTime(ms / 1000);
        if (removed != recycled) {
            state.SkipWithError("the recycle bin was not emptied");
            return;
        }
        times.push_back(ms / recycled);
    }
    perWorksheet["recycle bin"][n] = BenchSupport::median(times);
}

BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainExtraction)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->ArgName("workingCopyOnly")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Close)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ProjectLife)->Arg(500)->Arg(5000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWorksheets)->Arg(500)->Arg(2000)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyRecycleBin)->Arg(500)->Arg(2000)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Content search -----------------------------------------------------------------------

// Figures of the content search at one size: what the project's memory
// held after the first search, and how many workbooks the repeated search
// read.
struct SearchMemoryUse {
    qint64 bytes = 0;
    int kept = 0;
    int reread = 0;
};
std::map<int, SearchMemoryUse> searchMemory;

// The navigator's content search ("工作表内容", "包含") over every worksheet
// of a project of n (a tenth sketched, each workbook saved once and older
// than the coarsest step of file times), for a text no cell holds, so that
// every cell of every workbook is read: in each round the first search of
// the project with a fresh memory (as after opening it), then the same
// search repeated on the unchanged project. Medians per worksheet.
void BM_ContentSearch(benchmark::State &state) {
    const int n = int(state.range(0));
    SizedProject sized(n);
    if (!sized.saved) {
        state.SkipWithError("a workbook could not be saved once");
        return;
    }
    // The nodes the navigator searches, in tree order.
    QList<ContentSearch::Node> nodes;
    for (QTreeWidgetItemIterator it(sized.tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && !rec->Deleted && rec->Type == ntWorksheet)
            nodes.append({rec->Pt, false});
    if (nodes.size() != n) {
        state.SkipWithError("the tree does not show every worksheet");
        return;
    }
    QThread::msleep(FileLook::TimeStep / 1'000'000 + 200);
    const auto search = [&](ContentSearch::Memory &memory, std::vector<double> &times) {
        QElapsedTimer clock;
        clock.start();
        ContentSearch search(QStringLiteral("没有一个单元格写着这段文字"), 1, &memory);
        search.Locate(*sized.project, nodes);
        const ContentSearch::Outcome outcome = search.Run(QThread::idealThreadCount(), [](int) { return true; });
        times.push_back(BenchSupport::msSince(clock));
        return outcome.Searched() == n && std::count(outcome.sheets.begin(), outcome.sheets.end(), 0) == n;
    };
    std::vector<double> first, repeated;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            ContentSearch::Memory memory;
            const bool whole = search(memory, first);
            SearchMemoryUse use{memory.Bytes(), memory.Count(), 0};
            const int loads = CllCodec::loadsForTests();
            const bool again = search(memory, repeated);
            use.reread = CllCodec::loadsForTests() - loads;
            searchMemory[n] = use;
            if (!whole || !again) {
                state.SkipWithError("the search did not read every worksheet, or found a text no cell holds");
                return;
            }
        }
        state.SetIterationTime(BenchSupport::median(first) / 1000);
    }
    perWorksheet["content search"][n] = BenchSupport::median(first) / n;
    perWorksheet["content search repeated"][n] = BenchSupport::median(repeated) / n;
    state.counters["threads"] = QThread::idealThreadCount();
}

BENCHMARK(BM_ContentSearch)->Arg(500)->Arg(2000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Memory as the program keeps it.
    FreedMemory::KeepForReuse();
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
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    if (mean("BM_Reopen") > 0 && mean("BM_PlainExtraction") > 0)
        std::printf("Reopening takes %.2f x the time of a plain extraction of the same archive.\n",
                    mean("BM_Reopen") / mean("BM_PlainExtraction"));
    if (mean("BM_Reopen") > 0)
        std::printf("Reopen %d worksheets: %.0f ms (target under 1000: %s)\n", Worksheets, mean("BM_Reopen"),
                    verdict(mean("BM_Reopen") < 1000));
    if (mean("BM_Save/workingCopyOnly:0") > 0)
        std::printf("Save %d worksheets: %.0f ms (target under 1000: %s)\n", Worksheets,
                    mean("BM_Save/workingCopyOnly:0"), verdict(mean("BM_Save/workingCopyOnly:0") < 1000));
    if (mean("BM_BuildTree") > 0)
        std::printf("Build the tree of %d worksheets: %.1f ms (target under 100: %s)\n", Worksheets,
                    mean("BM_BuildTree"), verdict(mean("BM_BuildTree") < 100));
    std::printf("\nPer worksheet, a tenth sketched (medians of %d rounds where the work repeats):\n", rounds());
    for (const auto &[work, sizes] : perWorksheet)
        WorksheetSeries::Print(work, sizes);
    // The targets hold at the largest size.
    for (const auto &[n, times] : againstZip) {
        if (!times.zipFailure.isEmpty() || times.firstZip <= 0 || times.editZip <= 0) {
            const QString why = times.zipFailure.isEmpty() ? QStringLiteral("zip took no time") : times.zipFailure;
            std::printf("%d worksheets against zip -1 -r of the same working folder: not measured, %s\n", n,
                        why.toLocal8Bit().constData());
            continue;
        }
        const double edit = times.editSave / times.editZip, first = times.firstSave / times.firstZip;
        std::printf("%d worksheets against zip -1 -r of the same working folder: save after one edit %.0f ms / %.0f "
                    "ms = %.2f x; first save %.0f ms / %.0f ms = %.2f x",
                    n, times.editSave, times.editZip, edit, times.firstSave, times.firstZip, first);
        if (n == againstZip.rbegin()->first)
            std::printf(" (targets at most 0.5 x: %s, at most 1.5 x: %s)", verdict(edit <= 0.5), verdict(first <= 1.5));
        std::printf("\n");
    }
    // The save after one edit against what the disk allows: one durable
    // write of the project file (at most 3 x at 5,000 worksheets, 4 x at
    // 20,000), bytes written at most 1.2 x the file, and a save right after
    // the open within a tenth of a later one (or 5 ms).
    for (const auto &[n, disk] : againstDisk) {
        std::printf("Save after one edit at %d worksheets: ", n);
        if (!disk.ddFailure.isEmpty() || disk.dd <= 0)
            std::printf("dd not measured (%s)", disk.ddFailure.isEmpty() ? "it took no time"
                                                                          : disk.ddFailure.toLocal8Bit().constData());
        else
            std::printf("%.0f ms / dd bs=1M conv=fsync of the file %.0f ms = %.2f x%s", disk.editSave, disk.dd,
                        disk.editSave / disk.dd,
                        n == 5000    ? (disk.editSave <= 3 * disk.dd ? " (target at most 3 x: met)" : " (target at most 3 x: MISSED)")
                        : n == 20000 ? (disk.editSave <= 4 * disk.dd ? " (target at most 4 x: met)" : " (target at most 4 x: MISSED)")
                                     : "");
        if (disk.fileBytes > 0)
            std::printf("; wrote %.1f MB / file %.1f MB = %.2f x (target at most 1.2 x: %s)", disk.written / 1048576.0,
                        disk.fileBytes / 1048576.0, disk.written / disk.fileBytes,
                        verdict(disk.written <= 1.2 * disk.fileBytes));
        const bool alike = std::abs(disk.editSave - disk.laterSave) <= std::max(0.1 * disk.laterSave, 5.0);
        std::printf("; right after the open %.0f ms / a later save %.0f ms = %.2f x (target about 1 x: %s)\n",
                    disk.editSave, disk.laterSave, disk.laterSave > 0 ? disk.editSave / disk.laterSave : 0.0,
                    verdict(alike));
    }
    // What the save after one edit costs the processor for each entry of
    // the project file (its waits for the disk not counted).
    for (const auto &[n, cpu] : saveProcessor)
        if (cpu.entries > 0)
            std::printf("Processor time of the save after one edit at %d worksheets (%d entries): process %.0f ms "
                        "(user %.0f ms), saving thread %.0f ms = %.2f us per entry (process %.2f us)\n",
                        n, cpu.entries, cpu.process, cpu.user, cpu.thread, cpu.thread * 1000 / cpu.entries,
                        cpu.process * 1000 / cpu.entries);
    // The window waits neither for the removal of the working folder nor
    // for the tree: a close at the largest size stays far below a second.
    for (const auto &[n, times] : closeMs) {
        std::printf("Close right after a save at %d worksheets, folder on disk, tree shown: median %.0f ms, longest "
                    "%.0f ms",
                    n, times.median, times.longest);
        if (n == closeMs.rbegin()->first)
            std::printf(" (target: longest at most %.0f ms: %s)", CloseTargetMs, verdict(times.longest <= CloseTargetMs));
        std::printf("\n");
    }
    // A repeated search of an unchanged project costs a fraction of the first.
    constexpr double RepeatedBound = 0.1;
    if (perWorksheet.count("content search") && perWorksheet.count("content search repeated")) {
        const auto &firstSearch = perWorksheet["content search"];
        const auto &repeatedSearch = perWorksheet["content search repeated"];
        for (const auto &[n, firstMs] : firstSearch) {
            if (!repeatedSearch.count(n) || firstMs <= 0)
                continue;
            const double ratio = repeatedSearch.at(n) / firstMs;
            const SearchMemoryUse &use = searchMemory[n];
            std::printf("Content search of %d worksheets: first %.0f ms, repeated %.1f ms = %.3f x (target at most %.1f x: "
                        "%s); %d workbooks read again; texts kept %.1f MB for %d workbooks (%.1f KB each, budget %.0f MB)\n",
                        n, firstMs * n, repeatedSearch.at(n) * n, ratio, RepeatedBound,
                        verdict(ratio <= RepeatedBound && use.reread == 0), use.reread, use.bytes / 1048576.0, use.kept,
                        use.kept > 0 ? use.bytes / 1024.0 / use.kept : 0.0,
                        ContentSearch::Memory::DefaultBudget / 1048576.0);
        }
    }
    for (const auto &[n, why] : reopenedWhole)
        std::printf("%d worksheets saved and opened again: %s\n", n, why.empty() ? "whole" : ("NOT whole: " + why).c_str());
    setup = nullptr;
    return 0;
}
