// The editor dialog used as a person uses it: tool buttons, mouse gestures
// on the surface, the shape menu, keys wherever the focus is, zoom while a
// text is typed, wide lines, and a large drawing loaded, dragged and saved.

#include "DrawingFile.h"
#include "DrawingTestSupport.h"
#include "EditorTestSupport.h"
#include "MessageBoxFlags.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLTexture.h"
#include "ScriptedAnswerer.h"
#include "TFormDraw.h"
#include "TFormGraphProperty.h"

#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Editor : Gestures<Editor> {
    Editor() {
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        surface().drawing().setTextMetrics(std::make_shared<FixedTextMetrics>());
        surface().popupMenu = [this](QMenu *menu, QPoint) {
            // The shape menu: the item named by the test is chosen.
            for (QAction *a : menu->actions()) {
                const QList<QAction *> items = a->menu() ? a->menu()->actions() : QList<QAction *>{a};
                for (QAction *item : items)
                    if (item->text() == chosen)
                        item->trigger();
            }
        };
    }
    TOpenGLPanel &surface() { return *form.surface(); }
    Drawing &drawing() { return surface().drawing(); }
    // A right click choosing the shape menu's item of that caption.
    void rightClick(QPoint p, const QString &item) {
        chosen = item;
        QTest::mouseClick(&surface(), Qt::RightButton, {}, p);
    }
    OGLLine *line(int index) { return static_cast<OGLLine *>(drawing().shape(index)); }
    QString chosen;
    TFormDraw form;
};

// ---- The select tool --------------------------------------------------------

TEST(EditorPerson, ASelectedShapeUnderThePointerAlwaysMoves) {
    // Line A, line B; A is selected, then B is Ctrl-clicked in and out (or A
    // out and B in): the shape left selected moves under the pointer.
    struct Case {
        const char *name;
        std::vector<QPoint> ctrlClicks;
        int moved;
    } cases[] = {
        {"B in and out", {{100, 150}, {100, 150}}, 0},
        {"B in, A out", {{100, 150}, {100, 50}}, 1},
    };
    for (const Case &c : cases) {
        Editor e;
        e.form.btnLine->click();
        e.drag({10, 50}, {200, 50});
        e.drag({10, 150}, {200, 150});
        e.form.btnSelect->click();
        e.click({100, 50});
        for (QPoint p : c.ctrlClicks)
            e.click(p, Qt::ControlModifier);
        const QPoint at = c.moved == 0 ? QPoint(100, 50) : QPoint(100, 150);
        e.drag(at, at + QPoint(0, 30));
        EXPECT_EQ(e.line(c.moved)->pt1, QPoint(10, at.y() + 30)) << c.name;
        EXPECT_EQ(e.line(1 - c.moved)->pt1, QPoint(10, c.moved == 0 ? 150 : 50)) << c.name;
        EXPECT_TRUE(e.line(c.moved)->selected) << c.name;
    }
}

TEST(EditorPerson, APastedCopyIsTheSelectionAndMoves) {
    Editor e;
    e.form.btnLine->click();
    e.drag({100, 100}, {200, 100});
    e.form.btnSelect->click();
    e.click({150, 100});
    e.form.tbCopy->click();
    e.form.tbPaste->click();
    ASSERT_EQ(e.drawing().shapeCount(), 2);
    OGLLine *original = e.line(0), *copy = e.line(1);
    EXPECT_EQ(copy->pt1, QPoint(105, 105));
    EXPECT_TRUE(copy->selected);
    EXPECT_FALSE(original->selected);
    EXPECT_EQ(e.drawing().currentIndex, 1);
    e.drag({150, 105}, {150, 135});
    EXPECT_EQ(copy->pt1, QPoint(105, 135));
    EXPECT_EQ(original->pt1, QPoint(100, 100));
}

TEST(EditorPerson, AClickOnThePickedShapeKeepsItAndPaperPutsItBack) {
    Editor e;
    e.form.btnLine->click();
    e.drag({20, 100}, {300, 100});
    // A filled rectangle over the line.
    e.surface().fillStyle = 1;
    e.form.btnRect->click();
    e.drag({50, 50}, {250, 150});
    OGLLine *line = e.line(0);
    auto *rect = static_cast<OGLRectangle *>(e.drawing().shape(1));
    e.form.btnSelect->click();
    e.rightClick({100, 100}, QStringLiteral("线段 1"));
    ASSERT_EQ(e.drawing().pickedShape(), line);
    // A click on the picked line keeps it picked, selected and on top.
    e.click({100, 100});
    EXPECT_EQ(e.drawing().pickedShape(), line);
    EXPECT_TRUE(line->selected);
    EXPECT_FALSE(rect->selected);
    // Drawn over the white fill: dashes of its own colour.
    const QImage shown = e.surface().grab().toImage();
    int dark = 0;
    for (int x = 110; x < 130; ++x)
        dark += shown.pixelColor(x, 100).lightness() < 128;
    EXPECT_GT(dark, 5);
    // A click on empty paper puts it back and empties the selection.
    e.click({400, 300});
    EXPECT_EQ(e.drawing().pickedShape(), nullptr);
    EXPECT_FALSE(e.drawing().HasSelection());
}

TEST(EditorPerson, ATextCoveredWhereClickedIsNotEditedAgain) {
    Editor e;
    // Text from x 60 to about 104 (four characters of 10 px and the slant);
    // a filled rectangle covers its right part.
    e.drawing().CommitText(QStringLiteral("abcd"), {60, 60}, e.surface().font);
    e.surface().fillStyle = 1;
    e.form.btnRect->click();
    e.drag({85, 40}, {150, 100});
    e.form.btnSelect->click();
    e.click({65, 65});
    ASSERT_TRUE(e.drawing().shape(0)->selected);
    // Where the rectangle covers it, a click takes the rectangle.
    e.click({95, 65});
    EXPECT_TRUE(!e.surface().textEditor() || !e.surface().textEditor()->isVisible());
    EXPECT_TRUE(e.drawing().shape(1)->selected);
    EXPECT_FALSE(e.drawing().shape(0)->selected);
    // Where nothing covers it, a second click edits it.
    e.click({65, 65});
    e.click({65, 65});
    ASSERT_TRUE(e.surface().textEditor());
    EXPECT_TRUE(e.surface().textEditor()->isVisible());
    EXPECT_EQ(e.surface().textEditor()->text(), QStringLiteral("abcd"));
}

// ---- Crop, Delete, keys -------------------------------------------------------

TEST(EditorPerson, CropMovesCutShapesWithTheRest) {
    Editor e;
    e.form.btnLine->click();
    e.drag({100, 100}, {200, 100});
    e.drag({100, 200}, {200, 200});
    e.form.btnSelect->click();
    e.click({150, 100});
    e.form.tbCut->click();
    e.form.btnCrop->click();
    e.drag({50, 50}, {300, 300});
    e.form.pmDrawPopup();
    ASSERT_TRUE(e.form.mnuDoCut->isVisible());
    e.form.mnuDoCut->trigger();
    EXPECT_EQ(e.line(1)->pt1, QPoint(50, 150));
    e.form.tbPaste->click();
    ASSERT_EQ(e.drawing().shapeCount(), 3);
    EXPECT_EQ(e.line(2)->pt1, QPoint(55, 55));
}

TEST(EditorPerson, DeleteReturnsToTheInterruptedTool) {
    // The shape menu switched the line tool to select; deleting the picked
    // line (Delete key or 删除) returns to the line tool, whose next drag
    // draws a line.
    for (bool button : {false, true}) {
        Editor e;
        e.form.btnLine->click();
        e.drag({20, 100}, {300, 100});
        e.rightClick({100, 100}, QStringLiteral("线段 1"));
        ASSERT_EQ(e.surface().tool, TOpenGLPanel::ToolSelect);
        if (button)
            e.form.tbDelete->click();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        EXPECT_TRUE(e.line(0)->hidden) << button;
        EXPECT_EQ(e.surface().tool, TOpenGLPanel::ToolLine) << button;
        e.drag({20, 200}, {300, 200});
        EXPECT_EQ(e.drawing().shapeCount(), 2) << button;
    }
}

TEST(EditorPerson, DeleteAndSelectAllWorkWhereverTheFocusIs) {
    Editor e;
    e.form.btnLine->click();
    e.drag({20, 100}, {300, 100});
    e.drag({20, 200}, {300, 200});
    // The focus on a button of the dialog.
    e.form.btnSaveFile->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), e.form.btnSaveFile);
    QTest::keyClick(e.form.btnSaveFile, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(e.line(0)->selected && e.line(1)->selected);
    e.form.btnSelect->click();
    e.click({150, 200});
    e.form.btnSaveFile->setFocus();
    QTest::keyClick(e.form.btnSaveFile, Qt::Key_Delete);
    EXPECT_TRUE(e.line(1)->hidden);
    EXPECT_FALSE(e.line(0)->hidden);
    // In the text box the keys edit the text.
    e.click({150, 100});
    e.form.btnText->click();
    e.click({40, 300});
    QLineEdit *box = e.surface().textEditor();
    ASSERT_TRUE(box && box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("abc"));
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), QStringLiteral("bc"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), QStringLiteral("bc"));
    EXPECT_FALSE(e.line(0)->hidden);
}

TEST(EditorPerson, ATextBeingTypedFollowsTheZoom) {
    Editor e;
    e.form.btnText->click();
    e.click({40, 40});
    QLineEdit *box = e.surface().textEditor();
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QStringLiteral("ab"));
    const int pixels = box->font().pixelSize();
    e.form.btnZoomin->click();
    e.form.btnZoomin->click();
    // Over the same point of the drawing at once, in the font the text
    // will show in.
    const double zoom = e.surface().GetZoomFactor();
    EXPECT_EQ(box->pos() - e.surface().pos(), QPoint(int(40 * zoom), int(40 * zoom)));
    const int zoomedPixels = box->font().pixelSize();
    EXPECT_GT(zoomedPixels, pixels);
    QTest::keyClicks(box, QStringLiteral("c"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(e.drawing().shapeCount(), 1);
    auto *text = static_cast<OGLTexture *>(e.drawing().shape(0));
    EXPECT_EQ(text->GetText(), QStringLiteral("abc"));
    EXPECT_EQ(text->basePos, QPoint(40, 40));
    EXPECT_EQ(text->font().pixelSize(), zoomedPixels);
}

// ---- The changed mark ----------------------------------------------------------

// A drawing file as the editor opens it: line (20,50)-(200,50), outlined
// rectangle (50,100)-(150,160) and text "abc" at (300,50).
QString writeMarkDrawing(const QTemporaryDir &dir) {
    auto d = testDrawing();
    d->SetBaseBounds({0, 0, 600, 400});
    d->CreateLine({20, 50}, {200, 50}, 0, 1);
    d->CreateRectangle({50, 100}, {150, 160}, 0, 0, 0xFFFFFF, 1);
    d->CommitText(QStringLiteral("abc"), {300, 50}, ShapeFont{});
    const QString path = dir.filePath(QStringLiteral("mark.kdg"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(DrawingFile::Write(*d)) <= 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// Every change of an opened drawing marks it changed and 取消 asks before
// dropping it; what changes nothing leaves it unmarked and 取消 just leaves.
TEST(EditorPerson, EveryChangeMarksTheDrawingAndLeavingAsks) {
    QTemporaryDir dir;
    const QString file = writeMarkDrawing(dir);
    using Action = std::function<void(Editor &, ScriptedAnswerer &)>;
    const QPoint onLine(100, 50), onRect(100, 100), onText(305, 55);
    const struct Case {
        const char *name;
        Action act;
        bool changed;
    } cases[] = {
        {"nothing done", [](Editor &, ScriptedAnswerer &) {}, false},
        {"a shape selected", [&](Editor &e, ScriptedAnswerer &) { e.click(onLine); }, false},
        {"copied",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onLine);
             e.form.tbCopy->click();
         },
         false},
        {"zoomed", [](Editor &e, ScriptedAnswerer &) { e.form.btnZoomin->click(); }, false},
        {"a line drawn",
         [](Editor &e, ScriptedAnswerer &) {
             e.form.btnLine->click();
             e.drag({300, 200}, {400, 200});
         },
         true},
        {"a text written",
         [](Editor &e, ScriptedAnswerer &) {
             e.form.btnText->click();
             e.click({300, 300});
             QTest::keyClicks(e.surface().textEditor(), QStringLiteral("ab"));
             QTest::keyClick(e.surface().textEditor(), Qt::Key_Return);
         },
         true},
        {"deleted",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onLine);
             e.form.tbDelete->click();
         },
         true},
        {"cut",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onLine);
             e.form.tbCut->click();
         },
         true},
        {"pasted",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onLine);
             e.form.tbCopy->click();
             e.form.tbPaste->click();
         },
         true},
        {"moved by a drag",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onLine);
             e.drag(onLine, onLine + QPoint(0, 30));
         },
         true},
        {"moved by a Shift drag",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onLine);
             e.drag(onLine, onLine + QPoint(0, 30), Qt::ShiftModifier);
         },
         true},
        {"moved by an arrow key",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onLine);
             QTest::keyClick(e.form.OGLPnl1, Qt::Key_Right);
         },
         true},
        {"resized by a handle",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onRect);
             e.drag({150, 160}, {180, 190});
         },
         true},
        {"brought to the top",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onRect);
             e.rightClick(onRect, QStringLiteral("将当前图形置于顶层"));
         },
         true},
        {"a text's font changed",
         [&](Editor &e, ScriptedAnswerer &answers) {
             e.click(onText);
             answers.expect(Modal::Kind::Font).replyFont(QFont(QStringLiteral("宋体"), 36));
             e.form.mnuSelectedFont->trigger();
         },
         true},
        {"a line's width changed",
         [&](Editor &e, ScriptedAnswerer &answers) {
             e.click(onLine);
             answers.expectForm(QStringLiteral("TFormGraphProperty"))
                 .withForm<TFormGraphProperty>([](TFormGraphProperty *p) {
                     p->SetLineWidth(3);
                     return 1;
                 });
             e.form.mnuProperty->trigger();
         },
         true},
        {"a text opened for editing",
         [&](Editor &e, ScriptedAnswerer &) {
             e.click(onText);
             e.click(onText);
         },
         true},
        {"cropped",
         [](Editor &e, ScriptedAnswerer &) {
             e.form.btnCrop->click();
             e.drag({10, 10}, {400, 300});
             e.form.pmDrawPopup();
             e.form.mnuDoCut->trigger();
         },
         true},
        {"grouped",
         [](Editor &e, ScriptedAnswerer &) {
             e.surface().SelectAll();
             e.rightClick({500, 350}, QStringLiteral("组合"));
         },
         true},
        {"ungrouped",
         [](Editor &e, ScriptedAnswerer &) {
             e.surface().SelectAll();
             e.rightClick({500, 350}, QStringLiteral("组合"));
             e.surface().setModified(false); // as if grouped before the last save
             e.rightClick({500, 350}, QStringLiteral("取消组合"));
         },
         true},
        {"the paper coloured",
         [](Editor &e, ScriptedAnswerer &answers) {
             answers.expect(Modal::Kind::Color).replyColor(QColor(255, 255, 200));
             e.form.pnlBgColor->click();
         },
         true},
        {"the paper's own colour chosen again",
         [](Editor &e, ScriptedAnswerer &answers) {
             answers.expect(Modal::Kind::Color).replyColor(QColor(Qt::white));
             e.form.pnlBgColor->click();
         },
         false},
        {"pen and paper colours exchanged", [](Editor &e, ScriptedAnswerer &) { e.form.lblExchange->click(); }, true},
        {"another tool chosen while a text is typed",
         [](Editor &e, ScriptedAnswerer &) {
             e.form.btnText->click();
             e.click({300, 300});
             QTest::keyClicks(e.surface().textEditor(), QStringLiteral("ab"));
             e.form.btnLine->click();
         },
         true},
        {"a polyline extended from the keypad",
         [](Editor &e, ScriptedAnswerer &) { QTest::keyClick(e.form.OGLPnl1, Qt::Key_6, Qt::KeypadModifier); }, true},
        {"a segment taken back",
         [](Editor &e, ScriptedAnswerer &) { QTest::keyClick(e.form.OGLPnl1, Qt::Key_Backspace); }, true},
        {"loaded again after a change",
         [&](Editor &e, ScriptedAnswerer &) {
             e.form.btnLine->click();
             e.drag({300, 200}, {400, 200});
             ASSERT_TRUE(e.surface().modified());
             ASSERT_TRUE(e.surface().LoadFromFile(file));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        // Opened as a worksheet opens its sketch.
        ASSERT_TRUE(e.surface().LoadFromFile(file));
        e.surface().ZoomTo(1.0);
        ScriptedAnswerer answers;
        c.act(e, answers);
        ASSERT_EQ(answers.pending(), 0);
        EXPECT_EQ(e.surface().modified(), c.changed);
        if (c.changed)
            answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDCANCEL);
        ASSERT_TRUE(ScriptedAnswerer::click(&e.form, QStringLiteral("btnCancel")));
        EXPECT_EQ(e.form.isVisible(), c.changed);
        EXPECT_EQ(answers.pending(), 0);
    }
}

// A grouping is left by every road only after the question: 取消, the
// toolbar's 退出 and the title bar's close button. Cancel keeps the editor,
// No leaves it; an unchanged drawing leaves by each road without a word.
TEST(EditorPerson, EveryRoadOutAsksAboutAChange) {
    QTemporaryDir dir;
    const QString file = writeMarkDrawing(dir);
    const struct Road {
        const char *name;
        std::function<void(TFormDraw &)> leave;
    } roads[] = {
        {"取消", [](TFormDraw &f) { f.btnCancel->click(); }},
        {"退出", [](TFormDraw &f) { f.btnCopy->click(); }},
        {"the title bar", [](TFormDraw &f) { f.close(); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        Editor e;
        EXPECT_TRUE(e.form.windowFlags() & Qt::WindowCloseButtonHint);
        ASSERT_TRUE(e.surface().LoadFromFile(file));
        e.surface().SelectAll();
        e.rightClick({500, 350}, QStringLiteral("组合"));
        ScriptedAnswerer answers;
        answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDCANCEL);
        road.leave(e.form);
        EXPECT_TRUE(e.form.isVisible());
        answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDNO);
        road.leave(e.form);
        EXPECT_FALSE(e.form.isVisible());
        EXPECT_EQ(e.form.result(), 2);
        EXPECT_EQ(answers.pending(), 0);

        Editor unchanged;
        ASSERT_TRUE(unchanged.surface().LoadFromFile(file));
        road.leave(unchanged.form);
        EXPECT_FALSE(unchanged.form.isVisible());
    }
}

// Two lines grouped, 保存退出, and the sketch opened again as a worksheet
// opens it: a click on one of them takes both, a drag moves both and not
// the third line, and 取消组合 lets each be taken alone again.
TEST(EditorPerson, AGroupingIsSavedAndComesBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sketch.kdg"));
    {
        Editor e;
        e.form.SetDrawingFile(file);
        e.form.btnLine->click();
        for (int y : {50, 150, 250})
            e.drag({20, y}, {200, y});
        e.form.btnSelect->click();
        e.click({100, 50});
        e.click({100, 150}, Qt::ControlModifier);
        e.rightClick({400, 350}, QStringLiteral("组合"));
        ASSERT_TRUE(e.line(0)->grouped);
        e.form.btnSaveExit->click();
        ASSERT_EQ(e.form.result(), 1);
    }
    Editor e;
    e.form.SetDrawingFile(file);
    ASSERT_TRUE(e.surface().LoadFromFile(file));
    e.surface().ZoomTo(1.0);
    e.click({100, 150});
    EXPECT_TRUE(e.line(0)->selected);
    EXPECT_TRUE(e.line(1)->selected);
    EXPECT_FALSE(e.line(2)->selected);
    e.drag({100, 150}, {100, 170});
    EXPECT_EQ(e.line(0)->GetStartPoint(), QPoint(20, 70));
    EXPECT_EQ(e.line(1)->GetStartPoint(), QPoint(20, 170));
    EXPECT_EQ(e.line(2)->GetStartPoint(), QPoint(20, 250));

    e.rightClick({400, 350}, QStringLiteral("取消组合"));
    EXPECT_FALSE(e.line(0)->grouped);
    e.click({400, 350});  // empty paper
    e.click({100, 170});
    EXPECT_FALSE(e.line(0)->selected);
    EXPECT_TRUE(e.line(1)->selected);
    ScriptedAnswerer answers;
    answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDNO);
    e.form.btnCancel->click();
    EXPECT_EQ(answers.pending(), 0);
}

// A text being typed when another tool is chosen becomes a text shape, and
// the keys go to the canvas again: Esc afterwards throws nothing away, and
// leaving asks about the text.
TEST(EditorPerson, ChoosingAnotherToolKeepsTheTypedText) {
    Editor e;
    e.form.btnText->click();
    e.click({300, 300});
    QLineEdit *box = e.surface().textEditor();
    ASSERT_NE(box, nullptr);
    typeText(box, QStringLiteral("标高"));
    e.form.btnRect->click();
    EXPECT_FALSE(box->isVisible());
    ASSERT_EQ(e.drawing().shapeCount(), 1);
    ASSERT_EQ(e.drawing().shape(0)->kind(), OGLShape::TextKind);
    EXPECT_EQ(static_cast<OGLTexture *>(e.drawing().shape(0))->GetText(), QStringLiteral("标高"));
    EXPECT_EQ(e.surface().tool, TOpenGLPanel::ToolRectangle);
    EXPECT_EQ(QApplication::focusWidget(), e.form.OGLPnl1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(e.drawing().shapeCount(), 1);
    EXPECT_TRUE(Drawing::isVisible(e.drawing().shape(0)));
    EXPECT_TRUE(e.surface().modified());
    ScriptedAnswerer answers;
    answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDCANCEL);
    e.form.btnCancel->click();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_TRUE(e.form.isVisible());
}

// The font chosen for new texts leaves the 字体 button as it was (its size,
// its font, the canvas below it): the button's tip names the choice.
TEST(EditorPerson, ALargeTextFontLeavesTheFontButtonAndTheCanvasInPlace) {
    Editor e;
    QApplication::sendPostedEvents();
    const QSize button = e.form.pnlText->size();
    const QFont buttonFont = e.form.pnlText->font();
    const QRect canvas = e.form.OGLPnl1->geometry();
    ScriptedAnswerer answers;
    answers.expect(Modal::Kind::Font).replyFont(QFont(QStringLiteral("宋体"), 28));
    e.form.pnlText->click();
    QApplication::sendPostedEvents();
    e.form.layout()->activate();
    EXPECT_EQ(e.form.pnlText->size(), button);
    EXPECT_EQ(e.form.pnlText->font(), buttonFont);
    EXPECT_EQ(e.form.OGLPnl1->geometry(), canvas);
    EXPECT_TRUE(e.form.pnlText->toolTip().contains(QStringLiteral("28"))) << e.form.pnlText->toolTip().toStdString();
    EXPECT_EQ(e.surface().font.size, 28);
    // A new text takes the choice.
    e.form.btnText->click();
    e.click({300, 300});
    QTest::keyClicks(e.surface().textEditor(), QStringLiteral("ab"));
    QTest::keyClick(e.surface().textEditor(), Qt::Key_Return);
    ASSERT_EQ(e.drawing().shapeCount(), 1);
    EXPECT_EQ(static_cast<OGLTexture *>(e.drawing().shape(0))->GetFontSize(), 28);
}

// ---- Handles, Shift drags and texts ----------------------------------------------

// An ellipse or rectangle drawn in any direction spans (100,100)-(230,190);
// its handle shown at a corner or edge, dragged in steps of more than a
// handle's width (also across the opposite edge), moves that corner or edge.
TEST(EditorPerson, EveryHandleMovesTheEdgeItShows) {
    const QPoint tl(100, 100), tr(230, 100), bl(100, 190), br(230, 190);
    const struct Case {
        const char *name;
        bool ellipse;
        QPoint from, to;                // drawn from, to
        QPoint grab;                    // the handle
        std::vector<QPoint> steps;      // the pointer's path from it
        QPoint topLeft, bottomRight;    // the box afterwards
    } cases[] = {
        {"ellipse up-left", true, br, tl, tl, {{112, 112}, {125, 125}}, {125, 125}, br},
        {"ellipse up-right", true, bl, tr, tl, {{112, 112}, {125, 125}}, {125, 125}, br},
        {"ellipse down-left", true, tr, bl, br, {{220, 180}, {205, 165}}, tl, {205, 165}},
        {"ellipse down-right", true, tl, br, br, {{220, 180}, {205, 165}}, tl, {205, 165}},
        {"ellipse up-left, top edge", true, br, tl, {165, 100}, {{165, 110}, {165, 120}}, {100, 120}, br},
        {"ellipse across the right edge", true, tl, br, tl, {{180, 120}, {260, 140}, {280, 150}}, {230, 150},
         {280, 190}},
        {"rectangle across the bottom edge", false, tl, br, tl, {{120, 170}, {140, 220}, {150, 240}}, {150, 190},
         {230, 240}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        (c.ellipse ? e.form.btnCircel : e.form.btnRect)->click();
        e.drag(c.from, c.to);
        ASSERT_EQ(e.drawing().shapeCount(), 1);
        auto *box = static_cast<OGLBoxShape *>(e.drawing().shape(0));
        EXPECT_EQ(box->GetTopLeft(), tl);
        EXPECT_EQ(box->GetBottomRight(), br);
        e.form.btnSelect->click();
        e.click({165, 100});  // on the top edge of both shapes
        ASSERT_TRUE(box->selected);
        QTest::mousePress(&e.surface(), Qt::LeftButton, {}, c.grab);
        for (QPoint p : c.steps)
            e.move(p);
        QTest::mouseRelease(&e.surface(), Qt::LeftButton, {}, c.steps.back());
        EXPECT_EQ(box->GetTopLeft(), c.topLeft);
        EXPECT_EQ(box->GetBottomRight(), c.bottomRight);
    }
}

// Each drag bends its own offset from where that drag began; letting Shift
// go before the button leaves the line under the pointer.
TEST(EditorPerson, ShiftBendsEachDragFromItsOwnStart) {
    struct Step {
        QPoint at;
        bool shift;
    };
    const struct Case {
        const char *name;
        std::vector<std::vector<Step>> drags;  // press, moves, release
        QPoint moved;
    } cases[] = {
        {"two Shift drags",
         {{{{150, 50}, true}, {{160, 52}, true}, {{170, 53}, true}},
          {{{170, 50}, true}, {{180, 51}, true}, {{190, 52}, true}}},
         {40, 0}},
        {"Shift let go before the button",
         {{{{150, 50}, true}, {{160, 52}, true}, {{170, 53}, true}, {{190, 56}, false}}},
         {40, 6}},
        {"Shift pressed during the drag",
         {{{{150, 50}, false}, {{160, 50}, false}, {{180, 55}, true}}},
         {30, 0}},
        {"a free drag after a Shift drag",
         {{{{150, 50}, true}, {{170, 53}, true}}, {{{170, 50}, false}, {{180, 60}, false}}},
         {30, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.form.btnLine->click();
        e.drag({100, 50}, {200, 50});
        e.form.btnSelect->click();
        e.click({150, 50});
        OGLLine *line = e.line(0);
        ASSERT_TRUE(line->selected);
        for (const std::vector<Step> &drag : c.drags) {
            auto mods = [](const Step &s) { return s.shift ? Qt::ShiftModifier : Qt::NoModifier; };
            QTest::mousePress(&e.surface(), Qt::LeftButton, mods(drag.front()), drag.front().at);
            for (size_t i = 1; i < drag.size(); ++i)
                e.move(drag[i].at, mods(drag[i]));
            QTest::mouseRelease(&e.surface(), Qt::LeftButton, mods(drag.back()), drag.back().at);
        }
        EXPECT_EQ(line->pt1, QPoint(100, 50) + c.moved);
        EXPECT_EQ(line->pt2, QPoint(200, 50) + c.moved);
    }
}

// A text enlarged with 字体 is taken by a click anywhere on its glyphs, at
// zoom 1 and at zoom 2, and keeps that size through a save.
TEST(EditorPerson, AnEnlargedTextIsHitOverItsWholeHeight) {
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        Editor e;
        e.surface().ZoomTo(zoom);
        e.form.btnText->click();
        e.click({40, 40});
        QTest::keyClicks(e.surface().textEditor(), QStringLiteral("ab"));
        QTest::keyClick(e.surface().textEditor(), Qt::Key_Return);
        ASSERT_EQ(e.drawing().shapeCount(), 1);
        auto *text = static_cast<OGLTexture *>(e.drawing().shape(0));
        e.form.btnSelect->click();
        e.click({45, 45});
        ASSERT_TRUE(text->selected);
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::Font).replyFont(QFont(QStringLiteral("宋体"), 36));
        e.form.mnuSelectedFont->trigger();
        ASSERT_EQ(text->GetFontSize(), 36);
        // 36 pt are 48 pixels; a click 40 pixels below the top takes it.
        e.click({400, 300});
        ASSERT_FALSE(text->selected);
        e.click({45, 80});
        EXPECT_TRUE(text->selected);
        EXPECT_EQ(text->GetFontHeight(), -48);
        EXPECT_EQ(text->baseFontHeight, int(-48 / zoom));
    }
}

// ---- Wide lines ---------------------------------------------------------------

TEST(EditorPerson, WideLinesMeetWithoutANotch) {
    // Two lines of width 4 meeting at a right angle at (100, 100): the outer
    // corner is filled on the surface and in the bitmap picture.
    Editor e;
    e.form.btnLine4->click();
    e.form.btnLine->click();
    e.drag({50, 100}, {100, 100});
    e.drag({100, 100}, {100, 50});
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("p.bmp"));
    e.form.SetPictureFile(bmp);
    ASSERT_TRUE(e.form.btnSaveClick());
    const QImage pictures[] = {e.surface().grab().toImage(), QImage(bmp, "BMP")};
    for (const QImage &image : pictures) {
        ASSERT_FALSE(image.isNull());
        for (QPoint p : {QPoint(100, 100), QPoint(101, 100), QPoint(100, 101)})
            EXPECT_LT(image.pixelColor(p).lightness(), 128) << p.x() << "," << p.y();
    }
}

// ---- A large drawing ------------------------------------------------------------

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QByteArray drawingOf(int count) {
    auto d = testDrawing();
    d->SetBaseBounds({0, 0, 600, 400});
    for (int i = 0; i < count; ++i) {
        const int x = (i * 37) % 500, y = (i * 53) % 300, w = 10 + i % 91, h = 10 + (i * 7) % 91;
        const float width = float(1 + i % 4);
        const quint32 color = quint32(i) * 2654435761u & 0xFFFFFF;
        switch (i % 5) {
        case 0: d->CreateLine({x, y}, {x + w, y + h}, color, width); break;
        case 1: d->CreateRectangle({x, y}, {x + w, y + h}, quint8(i % 3), color, ~color, width); break;
        case 2: d->CreateEllipse({x, y}, {x + w, y + h}, quint8(i % 3), color, ~color, width); break;
        case 3: d->CreateSemiEllipse({x, y}, {x + w, y + h / 3}, quint8(i % 3), color, 0, width); break;
        default: {
            ShapeFont font;
            font.name = QStringLiteral("宋体");
            font.size = 7 + h / 10;
            font.height = -font.pixelSize();
            d->CommitText(QStringLiteral("施工%1").arg(i), {x, y}, font);
        }
        }
    }
    return DrawingFile::Write(*d);
}

// Opened in the editor, dragged on and saved with its picture: all of it on
// the calling thread, so that whatever fails is reported where it is called.
void openDragAndSave(const QString &file, const QString &picture) {
    Editor e;
    QString error;
    ASSERT_TRUE(e.surface().LoadFromFile(file, &error)) << error.toStdString();
    e.surface().repaint();
    e.form.btnSelect->click();
    e.drag({0, 0}, {300, 200});
    e.drag({310, 210}, {200, 100});
    e.form.btnRect->click();
    e.drag({20, 20}, {120, 90});
    e.form.SetDrawingFile(file);
    e.form.SetPictureFile(picture);
    ASSERT_TRUE(e.form.btnSaveClick());
}

TEST(EditorPerson, ALargeDrawingIsLoadedPaintedAndSavedOnTheCallingThread) {
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.kdg")), large = dir.filePath(QStringLiteral("large.kdg"));
    for (const auto &[path, count] : {std::pair(small, 10), std::pair(large, 5000)}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(drawingOf(count));
    }
    openDragAndSave(small, dir.filePath(QStringLiteral("small.bmp")));
    const int before = threadCount();
    openDragAndSave(large, dir.filePath(QStringLiteral("large.bmp")));
    EXPECT_LE(threadCount(), before);
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("large.bmp"))).isNull());
}

} // namespace
