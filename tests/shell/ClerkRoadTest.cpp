// A clerk's first hour, end to end through the main window: a new project
// with two specialities and a Chinese name, a worksheet from an inspection
// lot template filled in by keys and saved with the worksheet's own save,
// then the program killed. The next start offers the project back, the
// restored project holds the saved values, and the worksheet prints as a
// one-page form from the top of the page and exports to Excel.
//
// The part before the crash runs in a child process of this test program
// that ends itself with SIGKILL, so nothing of a normal close runs.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "IDocumentWindow.h"
#include "KeyTyping.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "RecoveryEntries.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TValueListEditor.h"
#include "TformContent.h"
#include "TformExportExcel.h"
#include "TformMain.h"
#include "TformProjectProperty.h"
#include "TformProjectSubItems.h"
#include "TformRecoveryProject.h"
#include "TframeProjProp.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <unistd.h>

using namespace shelltest;

namespace {

const QString ProjectName = QStringLiteral("岚衡花园一号楼");
const QString WorksheetTitle = QStringLiteral("一层土方开挖");
const QStringList Values{QStringLiteral("12.5"), QStringLiteral("合格")};
// What the cells hold afterwards: what was typed (the cells are not
// judged, so no sign is added).
const QStringList Stored{QStringLiteral("12.5"), QStringLiteral("合格")};
// The environment a child shares with its parent: the program's home, key
// store, temporary folder and data folder.
const char *const Shared[] = {"PALVEN_HOME", "PALVEN_REGISTRY", "TMPDIR", "XDG_DATA_HOME"};

QString ProjectFileIn(const ShellHome &home) { return home.file(QStringLiteral("一号楼.kpj")); }

IDocumentWindow *WindowOf(TformMain *main, ProjectFile *project, double pt) {
    IEditWindow *window = main->centerController->FindDocumentWindow(project->GetFileName(), pt);
    return window ? window->AsDocument() : nullptr;
}

// The first cells of a worksheet that limited editing lets the user type
// into and that the template leaves empty, in row order.
QList<QPoint> EmptyEditableCells(TCell *cell, int count) {
    QList<QPoint> cells;
    for (int r = 1; r < cell->GetRows(0) && cells.size() < count; ++r)
        for (int c = 1; c < cell->GetCols(0) && cells.size() < count; ++c) {
            int c1, r1, c2, r2;
            cell->GetMergeRange(c, r, c1, r1, c2, r2);
            if (c1 != c || r1 != r || !cell->GetCellString(c, r, 0).isEmpty() || IsCellReadOnly(cell, 0, c, r) ||
                !cell->GetCellNote(c, r, 0).isEmpty())
                continue;
            cells.append(QPoint(c, r));
        }
    return cells;
}

// "新建工程(&N)...": 土建 and 电气 ticked, the name typed into "工程名称",
// one click on 确定 (which offers the typed name to a list: not kept).
ProjectFile *NewProjectByHand(Workbench &bench) {
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("formProjectSubItems")).withForm<TformProjectSubItems>([](TformProjectSubItems *form) {
        form->SetCheckStatus(0x1 | 0x2);
        ScriptedAnswerer::click(form, QStringLiteral("btnNextStep"));
        return form->result();
    });
    answers.expectForm(QStringLiteral("formProjectProperty")).withForm<TformProjectProperty>([](TformProjectProperty *form) {
        form->show();
        QApplication::setActiveWindow(form);
        TValueListEditor *grid = form->frmProjProp->vlstedtProjectProp;
        const int row = grid->FindRow(QStringLiteral("工程名称"));
        grid->setFocus();
        grid->setCurrentCell(row, 1); // opens the row's editor, as a click does
        QWidget *editor = QApplication::focusWidget();
        if (!editor || !grid->isAncestorOf(editor))
            editor = grid->findChild<QLineEdit *>();
        EXPECT_NE(editor, nullptr);
        if (editor)
            TypeText(editor, ProjectName);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        return form->result();
    });
    answers.expectMessageDialog(QStringLiteral("是否将\"%1\"加入列表？").arg(ProjectName)).reply(mrNo);
    const int before = bench.navigator()->PageCount();
    bench.main->FileNewAction->trigger();
    return bench.navigator()->PageCount() == before + 1 ? bench.active() : nullptr;
}

// The shared environment handed to the child.
QProcessEnvironment ChildEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : Shared)
        env.insert(QStringLiteral("PALVEN_ROAD_") + QLatin1String(name), qEnvironmentVariable(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Words of a PDF page as pdftotext -bbox reports them: text and box in
// points, and the page's size.
struct PdfWord {
    QString text;
    QRectF box;
};
struct PdfPage {
    QSizeF size;
    QList<PdfWord> words;
};

QList<PdfPage> ReadPdf(const QString &pdf) {
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(30000))
        return {};
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    QList<PdfPage> pages;
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\" yMax=\"(-?[\\d.]+)\">([^<]*)</word>"));
    for (const QString &part : html.split(QStringLiteral("</page>"))) {
        const QRegularExpressionMatch p = page.match(part);
        if (!p.hasMatch())
            continue;
        PdfPage out;
        out.size = QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble());
        for (auto it = word.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch w = it.next();
            out.words.append({w.captured(5), QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                                    QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
        }
        pages.append(out);
    }
    return pages;
}

} // namespace

// The child's part: everything up to the crash. Only run by the test below.
TEST(ClerkRoad, DISABLED_UntilTheCrash) {
    if (qEnvironmentVariableIsEmpty("PALVEN_ROAD_PALVEN_HOME"))
        GTEST_SKIP() << "runs only as the child of ClerkRoad.FirstHour";
    Workbench bench([](ShellHome &) {
        for (const char *name : Shared)
            qputenv(name, qgetenv((QByteArray("PALVEN_ROAD_") + name).constData()));
    });
    ProjectFile *project = NewProjectByHand(bench);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), ProjectName);
    EXPECT_EQ(project->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("3"));

    const double worksheet = bench.AddWorksheet(ExcavationTemplate, WorksheetTitle);
    ASSERT_GT(worksheet, 0);
    const QString home = qEnvironmentVariable("PALVEN_HOME");
    const QString file = QDir(home).filePath(QStringLiteral("一号楼.kpj"));
    bench.SaveAs(project, file);

    IDocumentWindow *window = WindowOf(bench.main.get(), project, worksheet);
    ASSERT_NE(window, nullptr);
    TCell *cell = window->GetDocCell();
    const QList<QPoint> cells = EmptyEditableCells(cell, int(Values.size()));
    ASSERT_EQ(cells.size(), Values.size());
    QFile where(QDir(home).filePath(QStringLiteral("road-cells.txt")));
    ASSERT_TRUE(where.open(QIODevice::WriteOnly));
    for (int i = 0; i < cells.size(); ++i) {
        TypeIntoCell(cell, cells[i].x(), cells[i].y(), Values[i]);
        EXPECT_EQ(cell->GetCellString(cells[i].x(), cells[i].y(), 0), Stored[i]);
        where.write(QStringLiteral("%1 %2\n").arg(cells[i].x()).arg(cells[i].y()).toUtf8());
    }
    where.close();
    EXPECT_TRUE(window->IsDocModified());
    // The worksheet's own save (Ctrl+S): the project file is not written.
    bench.main->ToolButtonSaveDoc->trigger();
    EXPECT_FALSE(window->IsDocModified());
    EXPECT_TRUE(project->modified);

    QFile(QDir(home).filePath(QStringLiteral("road-ready"))).open(QIODevice::WriteOnly);
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
}

TEST(ClerkRoad, FirstHour) {
    QString file;
    QList<QPoint> cells;
    // The first run, killed; the program then starts again on the same home.
    Workbench bench([&](ShellHome &home) {
        home.setSetting(QStringLiteral("View"), QStringLiteral("启动时显示提示"), QStringLiteral("0"));
        file = ProjectFileIn(home);
        QProcess child;
        child.setProcessEnvironment(ChildEnvironment());
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=ClerkRoad.DISABLED_UntilTheCrash")});
        ASSERT_TRUE(child.waitForFinished(180000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        ASSERT_TRUE(QFileInfo::exists(home.file(QStringLiteral("road-ready")))) << "the child did not reach the crash";
        QFile where(home.file(QStringLiteral("road-cells.txt")));
        ASSERT_TRUE(where.open(QIODevice::ReadOnly));
        for (const QByteArray &line : where.readAll().split('\n'))
            if (const QList<QByteArray> xy = line.split(' '); xy.size() == 2)
                cells.append(QPoint(xy[0].toInt(), xy[1].toInt()));
    });
    ASSERT_EQ(cells.size(), Values.size());
    ASSERT_TRUE(QFileInfo::exists(file));

    // The entry the dead run left names its working folder, which still
    // holds the saved worksheet.
    const QList<RecoveryEntry> left = RecoveryEntries::ReadLeftBehind();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().projectName, ProjectName);
    ASSERT_FALSE(left.first().workFolder.isEmpty());
    EXPECT_TRUE(QFileInfo(left.first().workFolder).isDir());
    EXPECT_EQ(RecoveryEntries::WorkFolderToPack(left.first()), left.first().workFolder);

    TformRecoveryProject *recovery = bench.main->RecoveryWindow();
    ASSERT_TRUE(recovery->isVisible());
    ASSERT_EQ(recovery->EntryCount(), 1);
    recovery->strgridProjects->selectRow(0);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("确定需要恢复工程\"") + ProjectName + QStringLiteral("\"?\n现有的工程文件\"") +
                                    file + QStringLiteral("\"将被覆盖。"))
            .reply(mrYes);
        QTest::mouseClick(recovery->OKBtn, Qt::LeftButton);
    }
    EXPECT_FALSE(recovery->isVisible());
    EXPECT_FALSE(QFileInfo::exists(left.first().workFolder));
    EXPECT_TRUE(RecoveryEntries::ReadLeftBehind().isEmpty());

    // Reopened: the restored project shows the values saved before the crash.
    ProjectFile *project = bench.active();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetFileName(), file);
    EXPECT_EQ(project->GetProperty(QStringLiteral("工程名称")), ProjectName);
    QTreeWidgetItem *templ = NodeOf(bench.tree(), ExcavationTemplate);
    ASSERT_NE(templ, nullptr);
    const QList<double> worksheets = ChildKeys(templ);
    ASSERT_EQ(worksheets.size(), 1);
    QTreeWidgetItem *node = NodeOf(bench.tree(), worksheets.first());
    EXPECT_EQ(node->text(0), WorksheetTitle);
    bench.tree()->expandAll();
    QCoreApplication::processEvents();
    const QPoint at = bench.tree()->visualItemRect(node).center();
    QTest::mouseClick(bench.tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(bench.tree()->viewport(), Qt::LeftButton, {}, at);
    IDocumentWindow *window = WindowOf(bench.main.get(), project, worksheets.first());
    ASSERT_NE(window, nullptr);
    TCell *cell = window->GetDocCell();
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cell->GetCellString(cells[i].x(), cells[i].y(), 0), Stored[i]);

    // Printed: one page, the form laid from the top of the page.
    QTemporaryDir printed;
    {
        ScopedEnv printTo("PALVEN_PRINT_TO", printed.path().toUtf8());
        bench.main->ToolButtonPrintDoc->trigger();
    }
    const QStringList pdfs = QDir(printed.path()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    if (const QString keep = qEnvironmentVariable("PALVEN_ROAD_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(QDir(printed.path()).filePath(pdfs.first()), keep); // to look at it
    const QList<PdfPage> pages = ReadPdf(QDir(printed.path()).filePath(pdfs.first()));
    ASSERT_EQ(pages.size(), 1);
    double top = pages.first().size.height();
    for (const PdfWord &word : pages.first().words)
        top = qMin(top, word.box.top());
    EXPECT_LT(top, pages.first().size.height() / 5);
    bool titleFound = false;
    for (const PdfWord &word : pages.first().words)
        if (word.text.contains(QStringLiteral("检验批质量验收记录"))) {
            titleFound = true;
            EXPECT_LT(word.box.top(), pages.first().size.height() / 5);
        }
    EXPECT_TRUE(titleFound);

    // Exported: an Office Open XML workbook under the name the dialog shows.
    QTemporaryDir exported;
    const QString target = QDir(exported.path()).filePath(QStringLiteral("一层土方开挖.xls"));
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformExportExcel")).withForm<TformExportExcel>([&](TformExportExcel *form) {
            form->lbledtTargetFile->setText(target);
            ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
            EXPECT_EQ(form->lbledtTargetFile->text(), target + u'x');
            return form->result();
        });
        bench.main->toolbtnExportExcel->trigger();
    }
    QFile xlsx(target + u'x');
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    const QByteArray bytes = xlsx.readAll();
    EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
    EXPECT_TRUE(bytes.contains("xl/worksheets/sheet1.xml"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(bench.main->statusPanel0->text(),
              QStringLiteral("已导出Excel文件“%1”。").arg(QDir::toNativeSeparators(target + u'x')));
}
