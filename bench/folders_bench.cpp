// Projects whose attachment folder holds folders nested deep, as crafted
// project files bring them: four branches 1,500 folders deep and sixteen
// 1,800 deep, each holding one file at its end and no entry for the folders
// on the way (a file of a few dozen KB), and four branches 1,500 deep saved
// in the earlier form, with an entry for every folder (some 18 MB). Each is
// opened, saved after an edit and closed once; the verdict asks each step
// to end within 2 s and the save to leave the project file no larger than
// it was.
//
// The library is the one the build made (bin/lib beside this program).

#include "BenchSupport.h"
#include "TimeCollector.h"

#include "DbTreeView.h"
#include "KArchiver.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct Shape {
    const char *name;
    int branches, levels;
    bool everyFolder; // the earlier form: an entry for every folder
};

const Shape Shapes[] = {
    {"4 branches 1,500 deep", 4, 1500, false},
    {"16 branches 1,800 deep", 16, 1800, false},
    {"4 branches 1,500 deep, earlier form", 4, 1500, true},
};

QTemporaryDir *home = nullptr;
QString emptyProject; // a saved project without attachments

struct Figures {
    double open = -1, save = -1, close = -1;
    qint64 before = 0, after = 0;
};
Figures figures[std::size(Shapes)];

// Every question answered as confirmed, a file dialog with path.
void answerAll(const QString &path) {
    Modal::setAnswerer([path](const Modal::Question &) {
        Modal::Answer a;
        a.accepted = true;
        a.result = 1;
        a.files = {path};
        return a;
    });
}

bool makeEmptyProject() {
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/lib");
    if (!QFileInfo::exists(built + u'/' + ProjectTableTemplate) || !BenchSupport::copyTree(built, home->filePath("lib")))
        return false;
    QTreeWidget tree;
    auto project = std::make_unique<ProjectFile>(nullptr, &tree);
    project->properties.append(QStringLiteral("工程名称=深层"));
    project->CreateNew();
    project->RefreshTree();
    project->SetModified(true);
    emptyProject = home->filePath(QStringLiteral("empty.kpj"));
    answerAll(emptyProject);
    project->Save(false);
    FreeTreeData(&tree);
    project->treeView = nullptr;
    project->Close();
    return QFileInfo::exists(emptyProject);
}

// The project file of a shape, made from the empty project; empty when it
// could not be made.
QString craft(const Shape &shape, int index) {
    QTemporaryDir unpacked;
    TKArchiver reader;
    reader.FileName = emptyProject;
    reader.BaseDir = unpacked.path() + u'/';
    reader.OpenArchive(KAR::fmOpenRead);
    reader.ExtractFiles(QStringLiteral("*.*"), KAR::AllFilesAttr, QString());
    QString base;
    const TKARDirArray &items = reader.DirManager()->Items;
    for (int i = 0; i < items.GetCount(); ++i)
        if (items.GetItemPtr(i)->Name.endsWith(QStringLiteral(".DB")))
            base = items.GetItemPtr(i)->Name.chopped(3);
    reader.CloseArchive();
    QStringList leaves;
    for (int b = 0; b < shape.branches; ++b) {
        QString folder = base + QStringLiteral("/b%1").arg(b);
        for (int i = 1; i < shape.levels; ++i)
            folder += QStringLiteral("/a");
        if (!QDir(unpacked.path()).mkpath(folder))
            return QString();
        QFile leaf(unpacked.filePath(folder + QStringLiteral("/leaf.txt")));
        if (!leaf.open(QIODevice::WriteOnly) || leaf.write("leaf") != 4)
            return QString();
        leaves << folder + QStringLiteral("/leaf.txt");
    }
    const QString path = home->filePath(QStringLiteral("shape%1.kpj").arg(index));
    QFile::remove(path);
    QFile::copy(emptyProject, path);
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TKArchiver writer;
    writer.FileName = path;
    writer.BaseDir = unpacked.path() + u'/';
    writer.OpenArchive(KAR::fmOpenReadWrite);
    if (shape.everyFolder)
        writer.AddFiles(base + QStringLiteral("/*.*"), KAR::AllFilesAttr, QString());
    else
        writer.AddPaths(leaves);
    writer.CloseArchive();
    return path;
}

void BM_DeepFolders(benchmark::State &state) {
    const int index = int(state.range(0));
    const Shape &shape = Shapes[index];
    const QString path = craft(shape, index);
    if (path.isEmpty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    Figures &f = figures[index];
    f.before = QFileInfo(path).size();
    answerAll(path);
    for (auto _ : state) {
        QElapsedTimer timer;
        QTreeWidget tree;
        auto project = std::make_unique<ProjectFile>(nullptr, &tree);
        project->SetFileName(path);
        timer.start();
        project->ReadProperties();
        project->Open();
        project->RefreshTree();
        f.open = timer.elapsed();
        project->SetModified(true);
        timer.restart();
        project->Save(false);
        f.save = timer.elapsed();
        timer.restart();
        FreeTreeData(&tree);
        project->treeView = nullptr;
        project->Close();
        f.close = timer.elapsed();
        state.SetIterationTime((f.open + f.save + f.close) / 1000.0);
    }
    f.after = QFileInfo(path).size();
}
BENCHMARK(BM_DeepFolders)->DenseRange(0, int(std::size(Shapes)) - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    home = &dir;
    qputenv("PALVEN_HOME", dir.path().toUtf8());
    qputenv("PALVEN_REGISTRY", dir.filePath("registry.ini").toUtf8());
    if (!makeEmptyProject()) {
        std::printf("The library the build makes (bin/lib) is missing: nothing measured.\n");
        return 1;
    }
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\nOpen, save after an edit and close, each against 2 s; the file saved against its size before:\n");
    bool all = true;
    for (size_t i = 0; i < std::size(Shapes); ++i) {
        const Figures &f = figures[i];
        if (f.close < 0) {
            std::printf("  %-38s not measured\n", Shapes[i].name);
            all = false;
            continue;
        }
        const bool met = f.open < 2000 && f.save < 2000 && f.close < 2000 && f.after <= f.before;
        all = all && met;
        std::printf("  %-38s open %6.0f ms, save %6.0f ms, close %6.0f ms; file %.1f KB -> %.1f KB: %s\n", Shapes[i].name,
                    f.open, f.save, f.close, f.before / 1024.0, f.after / 1024.0, met ? "met" : "MISSED");
    }
    std::printf("Deep folders: %s\n", all ? "met" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
