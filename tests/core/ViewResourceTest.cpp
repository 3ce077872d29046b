// "查看资源库" and printing library templates: the template's file before
// the workbook stored in its record, the library passwords without a
// project, no temporary file left, and the screen colours after printing.

#include "CoreTestSupport.h"

#include "DocumentPassword.h"
#include "PdfInfo.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TTable.h"
#include "TestHome.h"
#include "TformViewResource.h"
#include "Utility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace coretest;

namespace {

// Before each test, SetUp rebuilds the library tables and template files under the TestHome
// folder. A test that removes a template file or overwrites a stored workbook therefore leaves
// nothing behind for the next test.
class ViewResourceTest : public ::testing::Test {
protected:
    void SetUp() override { BuildFixtureLibrary(home.path()); }

    // A workbook whose A1 holds text, as bytes.
    QByteArray Workbook(const QString &text, const QString &password) {
        // The workbook only supplies bytes. It is written to the scratch folder rather than the
        // library, and each call overwrites the same path.
        const QString path = scratch.filePath(QStringLiteral("w.cll"));
        TCell cell;
        cell.SetCellString(1, 1, 0, text);
        cell.SetFilePassword(password);
        // A positive SaveFile result counts as success. If the save fails, the test is marked
        // failed, but the file is still read below.
        EXPECT_GT(cell.SaveFile(path, 0), 0);
        QFile file(path);
        // If the file cannot be opened, an empty array is returned, and StoreContent would then
        // store empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Stores bytes as the template's workbook in its library record.
    void StoreContent(double pt, const QByteArray &bytes) {
        TTable library;
        library.SetDatabaseName(AppFolder() + LibFolderName);
        library.SetTableName(SysTemplateTable);
        library.SetIndexFieldNames(QStringLiteral("Pt"));
        library.Open();
        // An ASSERT inside a void helper returns only from the helper. A key with no record fails
        // the test and leaves the record untouched.
        ASSERT_TRUE(library.FindKey({pt}));
        library.Edit();
        // DefineLibraryTable defines the lower-case "content" field as ftBlob, which is why it is
        // handled as a TBlobField here.
        dynamic_cast<TBlobField *>(library.FieldByName(QStringLiteral("content")))->SetAsBytes(bytes);
        library.Post();
    }

    // Rebuilds the path that BuildFixtureLibrary wrote for a template from the node's fileName
    // plus ".cll", so TjTemplateA gives .../T1001.cll. A key that is not in LibraryNodes gives an
    // empty string.
    static QString TemplateFile(double pt) {
        for (const LibNode &node : LibraryNodes())
            if (node.pt == pt)
                return AppFolder() + LibFolderName + u'/' + node.fileName + QStringLiteral(".cll");
        return QString();
    }

    // Lets tests check that loading or printing from a stored workbook leaves no .cll copy in
    // GetTempFolder().
    static QStringList TemporaryWorkbooks() {
        return QDir(GetTempFolder()).entryList({QStringLiteral("*.cll")}, QDir::Files);
    }

    TestHome home;
    QTemporaryDir scratch;
};

// BuildFixtureLibrary writes each template's title into A1 of its file, so this value can be
// compared with both the window caption and the shown cell.
QString TitleOf(double pt) {
    for (const LibNode &node : LibraryNodes())
        if (node.pt == pt)
            return node.title;
    return QString();
}

TEST_F(ViewResourceTest, ShowsTheTemplateFileWithoutAProjectOpen) {
    // The record gets different text from the file. If A1 then shows the title, the view must have
    // read the file and not the stored workbook.
    StoreContent(TjTemplateA, Workbook(QStringLiteral("旧的内容"), GetDocumentPassword()));
    TformViewResource view;
    view.SetTemplatePt(TjTemplateA);
    view.LoadTemplate();
    EXPECT_EQ(view.windowTitle(), TitleOf(TjTemplateA));
    EXPECT_EQ(view.docCell->GetCellString(1, 1, 0), TitleOf(TjTemplateA)); // the file, not the stored workbook
    EXPECT_EQ(view.docCell->WorkbookReadonly(), 1);
    EXPECT_EQ(view.docCell->RdonlyCellColor(), 0xEEEEEE);
    EXPECT_DOUBLE_EQ(view.docCell->GetScreenScale(0), 0.86875);
    EXPECT_EQ(view.docCell->GetFileName(), QString());
}

TEST_F(ViewResourceTest, TheStoredWorkbookStandsInForAMissingFileAndLeavesNoTemporaryFile) {
    // With TjTemplateB's file gone, the view can only use the workbook stored in the record. The
    // next test's SetUp writes the file again.
    ASSERT_TRUE(QFile::remove(TemplateFile(TjTemplateB)));
    StoreContent(TjTemplateB, Workbook(QStringLiteral("存档的内容"), QString()));
    TformViewResource view;
    view.SetTemplatePt(TjTemplateB);
    view.LoadTemplate();
    EXPECT_EQ(view.docCell->GetCellString(1, 1, 0), QStringLiteral("存档的内容"));
    EXPECT_TRUE(TemporaryWorkbooks().isEmpty());

    // A key without record: no caption, nothing shown.
    TformViewResource none;
    // 424242 is not a key in LibraryNodes, so no library record exists for it.
    none.SetTemplatePt(424242);
    none.LoadTemplate();
    EXPECT_EQ(none.windowTitle(), QString());
    EXPECT_EQ(none.docCell->GetCellString(1, 1, 0), QString());
}

TEST_F(ViewResourceTest, PrintAndPreviewShowReadOnlyCellsWhiteAndGreyAgainAfterwards) {
    QTemporaryDir printed;
    // The old value is kept so it can be restored at the end. isNull tells an unset variable apart
    // from one set to an empty value.
    const QByteArray oldTarget = qgetenv("PALVEN_PRINT_TO");
    // Print jobs are written as files into this folder, so the test can count them and read their
    // PDF title.
    qputenv("PALVEN_PRINT_TO", printed.path().toUtf8());
    TformViewResource view;
    view.SetTemplatePt(TjTemplateA);
    view.LoadTemplate();
    view.BitBtn2Click();
    const QStringList jobs = QDir(printed.path()).entryList(QDir::Files);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(ReadPdfInfo(QDir(printed.path()).filePath(jobs.first())).title, QStringLiteral("土方开挖检验批"));
    // After printing, the read-only cell colour must be back to the on-screen value checked in the
    // first test.
    EXPECT_EQ(view.docCell->RdonlyCellColor(), 0xEEEEEE);
    {
        // The answerer handles the preview dialog: the callback checks the colour while the
        // preview is open and returns 0 to close it. The braces end the scripted answers before
        // the colour is checked again.
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("CellPreviewDialog")).withForm([&](QDialog *) {
            EXPECT_EQ(view.docCell->RdonlyCellColor(), 0xFFFFFF);
            return 0;
        });
        view.BitBtn3Click();
    }
    EXPECT_EQ(view.docCell->RdonlyCellColor(), 0xEEEEEE);
    // Restores PALVEN_PRINT_TO to its earlier state. This is skipped if an ASSERT above ends the
    // test early.
    if (oldTarget.isNull())
        qunsetenv("PALVEN_PRINT_TO");
    else
        qputenv("PALVEN_PRINT_TO", oldTarget);
}

// Printing without a window reads the file first too: a damaged stored
// workbook no longer keeps a good template from printing.
TEST_F(ViewResourceTest, PrintingALibraryTemplateReadsItsFileFirst) {
    QTemporaryDir printed;
    const QByteArray oldTarget = qgetenv("PALVEN_PRINT_TO");
    qputenv("PALVEN_PRINT_TO", printed.path().toUtf8());
    // TjTemplateA's record now holds bytes that are not a workbook. Exactly one job is still
    // expected, so the printed workbook must come from the template file.
    StoreContent(TjTemplateA, QByteArray("damaged"));
    PrintLibraryTemplate(TjTemplateA, false);
    EXPECT_EQ(QDir(printed.path()).entryList(QDir::Files).size(), 1);
    // TjTemplateB has no file, so its stored workbook, saved with the built-in password, has to
    // produce the second job without leaving a temporary .cll.
    ASSERT_TRUE(QFile::remove(TemplateFile(TjTemplateB)));
    StoreContent(TjTemplateB, Workbook(QStringLiteral("存档的内容"), GetDocumentPassword()));
    PrintLibraryTemplate(TjTemplateB, false);
    EXPECT_EQ(QDir(printed.path()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(TemporaryWorkbooks().isEmpty());
    if (oldTarget.isNull())
        qunsetenv("PALVEN_PRINT_TO");
    else
        qputenv("PALVEN_PRINT_TO", oldTarget);
}

} // namespace
