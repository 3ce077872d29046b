// A full disk under every writer of a file the clerk keeps: the writer says
// so ("磁盘空间不足" with the path), and the old file stays byte for byte
// with nothing left beside it. Then the project save on a full disk as the
// clerk meets it, a project file marked read-only, a project file that
// opened only through the archive's recovery scan, and opening a project or
// adding a worksheet on a full disk.

#include "ShellTestSupport.h"

#include "ArchivePrompter.h"
#include "CenterController.h"
#include "CllCodec.h"
#include "Drawing.h"
#include "EIniFileException.h"
#include "ExchangeArchive.h"
#include "FileServices.h"
#include "FileSizeLimit.h"
#include "IDocumentWindow.h"
#include "KArchiver.h"
#include "MessageBoxFlags.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ProjectIdentity.h"
#include "ReplaceFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TTable.h"
#include "TemplateLibrary.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"
#include "WorkbookAdoption.h"
#include "WriteFailure.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QStatusBar>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

using namespace shelltest;

namespace {

// Text that hardly compresses, so that what holds it is large.
QString Noise(int length, quint32 seed) {
    QRandomGenerator random(seed);
    QString text;
    while (text.size() < length)
        text += QString::number(random.generate(), 36);
    return text.left(length);
}

QStringList Names(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}


// A workbook with a large cell, as file bytes.
QByteArray LargeWorkbook() {
    TCell cell;
    cell.SetCellString(1, 1, 0, Noise(30000, 7));
    return CllCodec::encode(cell.workbook(), QString());
}

struct Writer {
    const char *name;
    // Writes the old file (on the disk when it may choose); its path.
    std::function<QString(const QString &disk)> prepare;
    // Writes anew; false with the clerk's reason in *why.
    std::function<bool(QString *why)> write;
    // Whether a file-size limit of the process hits this writer alone (not
    // also the working copy or a staging file it writes elsewhere).
    bool underSizeLimit = true;
};

TEST(FullDisk, EveryWriterReportsAndKeepsTheOldFile) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("满盘"), 0x1);
    ASSERT_NE(project, nullptr);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    ASSERT_NE(ws, 0);
    QTemporaryDir projectDisk;
    bench.SaveAs(project, projectDisk.filePath(QStringLiteral("满盘.kpj")));

    TCell cell;
    Drawing drawing;
    QString target;
    const QList<Writer> writers = {
        {"workbook",
         [&](const QString &disk) {
             cell.SetCellString(1, 1, 0, QStringLiteral("旧"));
             target = disk + QStringLiteral("/a.cll");
             EXPECT_EQ(cell.SaveFile(target, 0), 1);
             return target;
         },
         [&](QString *why) {
             cell.SetCellString(1, 1, 0, Noise(30000, 1));
             const bool ok = cell.SaveFile(target, 0) > 0;
             *why = cell.SaveErrorText();
             return ok;
         }},
        {"project",
         [&](const QString &) { return project->GetFileName(); },
         [&](QString *why) {
             IDocumentWindow *window = WindowOf(bench, ws);
             window->GetDocCell()->SetCellString(1, 1, 0, Noise(30000, 2));
             window->SetDocModified(true);
             ScriptedAnswerer answers;
             answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("保存工程失败。")).reply(mrOk);
             bench.main->FileSaveAction->trigger();
             *why = answers.questions().value(0).text;
             EXPECT_TRUE(project->modified);
             EXPECT_TRUE(QFileInfo::exists(project->tempFileName));
             return answers.questions().isEmpty();
         },
         false},
        {"settings",
         [&](const QString &disk) {
             target = disk + QStringLiteral("/palven.INI");
             TIniFile(target).WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("旧"));
             return target;
         },
         [&](QString *why) {
             try {
                 TIniFile(target).WriteString(QStringLiteral("S"), QStringLiteral("k"), Noise(30000, 3));
             } catch (const EIniFileException &e) {
                 *why = e.message();
                 return false;
             }
             return true;
         }},
        {"drawing",
         [&](const QString &disk) {
             target = disk + QStringLiteral("/a.kdg");
             drawing.CreateLine({0, 0}, {100, 100}, 0, 1.0f);
             EXPECT_TRUE(drawing.SaveToFile(target));
             return target;
         },
         [&](QString *why) {
             for (int i = 0; i < 400; ++i)
                 drawing.CreateRectangle({i, i}, {i + 50, i + 30}, 1, 0, 0xFFFFFF, 1.0f);
             return drawing.SaveToFile(target, why);
         }},
        {"export to Excel",
         [&](const QString &disk) {
             cell.SetCellString(1, 1, 0, QStringLiteral("旧"));
             target = disk + QStringLiteral("/a.xlsx");
             EXPECT_EQ(cell.ExportExcelFile(target), 1);
             return target;
         },
         [&](QString *why) {
             cell.SetCellString(1, 1, 0, Noise(30000, 4));
             const bool ok = cell.ExportExcelFile(target) > 0;
             *why = cell.SaveErrorText();
             return ok;
         },
         false},
        {"export of a worksheet",
         [&](const QString &disk) {
             target = disk + QStringLiteral("/a.kwt");
             ExchangeArchive::Write(target, QStringLiteral("1.cll"), "old", {});
             return target;
         },
         [&](QString *why) {
             try {
                 ExchangeArchive::Write(target, QStringLiteral("1.cll"), LargeWorkbook(), {});
             } catch (const std::exception &e) {
                 *why = WriteFailureCause(e);
                 return false;
             }
             return true;
         }},
        {"import over a worksheet",
         [&](const QString &) {
             return project->GetWorkFolder() + u'/' + RecordField(project, ws, QStringLiteral("FileName")).toString() +
                    QStringLiteral(".cll");
         },
         [&](QString *why) {
             WorkbookAdoption adoption(project);
             EXPECT_TRUE(adoption.Check(LargeWorkbook(), {QString()}));
             const bool ok = adoption.Replace(ws);
             *why = adoption.ErrorText();
             return ok;
         },
         false},
        {"template library",
         [&](const QString &) {
             std::unique_ptr<TTable> library = TemplateLibrary::OpenTable(SysTemplateTable);
             EXPECT_TRUE(library->FindKey({ExcavationTemplate}));
             return TemplateLibrary::WorkbookPath(library->FieldByName(QStringLiteral("FileName"))->AsString());
         },
         [&](QString *why) {
             std::unique_ptr<TTable> library = TemplateLibrary::OpenTable(SysTemplateTable);
             EXPECT_TRUE(library->FindKey({ExcavationTemplate}));
             return TemplateLibrary::Replace(library.get(), QStringLiteral("换"), LargeWorkbook(), why);
         }},
    };

    enum Fault { NoSpace, PartSpace, SizeLimit };
    for (const Writer &writer : writers)
        for (const Fault fault : {NoSpace, PartSpace, SizeLimit}) {
            if (fault == SizeLimit && !writer.underSizeLimit)
                continue;
            SCOPED_TRACE(std::string(writer.name) + " fault " + std::to_string(fault));
            QTemporaryDir disk;
            const QString file = writer.prepare(disk.path());
            const QString folder = QFileInfo(file).absolutePath();
            const QByteArray old = TestHome::readBytes(file);
            ASSERT_FALSE(old.isEmpty());
            const QStringList names = Names(folder);
            QString why;
            bool ok = true;
            if (fault == SizeLimit) {
                const FileSizeLimit limit(8192);
                ok = writer.write(&why);
            } else {
                ReplaceFile::SetSpaceForTests(fault == NoSpace ? 0 : old.size() / 2, folder);
                ok = writer.write(&why);
                ReplaceFile::SetSpaceForTests(-1);
            }
            EXPECT_FALSE(ok);
            const QString reason = fault == SizeLimit ? QStringLiteral("文件太大") : QStringLiteral("磁盘空间不足");
            EXPECT_TRUE(why.contains(reason) && why.contains(QStringLiteral("不能写入“") + file + QStringLiteral("”。")))
                << why.toStdString();
            EXPECT_EQ(TestHome::readBytes(file), old);
            EXPECT_EQ(Names(folder), names);
        }
    // With room again, the clerk's work is saved.
    ScriptedAnswerer none;
    bench.main->FileSaveAction->trigger();
    EXPECT_FALSE(project->modified);
}

// A saved project with one open worksheet, its file on a disk of its own;
// a value typed into the worksheet.
struct SavedProject {
    SavedProject() {
        project = bench.NewProject(QStringLiteral("满盘"), 0x1);
        EXPECT_NE(project, nullptr);
        ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
        file = disk.filePath(QStringLiteral("full.kpj"));
        bench.SaveAs(project, file);
        saved = TestHome::readBytes(file);
    }
    void Type(const QString &value) {
        IDocumentWindow *window = WindowOf(bench, ws);
        window->GetDocCell()->SetCellString(2, 2, 0, value);
        window->SetDocModified(true);
    }

    Workbench bench;
    ProjectFile *project = nullptr;
    double ws = 0;
    QTemporaryDir disk;
    QString file;
    QByteArray saved;
};

// The road of the clerk: a project on a full disk, values typed, the save
// command. It says why, the file is as it was, the project stays modified
// with its working copy; closing asks again, and a save with room writes.
TEST(FullDisk, AFailedProjectSaveKeepsEverythingAndClosingAsksAgain) {
    SavedProject p;
    auto &[bench, project, ws, disk, file, saved] = p;
    p.Type(QStringLiteral("12"));
    ReplaceFile::SetSpaceForTests(4096, disk.path());
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("保存工程失败。\n磁盘空间不足，不能写入“%1”。").arg(file))
            .caption(QStringLiteral("错误"))
            .icon(mkError)
            .reply(mrOk);
        bench.main->FileSaveAction->trigger();
    }
    EXPECT_EQ(TestHome::readBytes(file), saved);
    EXPECT_TRUE(project->modified);
    EXPECT_TRUE(QFileInfo::exists(project->tempFileName));
    EXPECT_TRUE(bench.main->statusPanel0->text().contains(QStringLiteral("保存工程失败。")));

    // Closing asks; 是 fails again and keeps the project open.
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？")).reply(mrYes);
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("磁盘空间不足")).reply(mrOk);
        bench.main->FileCloseAction->trigger();
    }
    ASSERT_EQ(bench.navigator()->PageCount(), 1);
    EXPECT_TRUE(project->modified);
    EXPECT_TRUE(QFileInfo::exists(project->tempFileName));
    EXPECT_EQ(TestHome::readBytes(file), saved);

    ReplaceFile::SetSpaceForTests(-1);
    {
        ScriptedAnswerer none;
        bench.main->FileSaveAction->trigger();
    }
    EXPECT_FALSE(project->modified);
    EXPECT_NE(TestHome::readBytes(file), saved);
}

// A project file marked read-only is never replaced nor made writable, not
// even by the administrator: the save says so and offers 另存为, whose
// dialog refuses a read-only file too. A list written on its own
// meanwhile reaches the working copy alone and leaves the project modified.
TEST(FullDisk, AReadOnlyProjectFileIsNeverReplaced) {
    SavedProject p;
    auto &[bench, project, ws, disk, file, saved] = p;
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Through p: the sanitizer build's clang cannot capture a structured binding.
    const auto untouched = [&p] {
        EXPECT_EQ(TestHome::readBytes(p.file), p.saved);
        EXPECT_FALSE(QFile::permissions(p.file) & QFileDevice::WriteOwner);
    };
    const QString question =
        QStringLiteral("工程文件“%1”是只读文件，不能保存到这个文件。\n\n是否另存为其他文件？").arg(file);
    p.Type(QStringLiteral("12"));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).caption(QStringLiteral("警告")).reply(mrNo);
        bench.main->FileSaveAction->trigger();
    }
    untouched();
    EXPECT_TRUE(project->modified);

    project->SetProperty(QStringLiteral("建设单位"), QStringLiteral("甲"));
    project->WriteProperties(false);
    untouched();
    EXPECT_TRUE(ArchiveList(project->tempFileName, QStringLiteral("properties")).contains(QStringLiteral("建设单位=甲")));
    EXPECT_TRUE(project->modified);

    const QString other = disk.filePath(QStringLiteral("另存.kpj"));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).reply(mrYes);
        answers.expectSaveFile().replyFile(file);
        answers.expectMessageDialog(QStringLiteral("文件“%1”是只读文件，请指定其他文件名。").arg(file)).reply(mrOk);
        answers.expectSaveFile().replyFile(other);
        bench.main->FileSaveAction->trigger();
    }
    untouched();
    EXPECT_EQ(project->GetFileName(), other);
    EXPECT_FALSE(project->modified);
    EXPECT_TRUE(ArchiveList(other, QStringLiteral("properties")).contains(QStringLiteral("建设单位=甲")));
}

// A sound project on a temporary disk too full to unpack it is no malformed
// file: the clerk is told that the disk is full and where (with what the
// project takes when the free space tells it beforehand), and nothing of
// the open stays behind. With room it opens.
TEST(FullDisk, AProjectOnAFullTemporaryDiskIsCalledSo) {
    SavedProject p;
    p.bench.CloseWithoutSaving();
    Workbench &bench = p.bench;
    const QStringList before = ProjectLeftovers();
    const QString workFolders = GetTempFolder() + ProjectsFolderName;
    struct Room {
        ~Room() {
            FileServices::SetDiskFreeForTests(-1);
            ReplaceFile::SetSpaceForTests(-1);
        }
    } room;
    const struct {
        const char *name;
        std::function<void()> fill;
        QString told;
    } cases[] = {
        {"free space", [] { FileServices::SetDiskFreeForTests(1000); },
         QStringLiteral("打开工程失败。\n磁盘空间不足，不能解压到“%1/").arg(workFolders)},
        {"failed write", [&] { ReplaceFile::SetSpaceForTests(0, workFolders); },
         QStringLiteral("打开工程失败。\n磁盘空间不足，不能写入“%1/").arg(workFolders)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(c.told).icon(mkError).reply(mrOk);
        EXPECT_FALSE(bench.navigator()->OpenProject(p.file));
        FileServices::SetDiskFreeForTests(-1);
        ReplaceFile::SetSpaceForTests(-1);
        const QString told = answers.questions().value(0).text;
        EXPECT_FALSE(told.contains(QStringLiteral("格式不正确")) || told.contains(QStringLiteral("损坏")))
            << told.toStdString();
        if (qstrcmp(c.name, "free space") == 0) {
            EXPECT_TRUE(told.contains(QStringLiteral("：需要 ")) && told.endsWith(QStringLiteral("，只有 1000 字节 可用。")))
                << told.toStdString();
        }
        EXPECT_EQ(bench.navigator()->PageCount(), 0);
        EXPECT_TRUE(bench.main->centerController->Projects().isEmpty());
        EXPECT_EQ(ProjectLeftovers(), before);
        EXPECT_EQ(TestHome::readBytes(p.file), p.saved);
    }
    ScriptedAnswerer none;
    EXPECT_TRUE(bench.navigator()->OpenProject(p.file));
}

// 增加工作表 onto a full disk says that the disk is full, not that the
// template is missing, and adds nothing.
TEST(FullDisk, AddingAWorksheetOnAFullDiskSaysWhy) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("满盘"), 0x1);
    ASSERT_NE(project, nullptr);
    const QString folder = project->GetWorkFolder();
    const QStringList files = Names(folder);
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    ReplaceFile::SetSpaceForTests(0, folder);
    {
        ScriptedAnswerer answers;
        answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("一层"));
        answers.expect(Modal::Kind::MessageDialog)
            .textContains(QStringLiteral("不能增加工作表。\n磁盘空间不足，不能写入“%1/").arg(folder))
            .icon(mkError)
            .reply(mrOk);
        EXPECT_EQ(bench.navigator()->ActionNewDocExecute(), nullptr);
    }
    ReplaceFile::SetSpaceForTests(-1);
    EXPECT_EQ(NodeOf(bench.tree(), ExcavationTemplate)->childCount(), 0);
    EXPECT_EQ(Names(folder), files);
}

// A worksheet that cannot be written stops the project save: the project
// file keeps the last save and the project stays modified. The error names
// the worksheet and its place in the tree, not the working copy's file.
TEST(FullDisk, AWorksheetThatCannotBeWrittenStopsTheProjectSave) {
    SavedProject p;
    auto &[bench, project, ws, disk, file, saved] = p;
    p.Type(QStringLiteral("12"));
    ReplaceFile::SetSpaceForTests(0, project->GetWorkFolder());
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("保存工作表“一层”发生错误。\n（%1）\n磁盘空间不足。")
                                        .arg(project->WorksheetPlace(ws)))
            .caption(QStringLiteral("错误"))
            .icon(mkError)
            .buttons(mbOK)
            .reply(mrOk);
        bench.main->FileSaveAction->trigger();
        EXPECT_FALSE(project->WorksheetPlace(ws).isEmpty());
    }
    ReplaceFile::SetSpaceForTests(-1);
    EXPECT_EQ(TestHome::readBytes(file), saved);
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(project->LastSaveOutcome(), ProjectFile::SaveOutcome::Failed);
    EXPECT_TRUE(WindowOf(bench, ws)->IsDocModified());
}

// Cuts a project file inside the entry of the workbook that lies last, so
// that the directory and that workbook are gone; the workbook's base name.
QString CutInsideLastWorkbook(const QString &file) {
    TKArchiver archive;
    archive.FileName = file;
    archive.OpenArchive(KAR::fmOpenRead);
    QString last;
    qint64 at = -1;
    const TKARDirArray &items = archive.DirManager()->Items;
    for (int i = 0; i < items.GetCount(); ++i) {
        const auto *item = items.GetItemPtr(i);
        if (item->Name.endsWith(QStringLiteral(".cll")) && qint64(item->localHeaderOffset()) > at) {
            at = qint64(item->localHeaderOffset());
            last = item->Name;
        }
    }
    archive.CloseArchive();
    QFile f(file);
    EXPECT_TRUE(f.resize(at + 40));
    return QFileInfo(last).completeBaseName();
}

// A file that opens only through the recovery scan: the clerk is told, with
// the worksheet that did not come back; a save asks before replacing it and
// offers 另存为; writers that would write it leave it alone meanwhile.
TEST(FullDisk, ADamagedProjectFileIsReportedAndNotReplacedUnasked) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("损坏"), 0x1);
    ASSERT_NE(project, nullptr);
    const double first = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
    const double second = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("乙"));
    const QString file = bench.home.file(QStringLiteral("损坏.kpj"));
    bench.SaveAs(project, file);
    const QString firstBase = RecordField(project, first, QStringLiteral("FileName")).toString();
    {
        ScriptedAnswerer answers;
        answers.always(Modal::Kind::MessageDialog).reply(mrNo);
        bench.main->FileCloseAction->trigger();
    }
    const QString lost = CutInsideLastWorkbook(file) == firstBase ? QStringLiteral("甲") : QStringLiteral("乙");
    const QByteArray damaged = TestHome::readBytes(file);

    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("工程文件“%1”不完整或已损坏，只恢复了其中能读出的内容。\n下列1个工作表没有恢复：\n"
                                                   "“%2”（土建 > 地基与基础 > %3）"
                                                   "\n\n原来的文件不会被自动替换，保存时可以另存为其他文件。")
                                        .arg(file, lost, QStringLiteral("01010101_土方开挖工程检验批质量验收记录")))
            .caption(QStringLiteral("警告"))
            .reply(mrOk);
        bench.main->FileOpenActionAccept(file);
    }
    ASSERT_EQ(bench.navigator()->PageCount(), 1);
    project = bench.active();
    EXPECT_TRUE(project->IsDamagedFileOpen());
    EXPECT_EQ(project->LostWorksheets().size(), 1);

    // The properties go to the working copy alone, and wait for a save.
    project->WriteProperties(false);
    EXPECT_EQ(TestHome::readBytes(file), damaged);
    EXPECT_TRUE(project->modified);

    const QString question = QStringLiteral("工程文件“%1”打开时已经损坏，有些内容没有恢复。保存会用现在的内容替换这个文件。\n\n"
                                            "是否另存为其他文件？选“否”将替换原来的文件。")
                                 .arg(file);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).reply(mrCancel);
        bench.main->FileSaveAction->trigger();
    }
    EXPECT_EQ(TestHome::readBytes(file), damaged);
    EXPECT_TRUE(project->modified);

    const QString other = bench.home.file(QStringLiteral("恢复.kpj"));
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).reply(mrYes);
        answers.expectSaveFile().replyFile(other);
        bench.main->FileSaveAction->trigger();
    }
    EXPECT_EQ(TestHome::readBytes(file), damaged);
    EXPECT_EQ(project->GetFileName(), other);
    EXPECT_FALSE(project->modified);
    EXPECT_FALSE(project->IsDamagedFileOpen());
    EXPECT_TRUE(ArchiveEntries(other).contains(
        RecordField(project, lost == QStringLiteral("甲") ? second : first, QStringLiteral("FileName")).toString() +
        QStringLiteral(".cll")));
}

// The program's archive questions while it lives; afterwards the disk has
// room again.
struct ArchiveQuestions {
    ArchiveQuestions() { TKARPrompter::SetDefault(&ArchivePrompter::Instance()); }
    ~ArchiveQuestions() {
        TKARPrompter::SetDefault(nullptr);
        ReplaceFile::SetSpaceForTests(-1);
    }
    ArchiveQuestions(const ArchiveQuestions &) = delete;
    ArchiveQuestions &operator=(const ArchiveQuestions &) = delete;
};

// The archive's question while a save writes onto a full disk names the
// project and says why, in Chinese; 中止 keeps the project file and the
// project's changes.
TEST(FullDisk, TheCommitQuestionNamesTheProjectAndWhy) {
    SavedProject p;
    auto &[bench, project, ws, disk, file, saved] = p;
    const ArchiveQuestions questions;
    p.Type(QStringLiteral("12"));
    // The save writes the project file alone: room for it up to the middle
    // of its last entry, the workbook; the unchanged entries before it are
    // taken over, and its one commit stops while the typed workbook is
    // written anew.
    qint64 room = 0;
    {
        TKArchiver reader;
        reader.FileName = file;
        reader.OpenArchive(KAR::fmOpenRead);
        const TKARDirArray &items = reader.DirManager()->Items;
        for (int i = 0; i < items.GetCount(); ++i) {
            const TDirItem &item = *items.GetItemPtr(i);
            room = qMax(room, qint64(item.localHeaderOffset() + 30 + item.CentralDir.NameLength + item.compressedSize() / 2));
        }
        reader.CloseArchive();
    }
    ReplaceFile::SetSpaceForTests(room, QFileInfo(file).absolutePath());
    {
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::Custom)
            .named(ArchivePrompter::CommitQuestion)
            .text(QStringLiteral("不能写入工程“%1”：\n磁盘空间不足，不能写入“%2”。\n\n中止后文件保持上次保存的内容。")
                      .arg(file, file))
            .reply(IDABORT);
        answers.expectMessageDialog(QStringLiteral("保存工程失败。\n磁盘空间不足，不能写入“%1”。").arg(file)).reply(mrOk);
        bench.main->FileSaveAction->trigger();
        // The archive's own words are in Chinese there too.
        const QString detail = answers.questions().value(0).detail;
        EXPECT_TRUE(detail.contains(QStringLiteral("（错误代码 ")) && !detail.contains(QStringLiteral("Native")))
            << detail.toStdString();
    }
    EXPECT_EQ(TestHome::readBytes(file), saved);
    EXPECT_TRUE(project->modified);
}

// An automatic save onto a full disk asks nothing and throws nothing out
// of the timer: the status bar says at every failing tick that the
// automatic save failed and why, a message says it once per run of failing
// ticks, and the project stays modified. A tick that saves ends the run.
TEST(FullDisk, AFailedAutoSaveIsToldOncePerRunOfFailingTicks) {
    SavedProject p;
    const ArchiveQuestions questions;
    const auto tick = [&](bool full, bool told) {
        p.Type(QStringLiteral("12"));
        ReplaceFile::SetSpaceForTests(full ? 0 : -1);
        ScriptedAnswerer answers;
        if (told)
            answers.expect(Modal::Kind::MessageDialog)
                .caption(QStringLiteral("自动保存失败"))
                .textContains(QStringLiteral("自动保存失败，没有保存的改动还在。\n保存工作表“一层”发生错误。\n（"))
                .reply(mrOk);
        EXPECT_NO_THROW(p.bench.main->centerController->OnAutoSaveTimer());
        const QString status = p.bench.main->statusPanel0->text();
        if (full) {
            EXPECT_EQ(status, QStringLiteral("自动保存失败：磁盘空间不足。"));
            const ScriptedAnswerer::Recorded told = answers.questions().value(0);
            if (!answers.questions().isEmpty()) {
                EXPECT_TRUE(told.text.contains(QStringLiteral("工程“%1”没有保存。").arg(p.file))) << told.text.toStdString();
                EXPECT_TRUE(told.text.contains(QStringLiteral("）\n磁盘空间不足。"))) << told.text.toStdString();
                EXPECT_FALSE(told.text.contains(p.project->GetWorkFolder())) << told.text.toStdString();
            }
        } else {
            EXPECT_EQ(status, QStringLiteral("自动保存完成。"));
        }
        EXPECT_TRUE(p.project->modified);
        EXPECT_EQ(TestHome::readBytes(p.file), p.saved);
    };
    tick(true, true);
    tick(true, false);
    tick(false, false);
    tick(true, true);
}

// A long status text (a failure with its file) shows whole on a window of
// the usual width: the progress box moves right of it instead of cutting it.
TEST(FullDisk, TheStatusBarShowsALongFailureWhole) {
    Workbench bench;
    bench.main->resize(1024, 700);
    const QString text = QStringLiteral("自动保存失败：磁盘空间不足，不能写入“/home/资料员/工程/滨江花园二期.kpj”。");
    bench.main->ShowStatusProgress(0, text);
    QCoreApplication::sendPostedEvents();
    bench.main->StatusBar1->layout()->activate();
    const QLabel *panel = bench.main->statusPanel0;
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(text));
    EXPECT_GT(bench.main->progressBar->x(), panel->geometry().right());
}

// A new project whose table cannot be copied is not made: the clerk reads
// why, no page is added and no working folder stays behind.
TEST(FullDisk, ANewProjectWhoseTableCannotBeCopiedIsNotMade) {
    Workbench bench;
    const QString workFolders = ProjectFile::WorkFoldersFolder();
    const QStringList before = QDir(workFolders).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ReplaceFile::SetSpaceForTests(0, workFolders);
    ProjectFile *made = bench.NewProject(QStringLiteral("满盘"), 0x1, [](ScriptedAnswerer &answers) {
        answers.expect(Modal::Kind::MessageDialog)
            .caption(QStringLiteral("错误"))
            .textContains(QStringLiteral("不能建立新工程。\n磁盘空间不足"))
            .reply(mrOk);
    });
    ReplaceFile::SetSpaceForTests(-1);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(bench.navigator()->PageCount(), 0);
    EXPECT_EQ(QDir(workFolders).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
}

} // namespace
