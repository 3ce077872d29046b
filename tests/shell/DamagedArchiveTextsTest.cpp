// What a clerk is told of a damaged archive (a project cut short or with a
// byte changed inside a worksheet, a worksheet archive likewise) is Chinese
// to the last line of the details: the archive's own English sentences
// stay inside the archive library.

#include "ShellTestSupport.h"

#include "ExchangeArchive.h"
#include "KArchiver.h"
#include "MessageBoxFlags.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TDirItem.h"
#include "TKARDirManager.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QRegularExpression>

using namespace shelltest;

namespace {

// Two English words in a row: a sentence of the archive's own.
const QRegularExpression EnglishWords(QStringLiteral("[A-Za-z]{2,} +[A-Za-z]{2,}"));

// The archive's bytes with one byte changed in the middle of entry's data.
QByteArray WithDataByteChanged(const QString &archive, const QString &entry) {
    QByteArray bytes = Bytes(archive);
    TKArchiver a;
    a.FileName = archive;
    a.OpenArchive(KAR::fmOpenRead);
    TKARArchiveItem item;
    if (!a.FindFirst(entry, item, KAR::AllFilesAttr, QString()))
        return {};
    const TDirItem *dir = a.DirManager()->Items.GetItemPtr(item.Handle.Index);
    const quint64 at = dir->localHeaderOffset() + 30 + quint64(entry.toUtf8().size()) + dir->compressedSize() / 2;
    a.CloseArchive();
    if (at >= quint64(bytes.size()))
        return {};
    bytes[qsizetype(at)] = char(bytes[qsizetype(at)] ^ 0x55);
    return bytes;
}

} // namespace

TEST(DamagedArchiveTexts, TheMessagesAndTheirDetailsAreChinese) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("损坏"), 0x1);
    ASSERT_NE(project, nullptr);
    const double sheet = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("基槽"));
    ASSERT_NE(sheet, 0);
    const QString kpj = bench.home.file(QStringLiteral("完好.kpj"));
    bench.SaveAs(project, kpj);
    const QString entry = RecordField(project, sheet, QStringLiteral("FileName")).toString() + QStringLiteral(".cll");
    const QString kwt = bench.home.file(QStringLiteral("完好.kwt"));
    ExchangeArchive::Write(kwt, QStringLiteral("4711.cll"), Bytes(project->GetWorkFolder() + u'/' + entry),
                           {ExcavationTemplate, ExcavationTemplate, QStringLiteral("基槽")});
    const QByteArray project_ = Bytes(kpj), worksheet = Bytes(kwt);
    ASSERT_GT(project_.size(), 1000);
    ASSERT_GT(worksheet.size(), 1000);

    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        // Worksheet archives, imported over the worksheet.
        {"截短.kwt", worksheet.left(worksheet.size() * 2 / 3)},
        {"只剩开头.kwt", worksheet.left(40)},
        {"数据有错.kwt", WithDataByteChanged(kwt, QStringLiteral("4711.cll"))},
        // Projects, opened.
        {"截短.kpj", project_.left(project_.size() * 2 / 3)},
        {"只剩开头.kpj", project_.left(40)},
        {"数据有错.kpj", WithDataByteChanged(kpj, entry)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString file = bench.home.file(QString::fromUtf8(c.name));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(c.bytes) == c.bytes.size());
        }
        ScriptedAnswerer answers;
        answers.expectOpenFile().replyFile(file);
        answers.always(Modal::Kind::MessageDialog).reply(mrOk);
        answers.always(Modal::Kind::SystemMessageBox).reply(IDABORT);
        if (file.endsWith(QStringLiteral(".kwt"))) {
            ASSERT_TRUE(bench.Select(sheet));
            bench.navigator()->mnuImportCellClick();
        } else {
            bench.main->FileOpenAction->trigger();
        }
        ASSERT_GE(answers.questions().size(), 2) << "nothing was said of the damage";
        for (const ScriptedAnswerer::Recorded &q : answers.questions()) {
            EXPECT_FALSE(q.text.contains(EnglishWords)) << q.text.toStdString();
            EXPECT_FALSE(q.detail.contains(EnglishWords)) << q.detail.toStdString();
        }
        // A project that opened as far as it could is closed again.
        if (bench.active() != project)
            bench.CloseWithoutSaving();
        ASSERT_EQ(bench.active(), project);
    }
}
