/*
 * Drives the drawing dialog TFormDraw through its buttons, keys and menus, while ScriptedAnswerer
 * answers the message boxes, colour and font dialogs and property forms it opens. DialogFixture
 * shows a form, gives its drawing fixed text metrics, and owns a temporary folder for saved files.
 * drawLine adds one shape so there is something to save. The tests cover how a file extension
 * picks the picture kind, which files a save writes, when leaving asks about unsaved changes and
 * which result ends the dialog, zoom steps, popup items, colours, and the property and font
 * commands on the selection.
 */
#include "DrawingTestSupport.h"
#include "EditorTestSupport.h"
#include "MessageBoxFlags.h"
#include "OGLLine.h"
#include "OGLTexture.h"
#include "ScriptedAnswerer.h"
#include "TFormDraw.h"
#include "TFormGraphProperty.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the form goes before the temporary folder it may have
// written into is removed.
struct DialogFixture {
    DialogFixture() {
        form.show();
        form.surface()->drawing().setTextMetrics(std::make_shared<FixedTextMetrics>());
    }
    void drawLine() { form.surface()->drawing().CreateLine({10, 10}, {110, 10}, 0, 1); }
    QTemporaryDir dir;
    TFormDraw form;
};

} // namespace

TEST(TFormDraw, PictureKindFromTheExtension) {
    const struct {
        const char *name;
        int kind;
    } cases[] = {{"a.kdg", 1}, {"a.emf", 2}, {"a.WMF", 2}, {"a.BMP", 3}, {"a.jpg", 0}, {"", 0}, {"a", 0}};
    TFormDraw form;
    for (const auto &c : cases) {
        // One form serves every case, so a 0 after a 3 also shows that each call sets the kind
        // afresh.
        form.SetPictureFile(QString::fromLatin1(c.name));
        EXPECT_EQ(form.pictureKind, c.kind) << c.name;
    }
}

TEST(TFormDraw, SaveWritesTheNamedFilesOnly) {
    DialogFixture f;
    f.drawLine();
    // A drawing name of only spaces counts as no name, so this save writes p.emf alone, the single
    // file counted below.
    f.form.SetDrawingFile(QStringLiteral("   "));
    f.form.SetPictureFile(f.dir.filePath("p.emf"));
    EXPECT_TRUE(f.form.btnSaveClick());
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath("p.emf")));
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 1);
    f.form.SetDrawingFile(f.dir.filePath("d.kdg"));
    // A .jpg picture has kind 0, so the save still succeeds but writes only the drawing.
    f.form.SetPictureFile(f.dir.filePath("p.jpg"));
    EXPECT_TRUE(f.form.btnSaveClick());
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath("d.kdg")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("p.jpg")));
    // Neither save cleared the modified flag.
    EXPECT_TRUE(f.form.surface()->modified());
}

TEST(TFormDraw, LeavingAsksOnlyForAChangedDrawing) {
    {
        DialogFixture f;
        // With nothing changed, cancelling closes at once with result 2 and no question.
        ScriptedAnswerer::click(&f.form, QStringLiteral("btnCancel"));
        EXPECT_FALSE(f.form.isVisible());
        EXPECT_EQ(f.form.result(), 2);
    }
    {
        DialogFixture f;
        f.drawLine();
        f.form.surface()->setModified(true);
        ScriptedAnswerer answers;
        // Cancel in the message box keeps the dialog open with the drawing untouched.
        answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？"))
            .buttons(MB_YESNOCANCEL | MB_ICONQUESTION)
            .reply(IDCANCEL);
        ScriptedAnswerer::click(&f.form, QStringLiteral("btnCancel"));
        EXPECT_TRUE(f.form.isVisible());
        // The toolbar's exit button is 取消 as well; No ends with 2.
        answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDNO);
        f.form.btnCopy->click();
        EXPECT_FALSE(f.form.isVisible());
        EXPECT_EQ(f.form.result(), 2);
    }
    {
        // Saved, then 取消 still asks; Yes saves and ends with 1.
        DialogFixture f;
        f.form.SetDrawingFile(f.dir.filePath("d.kdg"));
        f.drawLine();
        f.form.surface()->setModified(true);
        f.form.btnSaveFile->click();
        // savedOnce records that a save has gone through; the failing-save test shows it stays
        // false when writing fails.
        EXPECT_TRUE(f.form.savedOnce());
        ScriptedAnswerer answers;
        answers.expectMessageBox(QStringLiteral("图形已经修改，是否需要保存？")).reply(IDYES);
        // Escape leaves the same way as the cancel buttons.
        QTest::keyClick(&f.form, Qt::Key_Escape);
        EXPECT_EQ(f.form.result(), 1);
    }
}

TEST(TFormDraw, AFailingSaveKeepsTheDialogOpen) {
    DialogFixture f;
    f.drawLine();
    // The folder "missing" is never created, so writing the drawing fails.
    f.form.SetDrawingFile(f.dir.filePath("missing/d.kdg"));
    ScriptedAnswerer answers;
    // The failure is reported in a system message box, answered with OK.
    answers.expect(Modal::Kind::SystemMessageBox).reply(IDOK);
    ScriptedAnswerer::click(&f.form, QStringLiteral("btnSaveExit"));
    EXPECT_TRUE(f.form.isVisible());
    // The dialog stays open and does not end with the saved result 1.
    EXPECT_NE(f.form.result(), 1);
    EXPECT_FALSE(f.form.savedOnce());
}

TEST(TFormDraw, EnterInTheTextBoxDoesNotCloseTheDialog) {
    DialogFixture f;
    f.form.btnText->click();
    TOpenGLPanel *s = f.form.surface();
    // With the text tool active, a click on the surface opens the in-place text editor at that
    // point.
    QTest::mouseClick(s, Qt::LeftButton, {}, {40, 40});
    ASSERT_TRUE(s->textEditor());
    QTest::keyClicks(s->textEditor(), QStringLiteral("ab"));
    // Return is taken by the editor and commits the text as one shape; it must not reach the
    // dialog and close it.
    QTest::keyClick(s->textEditor(), Qt::Key_Return);
    EXPECT_TRUE(f.form.isVisible());
    EXPECT_EQ(s->drawing().shapeCount(), 1);
}

TEST(TFormDraw, ZoomButtonsFollowTheSurface) {
    DialogFixture f;
    f.form.btnZoomin->click();
    f.form.btnZoomin->click();
    f.form.btnZoomBack->click();
    f.form.btnZoomin->click();
    // After two steps in and Back, one step in gives 1.2.
    EXPECT_DOUBLE_EQ(f.form.surface()->GetZoomFactor(), 1.2);
    // Twenty more steps reach the top factor, wherever the surface caps it.
    for (int i = 0; i < 20; ++i)
        f.form.btnZoomin->click();
    const double top = f.form.surface()->GetZoomFactor();
    f.form.btnZoomout->click();
    EXPECT_LT(f.form.surface()->GetZoomFactor(), top);
    // runningZoom is expected to track the surface's factor after each click.
    EXPECT_DOUBLE_EQ(f.form.runningZoom, f.form.surface()->GetZoomFactor());
}

TEST(TFormDraw, PopupItemsAndColours) {
    DialogFixture f;
    // With nothing selected, the popup hides cut, font and property.
    f.form.pmDrawPopup();
    EXPECT_FALSE(f.form.mnuDoCut->isVisible());
    EXPECT_FALSE(f.form.mnuSelectedFont->isVisible());
    EXPECT_FALSE(f.form.mnuProperty->isVisible());
    f.form.btnCrop->click();
    f.form.surface()->drawing().CommitText(QStringLiteral("a"), {5, 5}, ShapeFont{});
    // One committed and selected text shape is enough for all three items to show.
    f.form.surface()->SelectAll();
    f.form.pmDrawPopup();
    EXPECT_TRUE(f.form.mnuDoCut->isVisible());
    EXPECT_TRUE(f.form.mnuSelectedFont->isVisible());
    EXPECT_TRUE(f.form.mnuProperty->isVisible());

    ScriptedAnswerer answers;
    answers.expect(Modal::Kind::Color).replyColor(Qt::red);
    f.form.pnlForeColor->click();
    // Colours are stored with red in the lowest byte, so Qt::red reads back as 0x0000FF.
    EXPECT_EQ(f.form.surface()->penColor, 0x0000FFu);
    // Swapping exchanges pen and back colours; the pen becomes white, so white was the back colour
    // before.
    f.form.lblExchange->click();
    EXPECT_EQ(f.form.surface()->penColor, 0xFFFFFFu);
    EXPECT_EQ(f.form.surface()->backColor, 0x0000FFu);
}

TEST(TFormDraw, PropertiesApplyColourAndWidthToTheSelection) {
    DialogFixture f;
    Drawing &d = f.form.surface()->drawing();
    OGLLine *line = d.CreateLine({10, 10}, {110, 10}, 0x00FF00, 2);
    OGLLine *other = d.CreateLine({10, 50}, {110, 50}, 0, 1);
    line->selected = true;
    // The flag is cleared first so that the check below shows the property command set it.
    d.modified = false;
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("TFormGraphProperty")).withForm<TFormGraphProperty>([](TFormGraphProperty *p) {
        // The form opens filled with the selected line's colour and width.
        EXPECT_EQ(p->LineColor(), 0x00FF00u);
        EXPECT_EQ(p->LineWidth(), 2);
        p->SetLineColor(0x0000FF);
        p->SetLineWidth(4);
        return 1;
    });
    f.form.mnuPropertyClick();
    EXPECT_EQ(line->penColor, 0x0000FFu);
    EXPECT_EQ(line->width, 4.0f);
    // The unselected line keeps its colour.
    EXPECT_EQ(other->penColor, 0u);
    EXPECT_TRUE(d.modified);
    // Replying 2 closes the form without applying anything, so the width stays 4.
    answers.expectForm(QStringLiteral("TFormGraphProperty")).reply(2);
    f.form.mnuPropertyClick();
    EXPECT_EQ(line->width, 4.0f);
}

TEST(TFormDraw, FontCommandMarksTheDrawingModified) {
    DialogFixture f;
    Drawing &d = f.form.surface()->drawing();
    OGLTexture *t = d.CommitText(QStringLiteral("ab"), {10, 10}, ShapeFont{});
    t->selected = true;
    // Cleared here so that the font command alone accounts for the flag.
    d.modified = false;
    ScriptedAnswerer answers;
    QFont font(QStringLiteral("宋体"), 20);
    answers.expect(Modal::Kind::Font).replyFont(font);
    f.form.mnuSelectedFontClick();
    // The chosen font's point size of 20 reaches the selected text.
    EXPECT_EQ(t->GetFontSize(), 20);
    EXPECT_TRUE(d.modified);
}
// No label of the bars is cut, at the editor's size nor at its smallest.
TEST(TFormDraw, ToolLabelsAreWhole) {
    TFormDraw form;
    form.show();
    // The test checks both the size the form opens at and its minimum size.
    for (const QSize size : {form.size(), form.minimumSize()}) {
        form.resize(size);
        // Processing events lets the layouts apply the new size before the widths are read.
        QCoreApplication::processEvents();
        for (const QAbstractButton *b : form.findChildren<QAbstractButton *>())
            if (!b->text().isEmpty()) {
                // A button narrower than its size hint would cut its label.
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " at " << size.width();
            }
    }
}
