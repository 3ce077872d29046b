// A worksheet's sketches go where the worksheet goes: moved among its
// siblings, cloned, exported and imported as ".kwt", imported from another
// project, recycled and restored, and they go with it when it is deleted
// for good.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "Drawing.h"
#include "ExchangeArchive.h"
#include "IDocumentWindow.h"
#include "KArchiver.h"
#include "KeyText.h"
#include "MessageDialogTypes.h"
#include "OGLLine.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SketchFiles.h"
#include "SketchNames.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TTable.h"
#include "TFormDraw.h"
#include "TOpenGLPanel.h"
#include "TformContent.h"
#include "TformImportFromProject.h"
#include "TformMain.h"
#include "TestHome.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// The heights of the lines of a drawing file (each sketch below draws one
// line from x 10 to x 110 at a height of its own).
QList<int> LineHeights(const QString &file) {
    Drawing drawing;
    QList<int> heights;
    if (!drawing.LoadFromFile(file))
        return heights;
    for (int i = 0; i < drawing.shapeCount(); ++i)
        if (drawing.shape(i)->kind() == OGLShape::LineKind)
            heights << static_cast<OGLLine *>(drawing.shape(i))->base1.y();
    std::sort(heights.begin(), heights.end());
    return heights;
}

void DrawLine(TFormDraw *form, int y) {
    TOpenGLPanel *surface = form->surface();
    surface->SetDrawTool(TOpenGLPanel::ToolLine);
    const QPoint a(10, y), b(110, y);
    QTest::mousePress(surface, Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), surface->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, b);
}

class SketchRoadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = bench.NewProject(QStringLiteral("草图"), 0x1);
        ASSERT_NE(project, nullptr);
        a = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
        b = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("乙"));
        ASSERT_TRUE(a && b);
        // A project with its file: worksheets save without asking for one.
        file = bench.home.file(QStringLiteral("草图.kpj"));
        bench.SaveAs(project, file);
    }
    void TearDown() override { ShowRecycledDocs = false; }

    IDocumentWindow *WindowOf(double pt) {
        IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
        return window ? window->AsDocument() : nullptr;
    }
    // The window of worksheet pt, opened when it is not.
    IDocumentWindow *Open(double pt) {
        if (IDocumentWindow *open = WindowOf(pt))
            return open;
        IEditWindow *window = project->OpenDocument(pt, NodeOf(bench.tree(), pt), ntWorksheet);
        return window ? window->AsDocument() : nullptr;
    }
    // The sketch cell: the first writable cell of the template's first
    // sheet that is not merged with others.
    void FindSketchCell(TCell *cell) {
        for (int r = 1; Col == 0 && r < cell->GetRows(0); ++r)
            for (int c = 1; Col == 0 && c < cell->GetCols(0); ++c) {
                int c1, r1, c2, r2;
                cell->GetMergeRange(c, r, c1, r1, c2, r2);
                if (c1 == c2 && r1 == r2 && cell->GetCellInput(c, r, 0) != 5) {
                    Col = c;
                    Row = r;
                }
            }
    }
    int Col = 0, Row = 0;

    // 即时作图 on the sketch cell of worksheet pt: a line at height y is
    // added to what the editor shows (shapes before, checked), then 保存退出.
    void Sketch(double pt, int y, int shapesBefore) {
        IDocumentWindow *window = Open(pt);
        ASSERT_NE(window, nullptr);
        TCell *cell = window->GetDocCell();
        FindSketchCell(cell);
        cell->SetCurSheet(0);
        cell->MoveToCell(Col, Row);
        ASSERT_EQ(cell->GetCurrentCol(), Col);
        answers.expectForm(QStringLiteral("TFormDraw")).withForm<TFormDraw>([=](TFormDraw *form) {
            EXPECT_EQ(form->surface()->drawing().shapeCount(), shapesBefore);
            DrawLine(form, y);
            ScriptedAnswerer::click(form, QStringLiteral("btnSaveExit"));
            return form->result();
        });
        window->actCellDrawExecute(nullptr);
        ASSERT_EQ(answers.pending(), 0);
        EXPECT_GE(cell->GetCellImageIndex(Col, Row, 0), 0);
    }
    // The lines of the sketch cell's drawing of worksheet pt.
    QList<int> Drawn(double pt) {
        IDocumentWindow *window = Open(pt);
        return window ? LineHeights(window->CellDrawingFile(Col, Row, 0)) : QList<int>{};
    }
    // The cell parts of the sketch files of worksheet pt.
    QStringList SketchesOf(double pt) {
        const QString prefix = KeyText::FromDouble(pt) + u'!';
        QStringList parts;
        for (const QString &name : SketchNames::FilesIn(project->GetWorkFolder()))
            if (name.startsWith(prefix))
                parts << name.mid(prefix.size());
        return parts;
    }
    void CloseWindowOf(double pt, int answer = mrYes) {
        if (IDocumentWindow *window = WindowOf(pt)) {
            if (window->IsDocModified())
                answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(answer);
            ASSERT_TRUE(window->CloseWindow());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    double KeyOf(const QString &title) {
        for (double pt : ChildKeys(NodeOf(bench.tree(), ExcavationTemplate)))
            if (NodeOf(bench.tree(), pt)->text(0) == title)
                return pt;
        return 0;
    }

    Workbench bench;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    double a = 0, b = 0;
    QString file;
};

} // namespace

// 向下移动 exchanges the keys and the sketches with them, windows open or
// not: each worksheet's cell opens its own drawing, clearing 乙's cell
// leaves 甲's drawing, and it all holds after a save and a reopening.
TEST_F(SketchRoadsTest, MovedWorksheetsKeepTheirSketches) {
    Sketch(a, 10, 0);
    Sketch(b, 50, 0);
    for (const bool windowsOpen : {true, false}) {
        SCOPED_TRACE(windowsOpen ? "windows open" : "windows closed");
        if (!windowsOpen) {
            CloseWindowOf(a);
            CloseWindowOf(b);
        }
        const double first = ChildKeys(NodeOf(bench.tree(), ExcavationTemplate)).value(0);
        ASSERT_TRUE(bench.Select(first));
        bench.navigator()->mnuMoveDownClick();
        const double jia = KeyOf(QStringLiteral("甲")), yi = KeyOf(QStringLiteral("乙"));
        EXPECT_EQ(Drawn(jia), QList<int>{10});
        EXPECT_EQ(Drawn(yi), QList<int>{50});
    }

    // Back in the first order: 甲 is sketched again from its own drawing,
    // and clearing 乙's cell deletes 乙's drawing only.
    bench.navigator()->mnuMoveUpClick();
    Sketch(KeyOf(QStringLiteral("甲")), 30, 1);
    IDocumentWindow *yi = Open(KeyOf(QStringLiteral("乙")));
    yi->GetDocCell()->SetCurSheet(0);
    yi->GetDocCell()->MoveToCell(Col, Row);
    yi->ClearCellGraphics();
    EXPECT_TRUE(SketchesOf(KeyOf(QStringLiteral("乙"))).isEmpty());
    EXPECT_EQ(Drawn(KeyOf(QStringLiteral("甲"))), (QList<int>{10, 30}));

    CloseWindowOf(KeyOf(QStringLiteral("甲")));
    CloseWindowOf(KeyOf(QStringLiteral("乙")));
    ASSERT_EQ(project->Save(false), 1);
    bench.CloseWithoutSaving();
    ASSERT_TRUE(bench.navigator()->OpenProject(file));
    project = bench.active();
    EXPECT_EQ(Drawn(KeyOf(QStringLiteral("甲"))), (QList<int>{10, 30}));
}

// A sketch not saved when its worksheet moved is discarded under the
// worksheet's new key: the saved drawing comes back to it, and the
// worksheet that took the old key gets nothing.
TEST_F(SketchRoadsTest, AMovedWorksheetClosedWithoutSavingKeepsItsSavedSketch) {
    Sketch(a, 10, 0);
    CloseWindowOf(a);
    Sketch(a, 50, 1);
    ASSERT_TRUE(bench.Select(a));
    bench.navigator()->mnuMoveDownClick();
    const double jia = KeyOf(QStringLiteral("甲")), yi = KeyOf(QStringLiteral("乙"));
    ASSERT_NE(jia, a);
    CloseWindowOf(jia, mrNo);
    EXPECT_TRUE(SketchesOf(yi).isEmpty());
    EXPECT_EQ(Drawn(jia), QList<int>{10});
}

// A failed exchange of the keys leaves each sketch with its worksheet.
TEST_F(SketchRoadsTest, AFailedMoveLeavesTheSketches) {
    Sketch(a, 10, 0);
    CloseWindowOf(a);
    // A record the exchange cannot rename to: 乙's record is gone.
    project->table->SetFiltered(false);
    ASSERT_TRUE(project->table->FindKey({b}));
    project->table->Delete();
    ASSERT_TRUE(bench.Select(a));
    answers.expectMessageDialog(QStringLiteral("工作表的位置没有改变。")).reply(mrOk);
    bench.navigator()->mnuMoveDownClick();
    EXPECT_EQ(SketchesOf(a).size(), 1);
    EXPECT_TRUE(SketchesOf(b).isEmpty());
    EXPECT_EQ(Drawn(a), QList<int>{10});
}

// A move that fails puts the sketches back. When a disk gone bad keeps a
// file from going back too, the message says so, names both worksheets
// where the files changed hands, and says where the file is; it is there.
TEST_F(SketchRoadsTest, AMoveThatCannotPutASketchBackSaysWhereItIs) {
    struct Healed {
        ~Healed() { SketchFiles::FailRenamesForTests(-1); }
    } healed;
    const QString folder = project->GetWorkFolder();
    const QString ofA = folder + u'/' + SketchNames::FileName(a, QStringLiteral("0!B2"));
    const QString ofB = folder + u'/' + SketchNames::FileName(b, QStringLiteral("0!B2"));
    const QByteArray drawnA = "甲的草图", drawnB = "乙的草图";
    static const QRegularExpression stray(QStringLiteral("\n草图文件“(.+)”没能放回原处，现在是“(.+)”。$"));
    const QString exchanged = QStringLiteral("工作表的位置没有改变，但草图没能换回原处：工作表“甲”的草图现在在“乙”名下，"
                                             "“乙”的草图在“甲”名下。");
    enum Place { UnderA, UnderB, Named };
    const struct {
        int renames;   // before the disk goes bad; three exchange the two files
        bool keysStay; // another work's transaction holds the keys
        QString text;  // the message, up to a line that names a file
        Place a, b;    // where each sketch is then
    } cases[] = {
        {1, false, QStringLiteral("工作表的位置没有改变。"), Named, UnderB},
        {3, true, exchanged, UnderB, UnderA},
        {4, true, exchanged, UnderB, Named},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.renames);
        ASSERT_TRUE(TestHome::writeBytes(ofA, drawnA));
        ASSERT_TRUE(TestHome::writeBytes(ofB, drawnB));
        if (c.keysStay) {
            if (!project->table->Active())
                project->table->Open();
            project->table->StartTransaction();
        }
        answers.expect(Modal::Kind::MessageDialog).reply(mrOk);
        SketchFiles::FailRenamesForTests(c.renames);
        ASSERT_TRUE(bench.Select(a));
        bench.navigator()->mnuMoveDownClick();
        SketchFiles::FailRenamesForTests(-1);
        if (c.keysStay)
            project->table->Rollback();
        ASSERT_EQ(answers.pending(), 0);
        EXPECT_EQ(ChildKeys(NodeOf(bench.tree(), ExcavationTemplate)), (QList<double>{a, b}));

        const QString text = answers.questions().last().text;
        const QRegularExpressionMatch m = stray.match(text);
        const bool named = c.a == Named || c.b == Named;
        EXPECT_EQ(m.hasMatch(), named) << text.toStdString();
        EXPECT_EQ(named ? text.left(m.capturedStart()) : text, c.text) << text.toStdString();
        const auto where = [&](Place place) { return place == UnderA ? ofA : place == UnderB ? ofB : m.captured(2); };
        EXPECT_EQ(TestHome::readBytes(where(c.a)), drawnA);
        EXPECT_EQ(TestHome::readBytes(where(c.b)), drawnB);
        ASSERT_TRUE(QFile::remove(where(c.a)));
        ASSERT_TRUE(QFile::remove(where(c.b)));
        EXPECT_TRUE(SketchNames::FilesIn(folder).isEmpty());
    }
}

// A clone of the saved worksheet gets copies of the drawings: editing the
// clone's sketch leaves the source's.
TEST_F(SketchRoadsTest, AClonesSketchesAreItsOwnCopies) {
    Sketch(a, 10, 0);
    CloseWindowOf(a);
    ASSERT_TRUE(bench.Select(a));
    answers.expectInputQuery(QStringLiteral("输入标题")).replyText(QStringLiteral("甲二"));
    bench.navigator()->mnuCloneClick();
    const double clone = KeyOf(QStringLiteral("甲二"));
    ASSERT_NE(clone, 0);
    EXPECT_EQ(Drawn(clone), QList<int>{10});
    Sketch(clone, 50, 1);
    EXPECT_EQ(Drawn(clone), (QList<int>{10, 50}));
    EXPECT_EQ(Drawn(a), QList<int>{10});
}

// A ".kwt" carries the drawings: imported under the template the new
// worksheet has them, imported over another worksheet they replace its
// own; an archive without drawings still imports and leaves the replaced
// worksheet none of its old ones.
TEST_F(SketchRoadsTest, ExchangeArchivesCarryTheSketches) {
    Sketch(a, 10, 0);
    Sketch(b, 50, 0);
    const QString kwt = bench.home.file(QStringLiteral("甲.kwt"));
    ASSERT_TRUE(bench.Select(a));
    answers.expectSaveFile().replyFile(kwt);
    answers.expectMessageDialog(QStringLiteral("成功导出工作表。")).reply(mrOk);
    bench.navigator()->mnuExportCellClick();
    const QStringList entries = ArchiveEntries(kwt);
    ASSERT_EQ(SketchesOf(a).size(), 1);
    EXPECT_TRUE(entries.contains(QStringLiteral("sketch!") + SketchesOf(a).first())) << entries.join(u' ').toStdString();

    // Under the template: a new worksheet with the drawing.
    const QList<double> before = ChildKeys(NodeOf(bench.tree(), ExcavationTemplate));
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    answers.expectOpenFile().replyFile(kwt);
    answers.always(Modal::Kind::MessageDialog).text(QStringLiteral("导入工作表的父节点并不是当前节点，确定作为当前节点的子节点导入？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    double added = 0;
    for (double pt : ChildKeys(NodeOf(bench.tree(), ExcavationTemplate)))
        if (!before.contains(pt))
            added = pt;
    ASSERT_NE(added, 0);
    EXPECT_EQ(Drawn(added), QList<int>{10});

    // Over 乙: its drawing becomes 甲's.
    CloseWindowOf(b);
    ASSERT_TRUE(bench.Select(b));
    answers.expectOpenFile().replyFile(kwt);
    answers.always(Modal::Kind::MessageDialog).text(QStringLiteral("确定替换当前工作表内容？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_EQ(Drawn(b), QList<int>{10});

    // An archive of an earlier version: no drawings.
    const QString plain = bench.home.file(QStringLiteral("旧.kwt"));
    {
        QByteArray workbook;
        ExchangeProperty property;
        ASSERT_TRUE(ExchangeArchive::Read(kwt, ExchangeArchive::WorksheetMask, workbook, property));
        ExchangeArchive::Write(plain, QStringLiteral("1234.cll"), workbook, property);
    }
    CloseWindowOf(b);
    ASSERT_TRUE(bench.Select(b));
    answers.expectOpenFile().replyFile(plain);
    answers.expectMessageDialog(QStringLiteral("成功导入工作表")).reply(mrOk);
    bench.navigator()->mnuImportCellClick();
    ASSERT_EQ(answers.pending(), 0);
    EXPECT_TRUE(SketchesOf(b).isEmpty());
    EXPECT_GE(Open(b)->GetDocCell()->GetCellImageIndex(Col, Row, 0), 0); // the picture came with the workbook
}

// From another project the drawings come along under the new keys.
TEST_F(SketchRoadsTest, ImportFromAnotherProjectBringsTheSketches) {
    Sketch(a, 10, 0);
    CloseWindowOf(a);
    ASSERT_EQ(project->Save(false), 1);
    bench.CloseWithoutSaving();
    const QString source = file;

    project = bench.NewProject(QStringLiteral("目标"), 0x1);
    answers.expectOpenFile().replyFile(source);
    answers.expectForm(QStringLiteral("formImportFromProject")).withForm<TformImportFromProject>([this](TformImportFromProject *d) {
        SetNodeChecked(NodeOf(d->tvProjectStructure, a), true);
        d->btnOK->click();
        return d->result();
    });
    bench.main->actionFileImport->trigger();
    ASSERT_EQ(answers.pending(), 0);
    const QList<double> imported = ChildKeys(NodeOf(bench.tree(), ExcavationTemplate));
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(Drawn(imported.first()), QList<int>{10});
}

// An import lists each working folder once whatever the number of
// worksheets it brings, and each worksheet brings its own sketch.
TEST_F(SketchRoadsTest, AnImportListsEachFolderOnce) {
    const double c = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("丙"));
    const double d = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("丁"));
    const QList<double> all{a, b, c, d};
    for (const double pt : all)
        ASSERT_TRUE(TestHome::writeBytes(project->GetWorkFolder() + u'/' + SketchNames::FileName(pt, QStringLiteral("0!B2")),
                                         NodeOf(bench.tree(), pt)->text(0).toUtf8()));
    ASSERT_EQ(project->Save(false), 1);
    bench.CloseWithoutSaving();

    project = bench.NewProject(QStringLiteral("目标"), 0x1);
    const auto listingsOfImport = [&](const QList<double> &keys) {
        const int before = SketchNames::ListingsForTests();
        answers.expectOpenFile().replyFile(file);
        answers.expectForm(QStringLiteral("formImportFromProject"))
            .withForm<TformImportFromProject>([keys](TformImportFromProject *dialog) {
                for (const double pt : keys)
                    SetNodeChecked(NodeOf(dialog->tvProjectStructure, pt), true);
                dialog->btnOK->click();
                return dialog->result();
            });
        bench.main->actionFileImport->trigger();
        EXPECT_EQ(answers.pending(), 0);
        return SketchNames::ListingsForTests() - before;
    };
    const int one = listingsOfImport({a});
    EXPECT_EQ(listingsOfImport(all), one);

    QStringList sketches;
    for (const double pt : ChildKeys(NodeOf(bench.tree(), ExcavationTemplate))) {
        ASSERT_EQ(SketchesOf(pt), QStringList{QStringLiteral("0!B2")});
        sketches << QString::fromUtf8(TestHome::readBytes(project->GetWorkFolder() + u'/' +
                                                          SketchNames::FileName(pt, QStringLiteral("0!B2"))));
    }
    sketches.sort();
    QStringList expected{QStringLiteral("甲"), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                         QStringLiteral("丁")};
    expected.sort();
    EXPECT_EQ(sketches, expected);
}

// Recycled and restored, after a save and a reopening, the worksheet still
// has its sketch; deleted for good, its drawings go with it.
TEST_F(SketchRoadsTest, RecycledAndRestoredWorksheetsKeepTheirSketches) {
    Sketch(a, 10, 0);
    ASSERT_TRUE(bench.Select(a));
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(mrYes);
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrYes);
    bench.navigator()->mnuDeleteDocClick();
    ASSERT_EQ(WindowOf(a), nullptr);
    ASSERT_EQ(project->Save(false), 1);
    bench.CloseWithoutSaving();
    ASSERT_TRUE(bench.navigator()->OpenProject(file));
    project = bench.active();

    bench.main->mnuShowTrashDoc->trigger();
    ASSERT_TRUE(bench.Select(a));
    bench.navigator()->mnuRestoreFromTrashClick();
    EXPECT_EQ(Drawn(a), QList<int>{10});
    Sketch(a, 50, 1);

    CloseWindowOf(a);
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(mrYes);
    bench.navigator()->mnuDeleteDocClick();
    EXPECT_EQ(SketchesOf(a).size(), 1);
    answers.expectMessageDialog(QStringLiteral("确实要永久删除工作表？")).reply(mrYes);
    bench.navigator()->mnuDeleteDocClick();
    EXPECT_TRUE(SketchesOf(a).isEmpty());
}
