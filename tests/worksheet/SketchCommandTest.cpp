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
#include "ProjectIdentity.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "TCell.h"
#include "TFormDraw.h"
#include "TOpenGLPanel.h"
#include "TformDocument.h"
#include "Utility.h"
#include "CellPicture.h"
#include "Workbook.h"

#include <QApplication>
#include <QImage>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QFileInfo>
#include <QPushButton>
#include <QProcess>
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
                const QString &button = QStringLiteral("btnSaveExit"), int sheet = 0) {
        cell->SetCurSheet(sheet);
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

    // The dark pixels of cell (col, row) of the current sheet on screen (the
    // paper is white, a read-only cell light grey), its borders left out.
    int DarkPixelsIn(int col, int row, int *width = nullptr) {
        int left, top, right, bottom;
        cell->GetCellRect(col, row, left, top, right, bottom);
        const QImage shot = cell->grab().toImage();
        int dark = 0, minX = right, maxX = left;
        for (int y = top + 3; y < bottom - 3; ++y)
            for (int x = left + 3; x < right - 3; ++x)
                if (qGray(shot.pixel(x, y)) < 200) {
                    ++dark;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        if (width)
            *width = dark ? maxX - minX + 1 : 0;
        return dark;
    }
    int ImageStyle(int col, int row) const {
        const Cell *c = cell->workbook().sheet(0)->cell(col, row);
        return c && c->extra ? c->extra->imageStyle : -1;
    }
    // Page 1 of a printed PDF as an image at 48 dpi.
    QImage PrintedPage(const QString &pdf) {
        const QString png = env.temp.filePath(QStringLiteral("page"));
        QProcess p;
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, png});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QImage(png + QStringLiteral(".png"));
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

// The paper chosen for a sketch stays with it: the cell's note keeps it
// (the drawing file has no place for it), the editor opens on it again
// without calling that a change, a later edit saved keeps it in the
// picture, and white paper leaves no note.
TEST_F(SketchCommandTest, ThePaperChosenStaysWithTheSketch) {
    const QColor paper(255, 255, 200);
    const auto corner = [this] {
        const int index = cell->GetCellImageIndex(2, 2, 0);
        if (index < 0 || index >= cell->workbook().pictures().size())
            return QColor();
        const QImage image = cell->workbook().pictures().at(index).picture().toImage();
        return image.isNull() ? QColor() : QColor(image.pixel(1, 1));
    };
    Sketch(2, 2, [&](TFormDraw *f) {
        answers.expect(Modal::Kind::Color).replyColor(paper);
        f->pnlBgColor->click();
        DrawLine(f);
    });
    EXPECT_EQ(GetCellNoteValue(cell, 0, 2, 2, SketchNames::PaperNoteName), QStringLiteral("#ffffc8"));
    EXPECT_EQ(corner(), paper);

    Sketch(2, 2, [&](TFormDraw *f) {
        EXPECT_EQ(f->surface()->backColor, 0xC8FFFFu);
        EXPECT_EQ(f->pnlBgColor->palette().color(QPalette::Button), paper);
        EXPECT_FALSE(f->surface()->modified());
        DrawLine(f, {10, 50}, {110, 50});
    });
    EXPECT_EQ(corner(), paper);
    EXPECT_EQ(GetCellNoteValue(cell, 0, 2, 2, SketchNames::PaperNoteName), QStringLiteral("#ffffc8"));

    // Left without saving: nothing changes.
    Sketch(2, 2, [&](TFormDraw *f) {
        answers.expect(Modal::Kind::Color).replyColor(QColor(Qt::cyan));
        f->pnlBgColor->click();
        answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDNO);
    }, QStringLiteral("btnCancel"));
    EXPECT_EQ(GetCellNoteValue(cell, 0, 2, 2, SketchNames::PaperNoteName), QStringLiteral("#ffffc8"));

    Sketch(2, 2, [&](TFormDraw *f) {
        answers.expect(Modal::Kind::Color).replyColor(QColor(Qt::white));
        f->pnlBgColor->click();
    });
    EXPECT_TRUE(GetCellNoteValue(cell, 0, 2, 2, SketchNames::PaperNoteName).isEmpty());
    EXPECT_EQ(corner(), QColor(Qt::white));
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
    SetCellNoteValue(cell, 0, 2, 2, SketchNames::NoteName, QStringLiteral("0!B2"));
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
    ASSERT_EQ(env.controller->CloseProject(project), 1);
    WorksheetEnvironment::FlushDeletes();

    ProjectFile *reopened = env.Reopen(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(LinesOf(reopened->GetWorkFolder() + u'/' + name), QList<QLine>{QLine(10, 10, 110, 10)});
}

// Shapes drawn anywhere on the editor's paper show in the cell, whole, on
// screen and on the printed page; a picture larger than the cell is fitted
// into it.
TEST_F(SketchCommandTest, ThePictureShowsInTheCellOnScreenAndOnPaper) {
    PrintFolder printed;
    cell->SetCellString(2, 2, 0, QString());
    ASSERT_EQ(DarkPixelsIn(2, 2), 0);
    doc->docPrintActionExecute(nullptr);
    Sketch(2, 2, [](TFormDraw *f) {
        DrawLine(f, {10, 10}, {300, 10});
        DrawLine(f, {10, 10}, {10, 60});
    });
    int left, top, right, bottom;
    cell->GetCellRect(2, 2, left, top, right, bottom);
    int width = 0;
    EXPECT_GT(DarkPixelsIn(2, 2, &width), 0);
    EXPECT_GT(width, (right - left) / 2);
    EXPECT_EQ(ImageStyle(2, 2), 3);

    doc->docPrintActionExecute(nullptr);
    ASSERT_EQ(printed.Jobs().size(), 2);
    const QImage before = PrintedPage(printed.Job(0)), after = PrintedPage(printed.Job(1));
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (qGray(before.pixel(x, y)) - qGray(after.pixel(x, y)) > 64)
                ++changed;
    EXPECT_GT(changed, 0) << "the printed cell stays empty";
}

// A small sketch keeps its own size in a larger cell.
TEST_F(SketchCommandTest, ASmallSketchKeepsItsSize) {
    cell->SetColWidth(1, 300, 2, 0);
    cell->SetRowHeight(1, 120, 2, 0);
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f, {200, 150}, {260, 150}); });
    EXPECT_EQ(ImageStyle(2, 2), 0);
    int width = 0;
    EXPECT_GT(DarkPixelsIn(2, 2, &width), 0);
    EXPECT_NEAR(width, 61, 3);
}

// From the cell's right-click menu the sketch is the clicked cell's, also
// when no cell was chosen before; with no current cell the command asks
// for one and names no file.
TEST_F(SketchCommandTest, TheMenuSketchesTheCellClicked) {
    env.main.widget->show();
    cell->SetCurSheet(0);
    cell->MoveToCell(-1, -1);
    answers.expectMessageDialog(QStringLiteral("请先选择要作图的单元格。")).reply(mrOk);
    doc->actCellDrawExecute(nullptr);
    EXPECT_TRUE(SketchNames::FilesIn(project->GetWorkFolder()).isEmpty());

    const auto rightClickSketch = [&](int col, int row) {
        int left, top, right, bottom;
        cell->GetCellRect(col, row, left, top, right, bottom);
        answers.expect(Modal::Kind::Custom).named(QStringLiteral("TCell.PopupMenu")).reply(1211);
        answers.expectForm(QStringLiteral("TFormDraw")).withForm<TFormDraw>([](TFormDraw *form) {
            DrawLine(form);
            ScriptedAnswerer::click(form, QStringLiteral("btnSaveExit"));
            return form->result();
        });
        QTest::mouseClick(cell, Qt::RightButton, Qt::NoModifier, QPoint((left + right) / 2, (top + bottom) / 2));
        ASSERT_EQ(answers.pending(), 0);
    };
    // A right click on C3, no left click before it.
    rightClickSketch(3, 3);
    EXPECT_EQ(GetCellNoteValue(cell, 0, 3, 3, QStringLiteral("Sketch")), QStringLiteral("0!C3"));
    EXPECT_GE(cell->GetCellImageIndex(3, 3, 0), 0);
    EXPECT_EQ(SketchNames::FilesIn(project->GetWorkFolder()),
              QStringList{SketchNames::FileName(doc->pt, QStringLiteral("0!C3"))});
    EXPECT_EQ(LinesOf(doc->CellDrawingFile(3, 3, 0)), QList<QLine>{QLine(10, 10, 110, 10)});

    // A right click on another cell of the selection C3:E5 sketches that
    // cell, not the current one.
    cell->MoveToCell(3, 3);
    cell->SetSelectRange(3, 3, 5, 5);
    rightClickSketch(5, 4);
    EXPECT_EQ(GetCellNoteValue(cell, 0, 5, 4, QStringLiteral("Sketch")), QStringLiteral("0!E4"));
    EXPECT_EQ(SketchNames::FilesIn(project->GetWorkFolder()).size(), 2);
}

// A cell copied with its note (here by cloning the sheet) shares the
// drawing: clearing the copy keeps it, and sketching the copy gives the
// copy a drawing of its own that starts from the shared one.
TEST_F(SketchCommandTest, ACopiedCellGetsADrawingOfItsOwn) {
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); });
    const QString original = doc->CellDrawingFile(2, 2, 0);
    cell->SetCurSheet(0);
    doc->mnuCloneSheetClick(nullptr);
    doc->mnuCloneSheetClick(nullptr);
    const int first = 1, second = 2;
    ASSERT_EQ(cell->GetTotalSheets(), 3);
    EXPECT_EQ(doc->CellDrawingFile(2, 2, second), original);

    env.main.fullEdit = true;
    cell->SetCurSheet(second);
    cell->MoveToCell(2, 2);
    doc->ClearCellGraphics();
    EXPECT_LT(cell->GetCellImageIndex(2, 2, second), 0);
    EXPECT_EQ(LinesOf(original).size(), 1);

    Sketch(2, 2, [](TFormDraw *f) {
        EXPECT_EQ(f->surface()->drawing().shapeCount(), 1);
        DrawLine(f, {10, 50}, {110, 50});
    }, QStringLiteral("btnSaveExit"), first);
    EXPECT_EQ(GetCellNoteValue(cell, first, 2, 2, QStringLiteral("Sketch")), QStringLiteral("1!B2"));
    EXPECT_EQ(LinesOf(doc->CellDrawingFile(2, 2, first)).size(), 2);
    EXPECT_EQ(LinesOf(original).size(), 1);

    cell->SetCurSheet(0);
    cell->MoveToCell(2, 2);
    doc->ClearCellGraphics();
    EXPECT_FALSE(QFileInfo::exists(original));
    EXPECT_EQ(LinesOf(doc->CellDrawingFile(2, 2, first)).size(), 2);
}

// A fresh cell never opens a drawing that is not its own: a deleted sheet
// takes its drawings along, and a cell of the sheet that takes its number
// starts empty, also beside a drawing left behind.
TEST_F(SketchCommandTest, ADeletedSheetsDrawingsStayWithIt) {
    cell->InsertSheet(1, 1);
    cell->workbook().sheet(1)->setMerges({});
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); }, QStringLiteral("btnSaveExit"), 1);
    const QString drawn = doc->CellDrawingFile(2, 2, 1);
    QFile file(drawn);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ASSERT_EQ(LinesOf(drawn).size(), 1);

    cell->SetCurSheet(1);
    answers.expectMessageDialog(QStringLiteral("将要删除本工作表的第2页，是否继续？")).reply(mrYes);
    doc->mnuDeleteSheetClick(nullptr);
    ASSERT_EQ(cell->GetTotalSheets(), 1);
    EXPECT_FALSE(QFileInfo::exists(drawn));

    cell->InsertSheet(1, 1);
    cell->workbook().sheet(1)->setMerges({});
    for (bool leftBehind : {false, true}) {
        SCOPED_TRACE(leftBehind);
        if (leftBehind) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
        }
        Sketch(2, 2, [](TFormDraw *f) { EXPECT_EQ(f->surface()->drawing().shapeCount(), 0); },
               QStringLiteral("btnCancel"), 1);
    }
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f, {10, 50}, {110, 50}); }, QStringLiteral("btnSaveExit"), 1);
    EXPECT_EQ(LinesOf(doc->CellDrawingFile(2, 2, 1)), QList<QLine>{QLine(10, 50, 110, 50)});
}

// A worksheet closed without saving keeps the drawings (and the workbook)
// of its last save, also after an automatic save: drawn again, cleared,
// on a deleted sheet or new, the discarded changes do not come back, and
// nothing saved is lost. By the window's close and by the project's.
class DiscardedSketchTest : public SketchCommandTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DiscardedSketchTest, DiscardedSketchesDoNotComeBack) {
    const bool byProject = GetParam();
    cell->InsertSheet(1, 1);
    cell->workbook().sheet(1)->setMerges({});
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f); });
    Sketch(3, 2, [](TFormDraw *f) { DrawLine(f); });
    Sketch(4, 4, [](TFormDraw *f) { DrawLine(f); }, QStringLiteral("btnSaveExit"), 1);
    const QString folder = project->GetWorkFolder();
    const QString b2 = doc->CellDrawingFile(2, 2, 0), c2 = doc->CellDrawingFile(3, 2, 0),
                  d4 = doc->CellDrawingFile(4, 4, 1);
    answers.expectSaveFile().replyFile(env.temp.filePath(QStringLiteral("滨江花园.kpj")));
    ASSERT_EQ(project->Save(false), 1);
    const QString path = project->GetFileName();
    const QStringList saved = SketchNames::FilesIn(folder);
    ASSERT_EQ(saved.size(), 3);

    // Drawn again, cleared, a sheet deleted, a new sketch; then an
    // automatic save.
    Sketch(2, 2, [](TFormDraw *f) { DrawLine(f, {10, 50}, {110, 50}); });
    env.main.fullEdit = true;
    cell->SetCurSheet(0);
    cell->MoveToCell(3, 2);
    doc->ClearCellGraphics();
    cell->SetCurSheet(1);
    answers.expectMessageDialog(QStringLiteral("将要删除本工作表的第2页，是否继续？")).reply(mrYes);
    doc->mnuDeleteSheetClick(nullptr);
    Sketch(5, 5, [](TFormDraw *f) { DrawLine(f); });
    const QString e5 = doc->CellDrawingFile(5, 5, 0);
    ASSERT_EQ(LinesOf(e5).size(), 1);
    doc->docSaveActionExecute(nullptr);
    ASSERT_TRUE(doc->modified);

    ProjectFile *open = project;
    if (!byProject) {
        answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrNo);
        ASSERT_TRUE(doc->CloseWindow());
    } else {
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("是否保存工作表")).reply(mrNo);
        answers.expectMessageDialog(ProjectIdentity(project) + QStringLiteral("还没有保存，是否保存？")).reply(mrYes);
        ASSERT_EQ(project->Close(), 1);
        WorksheetEnvironment::FlushDeletes();
        open = env.Reopen(path);
        ASSERT_NE(open, nullptr);
    }
    WorksheetEnvironment::FlushDeletes();
    const QString now = open->GetWorkFolder();
    EXPECT_EQ(SketchNames::FilesIn(now), saved);
    for (const QString &file : {b2, c2, d4})
        EXPECT_EQ(LinesOf(now + u'/' + QFileInfo(file).fileName()), QList<QLine>{QLine(10, 10, 110, 10)}) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(now + u'/' + QFileInfo(e5).fileName()));

    doc = env.Open(open, worksheet);
    ASSERT_NE(doc, nullptr);
    cell = doc->docCell;
    EXPECT_EQ(cell->GetTotalSheets(), 2);
    EXPECT_EQ(GetCellNoteValue(cell, 0, 3, 2, QStringLiteral("Sketch")), QStringLiteral("0!C2"));
    EXPECT_TRUE(GetCellNoteValue(cell, 0, 5, 5, QStringLiteral("Sketch")).isEmpty());
    EXPECT_LT(cell->GetCellImageIndex(5, 5, 0), 0);
    EXPECT_FALSE(doc->modified);
}

INSTANTIATE_TEST_SUITE_P(ByWindowAndByProject, DiscardedSketchTest, ::testing::Bool());
