// The sketch command of the worksheet window: the drawing file's name, the
// picture placed in the cell, the note that keeps cell and drawing together,
// and clearing a cell's pictures.

#include "WorksheetTestSupport.h"

#include "CenterController.h"
#include "KeyText.h"
#include "MessageBoxFlags.h"
#include "MessageDialogTypes.h"
#include "OGLLine.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "TCell.h"
#include "TFormDraw.h"
#include "TOpenGLPanel.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

class SketchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
        doc = env.Open(project, worksheet);
        cell = doc->docCell;
        // Plain cells: the sketches below go to the cells they name.
        cell->workbook().sheet(0)->setMerges({});
    }

    // A sketch of the cell: draw() runs in the editor, which then leaves
    // through the button named.
    void Sketch(int col, int row, const std::function<void(TFormDraw *)> &draw,
                const QString &button = QStringLiteral("btnSaveExit")) {
        cell->SetCurSheet(0);
        cell->MoveToCell(col, row);
        answers.expectForm(QStringLiteral("TFormDraw")).withForm<TFormDraw>([&](TFormDraw *form) {
            lastPicture = form->pictureFile;
            lastZoom = form->surface()->GetZoomFactor();
            draw(form);
            if (!button.isEmpty())
                ScriptedAnswerer::click(form, button);
            return form->result();
        });
        doc->actCellDrawExecute(nullptr);
    }
    static void DrawLine(TFormDraw *form, QPoint a = {10, 10}, QPoint b = {110, 10}) {
        form->surface()->SetDrawTool(TOpenGLPanel::ToolLine);
        QTest::mousePress(form->surface(), Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), form->surface()->mapToGlobal(QPointF(b)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->surface(), &move);
        QTest::mouseRelease(form->surface(), Qt::LeftButton, {}, b);
    }
    // The lines of a drawing file, at zoom 1.
    static QList<QLine> LinesOf(const QString &file) {
        Drawing d;
        QList<QLine> out;
        if (!d.LoadFromFile(file))
            return out;
        for (int i = 0; i < d.shapeCount(); ++i)
            if (d.shape(i)->kind() == OGLShape::LineKind) {
                auto *l = static_cast<OGLLine *>(d.shape(i));
                out << QLine(l->base1, l->base2);
            }
        return out;
    }

    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    ProjectFile *project = nullptr;
    double worksheet = 0;
    TformDocument *doc = nullptr;
    TCell *cell = nullptr;
    QString lastPicture;
    double lastZoom = 0;
};

} // namespace

TEST_F(SketchCommandTest, TheDrawingFileIsNamedByTheWorksheetsOwnKey) {
    const double saved = doc->pt;
    doc->pt = 3203.25;
    EXPECT_EQ(doc->CellDrawingFile(2, 2, 0), project->GetWorkFolder() + QStringLiteral("/3203.25!0!B2"));
    doc->pt = 1234567890123456.0;
    const QString a = doc->CellDrawingFile(1, 1, 0);
    doc->pt = 1234567890123457.0;
    EXPECT_NE(doc->CellDrawingFile(1, 1, 0), a);
    doc->pt = saved;
    EXPECT_TRUE(doc->actCellDraw->isVisible());
    EXPECT_EQ(doc->actCellDraw->text(), QStringLiteral("即时作图"));
}

TEST_F(SketchCommandTest, ASketchPutsItsPictureInTheCellAndEditsItAgain) {
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); });
    const int index = cell->GetCellImageIndex(2, 2, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(GetCellNoteValue(cell, 0, 2, 2, QStringLiteral("Sketch")), QStringLiteral("0!B2"));
    EXPECT_TRUE(doc->modified);
    EXPECT_FALSE(QFileInfo::exists(lastPicture));
    const QString file = doc->CellDrawingFile(2, 2, 0);
    EXPECT_EQ(LinesOf(file), QList<QLine>{QLine(10, 10, 110, 10)});

    // The second sketch opens the first and replaces the picture in place.
    const int pictures = cell->workbook().pictures().size();
    Sketch(2, 2, [](TFormDraw *f) {
        EXPECT_EQ(f->surface()->drawing().shapeCount(), 1);
        DrawLine(f, {10, 50}, {110, 50});
    });
    EXPECT_EQ(cell->GetCellImageIndex(2, 2, 0), index);
    EXPECT_EQ(cell->workbook().pictures().size(), pictures);
    EXPECT_EQ(LinesOf(file).size(), 2);
}

TEST_F(SketchCommandTest, ASharedPictureIsNotReplaced) {
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); });
    const int shared = cell->GetCellImageIndex(2, 2, 0);
    cell->SetCellImage(3, 3, 0, shared, 0, 2, 2); // a mark shown by two cells
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f, {10, 50}, {110, 50}); });
    EXPECT_NE(cell->GetCellImageIndex(2, 2, 0), shared);
    EXPECT_EQ(cell->GetCellImageIndex(3, 3, 0), shared);
}

TEST_F(SketchCommandTest, CancelLeavesTheCellButASaveStillCounts) {
    Sketch(2, 2, [](TFormDraw *) {}, QStringLiteral("btnCancel"));
    EXPECT_LT(cell->GetCellImageIndex(2, 2, 0), 0);
    EXPECT_FALSE(QFileInfo::exists(doc->CellDrawingFile(2, 2, 0)));
    EXPECT_FALSE(QFileInfo::exists(lastPicture));

    // Saved without leaving, then left with No: the cell shows that save.
    Sketch(2, 2, [this](TFormDraw *f) {
        DrawLine(f);
        ScriptedAnswerer::click(f, QStringLiteral("btnSaveFile"));
        answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDNO);
    }, QStringLiteral("btnCancel"));
    EXPECT_GE(cell->GetCellImageIndex(2, 2, 0), 0);
    EXPECT_EQ(LinesOf(doc->CellDrawingFile(2, 2, 0)).size(), 1);
}

TEST_F(SketchCommandTest, EveryEditorStartsAtZoomOne) {
    Sketch(2, 2, [](TFormDraw *f) {
        f->btnZoomin->click();
        f->btnZoomin->click();
    });
    Sketch(4, 4, [](TFormDraw *f) { DrawLine(f); });
    EXPECT_EQ(lastZoom, 1.0);
    EXPECT_EQ(LinesOf(doc->CellDrawingFile(4, 4, 0)), QList<QLine>{QLine(10, 10, 110, 10)});
}

TEST_F(SketchCommandTest, ADamagedDrawingIsReportedAndKept) {
    const QString file = doc->CellDrawingFile(2, 2, 0);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a drawing");
    }
    answers.expect(Modal::Kind::SystemMessageBox).textContains(file).reply(IDOK);
    Sketch(2, 2, [](TFormDraw *f) { EXPECT_EQ(f->surface()->drawing().shapeCount(), 0); },
           QStringLiteral("btnCancel"));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("not a drawing"));
}

TEST_F(SketchCommandTest, InsertedRowsTakeTheDrawingAlong) {
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); });
    const QString first = doc->CellDrawingFile(2, 2, 0);
    cell->InsertRow(1, 2, 0);
    // The moved cell still opens its drawing; the cell now at B2 starts empty
    // and gets a name of its own.
    EXPECT_EQ(doc->CellDrawingFile(2, 4, 0), first);
    EXPECT_NE(doc->CellDrawingFile(2, 2, 0), first);
    Sketch(2, 2, [](TFormDraw *f) {
        EXPECT_EQ(f->surface()->drawing().shapeCount(), 0);
        DrawLine(f, {10, 50}, {110, 50});
    });
    EXPECT_EQ(GetCellNoteValue(cell, 0, 2, 2, QStringLiteral("Sketch")), QStringLiteral("0!B2!2"));
    EXPECT_EQ(LinesOf(first), QList<QLine>{QLine(10, 10, 110, 10)});
}

TEST_F(SketchCommandTest, ClearingRemovesPicturesAndOwnedSketches) {
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); });
    Sketch(3, 2, [](TFormDraw *f) { DrawLine(f); });
    const QString a = doc->CellDrawingFile(2, 2, 0), b = doc->CellDrawingFile(3, 2, 0);
    cell->MoveToCell(2, 2);
    cell->SetSelectRange(2, 2, 3, 2);
    env.main.fullEdit = true;
    doc->ClearCellGraphics();
    EXPECT_LT(cell->GetCellImageIndex(2, 2, 0), 0);
    EXPECT_LT(cell->GetCellImageIndex(3, 2, 0), 0);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(GetCellNoteValue(cell, 0, 2, 2, QStringLiteral("Sketch")).isEmpty());
}

TEST_F(SketchCommandTest, TheDrawingTravelsWithTheProject) {
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); });
    answers.expectSaveFile().replyFile(env.temp.filePath(QStringLiteral("滨江花园.kpj")));
    const QString name = QFileInfo(doc->CellDrawingFile(2, 2, 0)).fileName();
    ASSERT_EQ(project->Save(false), 1);
    const QString path = project->GetFileName();
    answers.always(Modal::Kind::MessageDialog).reply(mrNo);
    ASSERT_EQ(project->Close(), 1);
    WorksheetEnvironment::FlushDeletes();

    ProjectFile *reopened = env.Reopen(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(LinesOf(reopened->GetWorkFolder() + u'/' + name), QList<QLine>{QLine(10, 10, 110, 10)});
}
