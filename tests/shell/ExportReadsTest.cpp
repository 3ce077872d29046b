// "导出工作表(&E)..." reads the worksheet's workbook and sketches whole or
// not at all: a file that cannot be read to its end, stands as a folder, or
// is larger than its kind may be fails the export with a Chinese reason,
// and no archive is written.

#include "ShellTestSupport.h"

#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace shelltest;

namespace {

// A sketch file a drawing could have written (its content is not read as
// a drawing by the export).
const QByteArray SketchBytes(200, 'k');

class ExportReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = bench.NewProject(QStringLiteral("导出"), 0x1);
        ASSERT_NE(project, nullptr);
        sheet = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("基槽"));
        ASSERT_NE(sheet, 0);
        // The export then reads the worksheet's own files.
        ASSERT_TRUE(bench.Select(sheet));
        bench.navigator()->mnuCloseDocClick();
        ASSERT_EQ(WindowOf(bench, sheet), nullptr);
    }

    QString Workbook() const {
        return project->GetWorkFolder() + u'/' + RecordField(project, sheet, QStringLiteral("FileName")).toString() +
               QStringLiteral(".cll");
    }
    QString Sketch() const {
        return project->GetWorkFolder() + u'/' + SketchNames::FileName(sheet, QStringLiteral("0!A1"));
    }

    Workbench bench;
    ProjectFile *project = nullptr;
    double sheet = 0;
};

} // namespace

TEST_F(ExportReadsTest, AFileThatCannotBeReadWholeFailsTheExportAndWritesNothing) {
    const auto replaceBy = [](const QString &file, const std::function<bool(const QString &)> &make) {
        QFile::remove(file);
        return make(file);
    };
    // A file whose every read fails: the kernel answers EIO for the first
    // page of a process's memory.
    const auto failingReads = [](const QString &file) { return QFile::link(QStringLiteral("/proc/self/mem"), file); };
    const auto folder = [](const QString &file) { return QDir().mkpath(file + QStringLiteral("/in the way")); };
    // Sparse: larger than any drawing file without taking the disk.
    const auto largeSketch = [](const QString &file) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.resize(17 * 1024 * 1024);
    };
    const struct {
        const char *what;
        bool sketch; // else the workbook
        std::function<bool(const QString &)> make;
        QString reason;
    } cases[] = {
        {"a workbook whose reads fail", false, failingReads, QStringLiteral("磁盘读写出错。")},
        {"a folder in the workbook's place", false, folder, QStringLiteral("这是一个文件夹，不是文件。")},
        {"a sketch whose reads fail", true, failingReads, QStringLiteral("磁盘读写出错。")},
        {"a sketch larger than a drawing file", true, largeSketch, QStringLiteral("文件大于 16 MB。")},
    };
    const QByteArray workbook = Bytes(Workbook());
    ASSERT_FALSE(workbook.isEmpty());
    QTemporaryDir out;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The sound files first, then the one case's.
        QFile::remove(Sketch());
        QDir(Workbook()).removeRecursively();
        QFile::remove(Workbook());
        {
            QFile file(Workbook());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(workbook) == workbook.size());
            QFile sketch(Sketch());
            ASSERT_TRUE(sketch.open(QIODevice::WriteOnly) && sketch.write(SketchBytes) == SketchBytes.size());
        }
        const QString broken = c.sketch ? Sketch() : Workbook();
        ASSERT_TRUE(replaceBy(broken, c.make));

        const QString target = out.filePath(QString::fromUtf8(c.what) + QStringLiteral(".kwt"));
        ScriptedAnswerer answers;
        answers.expectSaveFile().replyFile(target);
        answers.expect(Modal::Kind::MessageDialog)
            .caption(QStringLiteral("错误"))
            .text(QStringLiteral("导出工作表失败。\n不能读取文件“%1”：").arg(QDir::toNativeSeparators(broken)) + c.reason)
            .reply(mrOk);
        ASSERT_TRUE(bench.Select(sheet));
        bench.navigator()->mnuExportCellClick();
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // Sound files export.
    QFile::remove(Sketch());
    QFile sketch(Sketch());
    ASSERT_TRUE(sketch.open(QIODevice::WriteOnly) && sketch.write(SketchBytes) == SketchBytes.size());
    sketch.close();
    const QString target = out.filePath(QStringLiteral("完好.kwt"));
    ScriptedAnswerer answers;
    answers.expectSaveFile().replyFile(target);
    answers.expectMessageDialog(QStringLiteral("成功导出工作表。")).reply(mrOk);
    ASSERT_TRUE(bench.Select(sheet));
    bench.navigator()->mnuExportCellClick();
    EXPECT_TRUE(QFileInfo::exists(target));
}
