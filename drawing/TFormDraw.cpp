/*
 * Builds the drawing dialog around a canvas host. It has a toolbar of file, clipboard and zoom
 * buttons, a row of exclusive drawing tools, colour and width pickers, a font panel, and save and
 * cancel buttons beside a status bar. Buttons and shortcut actions forward to the surface, which
 * holds the drawing. Each colour panel keeps its value in a widget property and mirrors it into
 * the surface's pen or back colour. Saving writes the drawing file, then the picture file in the
 * format chosen from its suffix; closing asks about unsaved changes.
 */
#include "TFormDraw.h"

#include "DialogButtons.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLSemiEllipse.h"
#include "OGLTexture.h"
#include "ShapeColor.h"
#include "TCanvasPanel.h"
#include "TFormGraphProperty.h"
#include "TOpenGLPanel.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor toQColor(quint32 c) { return ShapeColor::toQColor(c); }
// Packs a colour into 0x00BBGGRR: QColor(10, 20, 30) gives 0x1E140A.
quint32 fromQColor(const QColor &c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }

// A font with no point size, such as one sized in pixels, falls back to 9 points. height is minus
// the pixel height at 96 dpi, rounded to the nearest pixel: 9 pt gives -(864+36)/72 = -12, and 10
// pt gives -13.
ShapeFont toShapeFont(const QFont &f, quint32 color, quint8 charset) {
    ShapeFont s;
    s.charset = charset;
    s.color = color;
    s.name = f.family();
    s.size = f.pointSize() > 0 ? f.pointSize() : 9;
    s.height = -int((qint64(s.size) * 96 + 36) / 72);
    s.style = quint8((f.bold() ? ShapeFont::Bold : 0) | (f.italic() ? ShapeFont::Italic : 0) |
                     (f.underline() ? ShapeFont::Underline : 0) | (f.strikeOut() ? ShapeFont::StrikeOut : 0));
    return s;
}

// Applies colour and width to a shape with a pen.
template <class Shape>
void applyPen(Shape *s, quint32 color, int width, bool keepWidth) {
    // The colour always changes. The width changes only when it is positive and keepWidth is
    // false, and then width and baseWidth change together.
    s->penColor = color;
    if (width > 0 && !keepWidth)
        s->width = s->baseWidth = float(width);
}

} // namespace

// Widgets are built first, then actions and the menu, then connections, and finally the initial
// colours. The colour setup goes through surface(), which needs OGLPnl1 to exist.
TFormDraw::TFormDraw(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormDraw"));
    setWindowTitle(QStringLiteral("绘图"));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    resize(832, 564);
    setFont(QFont(QStringLiteral("宋体"), 9));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);
    // The new button is both stored through the reference and returned, so a caller can keep
    // configuring it.
    auto tool = [&](QToolButton *&b, const char *name, const QString &text, const QString &hint) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint.isEmpty() ? text : hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    tool(btnSave, "btnSave", QStringLiteral("保存"), {});
    tool(btnCopy, "btnCopy", QStringLiteral("退出"), {});
    tool(tbCut, "tbCut", QStringLiteral("剪切"), {});
    tool(tbCopy, "tbCopy", QStringLiteral("复制"), {});
    tool(tbPaste, "tbPaste", QStringLiteral("粘贴"), {});
    tool(tbDelete, "tbDelete", QStringLiteral("删除"), {});
    tool(btnZoomin, "btnZoomin", QStringLiteral("放大"), {});
    tool(btnZoomout, "btnZoomout", QStringLiteral("缩小"), {});
    tool(btnZoomBack, "btnZoomBack", QStringLiteral("原始大小"), {});
    // The drawing tools on a row of their own: no label is cut.
    bar->addStretch();
    bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto *tools = new QButtonGroup(this);
    const struct {
        QToolButton **button;
        const char *name;
        const char *text;
        int tool;
    } toolButtons[] = {
        {&btnSelect, "btnSelect", "选择", TOpenGLPanel::ToolSelect},
        {&btnLine, "btnLine", "直线(按住Shift画正线)", TOpenGLPanel::ToolLine},
        {&btnRect, "btnRect", "矩形(按住Shift画正方形)", TOpenGLPanel::ToolRectangle},
        {&btnSemiCircle, "btnSemiCircle", "画半圆", TOpenGLPanel::ToolSemiCircle},
        {&btnCircel, "btnCircel", "画椭圆(按住Shift画圆)", TOpenGLPanel::ToolEllipse},
        {&btnText, "btnText", "写文字", TOpenGLPanel::ToolText},
        {&btnCrop, "btnCrop", "裁切（选中区域后，点右键确认裁剪）", TOpenGLPanel::ToolCrop},
        {&btnZoom, "btnZoom", "缩放（暂不可用）", TOpenGLPanel::ToolZoom},
    };
    for (const auto &t : toolButtons) {
        const QString text = QString::fromUtf8(t.text);
        // The label is the text up to the first ASCII or full-width opening parenthesis, and the
        // whole text becomes the tooltip. For example, 直线(按住Shift画正线) shows 直线.
        QToolButton *b = tool(*t.button, t.name, text.section(u'(', 0, 0).section(u'（', 0, 0), text);
        b->setCheckable(true);
        tools->addButton(b, t.tool);
    }
    // This only checks the button; the surface is not told about a tool here.
    btnSelect->setChecked(true);
    connect(tools, &QButtonGroup::idClicked, this, [this](int id) { surface()->SetDrawTool(id); });

    auto panel = [&](QPushButton *&b, const char *name, const QString &text, const QString &hint) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setFlat(true);
        // The flat buttons fill their background, so the palette colour set by setPanelColor shows
        // as a swatch.
        b->setAutoFillBackground(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    };
    panel(pnlForeColor, "pnlForeColor", QString(), QStringLiteral("点击修改前景色"));
    panel(pnlBgColor, "pnlBgColor", QString(), QStringLiteral("点击修改背景色"));
    panel(lblExchange, "lblExchange", QStringLiteral("换"), QStringLiteral("交换前景色和背景色"));
    pnlForeColor->setFixedSize(20, 20);
    pnlBgColor->setFixedSize(20, 20);
    QToolButton **widthButtons[] = {&btnLine1, &btnLine2, &btnLine3, &btnLine4};
    const char *widthHints[] = {"线宽１像素", "线宽２像素", "线宽３像素", "线宽４像素"};
    for (int i = 0; i < 4; ++i) {
        QToolButton *b = tool(*widthButtons[i], QStringLiteral("btnLine%1").arg(i + 1).toLatin1().constData(),
                              QString::number(i + 1), QString::fromUtf8(widthHints[i]));
        // Buttons 1 to 4 set the surface's pen width to 1 to 4 pixels. That width is read when new
        // lines are drawn, such as keypad segments.
        connect(b, &QToolButton::clicked, this, [this, i] { surface()->penWidth = i + 1; });
    }
    panel(pnlText, "pnlText", QStringLiteral("字 体"), QStringLiteral("点击修改文字字体"));
    bar->addStretch();

    OGLPnl1 = new TCanvasPanel(this);
    OGLPnl1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The canvas takes all the spare height, with stretch factor 1.
    layout->addWidget(OGLPnl1, 1);
    sb1 = new QStatusBar(this);
    sb1->setObjectName(QStringLiteral("sb1"));
    sb1->setSizeGripEnabled(false);
    auto *buttons = new QHBoxLayout;
    btnSaveExit = DialogButton(this, "btnSaveExit", QStringLiteral("保存退出(&O)"), [this] { btnSaveExitClick(); },
                               EnterKey::Never);
    btnSaveFile = DialogButton(this, "btnSaveFile", QStringLiteral("保存不退出(&S)"), [this] { btnSaveClick(); },
                               EnterKey::Never);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, [this] { btnCancelClick(); }, EnterKey::Never);
    buttons->addWidget(sb1, 1);
    for (QPushButton *b : {btnSaveExit, btnSaveFile, btnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The canvas keeps at least one pixel of surface; the bars keep their
    // labels whole.
    setMinimumSize(std::max(320, layout->minimumSize().width()), 200);

    auto action = [&](QAction *&a, const char *name, const QString &text, const QKeySequence &key) {
        a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // With this shortcut context, the shortcuts fire only while focus is inside this dialog.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    };
    action(actEditCut, "actEditCut", QStringLiteral("剪切(&t)"), QKeySequence(Qt::CTRL | Qt::Key_X));
    action(actEditCopy, "actEditCopy", QStringLiteral("复制(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    action(actEditPaste, "actEditPaste", QStringLiteral("粘贴(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V));
    // With the canvas host focused, Del and Ctrl+A go to its own key handling.
    action(actEditDelete, "actEditDelete", QStringLiteral("删除(&D)"), QKeySequence(Qt::Key_Delete));
    action(actEditSelectAll, "actEditSelectAll", QStringLiteral("全选(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // Cut and copy start disabled; updateEditActions enables them while a visible shape is
    // selected.
    actEditCut->setEnabled(false);
    actEditCopy->setEnabled(false);
    connect(actEditCut, &QAction::triggered, this, [this] { surface()->CutSelected(); });
    connect(actEditCopy, &QAction::triggered, this, [this] { surface()->CopySelected(); });
    connect(actEditPaste, &QAction::triggered, this, [this] { surface()->PasteShapes(); });
    connect(actEditDelete, &QAction::triggered, this, [this] { surface()->DeleteSelected(); });
    connect(actEditSelectAll, &QAction::triggered, this, [this] { surface()->SelectAll(); });
    connect(tbCut, &QToolButton::clicked, actEditCut, &QAction::trigger);
    connect(tbCopy, &QToolButton::clicked, actEditCopy, &QAction::trigger);
    connect(tbPaste, &QToolButton::clicked, actEditPaste, &QAction::trigger);
    connect(tbDelete, &QToolButton::clicked, actEditDelete, &QAction::trigger);

    pmDraw = new QMenu(this);
    pmDraw->setObjectName(QStringLiteral("pmDraw"));
    mnuDoCut = pmDraw->addAction(QStringLiteral("裁剪(&T)"));
    mnuSelectedFont = pmDraw->addAction(QStringLiteral("字体(&T)"));
    mnuProperty = pmDraw->addAction(QStringLiteral("属性(&R)"));
    connect(mnuDoCut, &QAction::triggered, this, [this] { mnuDoCutClick(); });
    connect(mnuSelectedFont, &QAction::triggered, this, [this] { mnuSelectedFontClick(); });
    connect(mnuProperty, &QAction::triggered, this, [this] { mnuPropertyClick(); });
    // The entries are re-evaluated each time just before the menu shows.
    connect(pmDraw, &QMenu::aboutToShow, this, [this] { pmDrawPopup(); });
    connect(OGLPnl1, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { pmDraw->popup(OGLPnl1->mapToGlobal(p)); });

    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnZoomin, &QToolButton::clicked, this, [this] { btnZoominClick(); });
    connect(btnZoomout, &QToolButton::clicked, this, [this] { btnZoomoutClick(); });
    connect(btnZoomBack, &QToolButton::clicked, this, [this] { btnZoomBackClick(); });
    connect(pnlForeColor, &QPushButton::clicked, this, [this] { pnlBgColorClick(pnlForeColor); });
    connect(pnlBgColor, &QPushButton::clicked, this, [this] { pnlBgColorClick(pnlBgColor); });
    connect(lblExchange, &QPushButton::clicked, this, [this] { lblExchangeClick(); });
    connect(pnlText, &QPushButton::clicked, this, [this] { pnlTextClick(); });

    TOpenGLPanel *s = surface();
    // The paper starts white and the pen black, and the panels show the same values.
    s->SetBackColor(0xFFFFFF);
    s->penColor = 0;
    setPanelColor(pnlBgColor, 0xFFFFFF);
    setPanelColor(pnlForeColor, 0);
    setPanelColor(pnlText, 0xFFFFFF);
    // The surface font starts from the dialog's text font, in black.
    s->font = toShapeFont(textFont_, 0, 134);
    showTextFont();
    // After each mouse-up and each paint, cut and copy are re-enabled or disabled to follow the
    // selection.
    connect(s, &TOpenGLPanel::OnMouseUp, this, [this] { updateEditActions(); });
    connect(s, &TOpenGLPanel::OnPaint, this, [this] { updateEditActions(); });
    // The canvas host starts with the focus, so arrows, Tab and the keypad reach the drawing.
    OGLPnl1->setFocus();
}

TOpenGLPanel *TFormDraw::surface() const { return OGLPnl1->surface; }

void TFormDraw::SetPictureFile(const QString &name) {
    pictureFile = name;
    const QString suffix = name.isEmpty() ? QString() : QFileInfo(name).suffix().toLower();
    // The suffix picks the save format: kdg gives 1, emf or wmf gives 2, bmp gives 3, and anything
    // else gives 0, which writes no picture. The comparison is on the lower-cased suffix, so A.EMF
    // counts as emf.
    pictureKind = suffix == u"kdg" ? 1 : (suffix == u"emf" || suffix == u"wmf") ? 2 : suffix == u"bmp" ? 3 : 0;
}

void TFormDraw::setPanelColor(QPushButton *panel, quint32 color) {
    // The stored value is kept as a property, so panelColor returns it exactly; for a system
    // colour, that differs from the RGB the palette paints.
    panel->setProperty("shapeColor", color);
    QPalette p = panel->palette();
    p.setColor(QPalette::Button, toQColor(color));
    p.setColor(QPalette::Window, toQColor(color));
    panel->setPalette(p);
}

quint32 TFormDraw::panelColor(QPushButton *panel) const { return panel->property("shapeColor").toUInt(); }

void TFormDraw::updateEditActions() {
    const Drawing &d = surface()->drawing();
    bool any = false;
    // The loop stops at the first visible selected shape.
    for (int i = 0; i < d.shapeCount() && !any; ++i)
        any = d.shape(i)->selected && Drawing::isVisible(d.shape(i));
    actEditCut->setEnabled(any);
    actEditCopy->setEnabled(any);
}

bool TFormDraw::btnSaveClick() {
    TOpenGLPanel *s = surface();
    // Pending text is committed first, so the save includes it. The drawing file is written only
    // if it has a name, and a failure there skips the picture file.
    surface()->CommitPendingText();
    QString error;
    bool ok = true;
    if (!drawingFile.trimmed().isEmpty())
        ok = s->SaveToFile(drawingFile, &error);
    if (ok) {
        switch (pictureKind) {
        case 1: ok = s->SaveToFile(pictureFile, &error); break;
        case 2: ok = s->SaveToMetafile(pictureFile, &error); break;
        case 3: ok = s->SaveToBitmap(pictureFile, &error); break;
        default: break;
        }
    }
    if (!ok) {
        // If the save gave no error text, a generic failure message is shown.
        Modal::messageBox(this, error.isEmpty() ? QStringLiteral("图形保存失败。") : error,
                          QGuiApplication::applicationDisplayName(), MB_OK | MB_ICONERROR);
        return false;
    }
    savedOnce_ = true;
    // After a successful save, the paper colour at the time of that save is remembered.
    savedPaper_ = s->backColor;
    return true;
}

void TFormDraw::btnSaveExitClick() {
    if (btnSaveClick())
        done(1);
}

void TFormDraw::btnCancelClick() {
    // Pending text is committed first, so it counts toward the modified check.
    surface()->CommitPendingText();
    if (!surface()->modified()) {
        done(2);
        return;
    }
    const int answer = Modal::messageBox(this, QStringLiteral("图形已经修改，是否需要保存？"),
                                         QGuiApplication::applicationDisplayName(),
                                         MB_YESNOCANCEL | MB_ICONQUESTION);
    // Yes saves and closes with 1, but a failed save leaves the dialog open. No closes with 2, and
    // Cancel keeps the dialog.
    if (answer == IDYES) {
        if (btnSaveClick())
            done(1);
    } else if (answer == IDNO) {
        done(2);
    }
}

// Esc and the window's close button go through the same unsaved-changes question.
void TFormDraw::reject() { btnCancelClick(); }

void TFormDraw::SetPaperColor(quint32 color) {
    TOpenGLPanel *s = surface();
    // The modified flag is saved and restored around SetBackColor, so setting the paper from
    // outside does not count as an edit. The font panel and the remembered paper follow the new
    // colour.
    const bool modified = s->modified();
    s->SetBackColor(color);
    s->setModified(modified);
    setPanelColor(pnlBgColor, s->backColor);
    setPanelColor(pnlText, s->backColor);
    savedPaper_ = s->backColor;
}

void TFormDraw::btnZoominClick() {
    // runningZoom is read back from the surface, so the next step starts from what ZoomTo actually
    // set.
    surface()->ZoomTo(runningZoom * 1.2);
    runningZoom = surface()->GetZoomFactor();
}

void TFormDraw::btnZoomoutClick() {
    // The factor is 1/1.2, so zooming out after zooming in returns to about the same zoom.
    surface()->ZoomTo(runningZoom * 0.8333333333333334);
    runningZoom = surface()->GetZoomFactor();
}

void TFormDraw::btnZoomBackClick() {
    surface()->ZoomTo(1.0);
    runningZoom = surface()->GetZoomFactor();
}

void TFormDraw::pnlBgColorClick(QPushButton *panel) {
    // If the dialog is cancelled, the panel keeps its colour, and the surface is still set from
    // that unchanged value.
    const QColor chosen = Modal::getColor(toQColor(panelColor(panel)), this);
    if (chosen.isValid())
        setPanelColor(panel, fromQColor(chosen));
    if (panel == pnlForeColor) {
        surface()->penColor = panelColor(panel);
    } else {
        surface()->SetBackColor(panelColor(panel));
        // A new paper colour also recolours the font panel.
        setPanelColor(pnlText, panelColor(panel));
    }
}

void TFormDraw::lblExchangeClick() {
    TOpenGLPanel *s = surface();
    setPanelColor(pnlForeColor, panelColor(pnlBgColor));
    setPanelColor(pnlBgColor, s->penColor);
    s->penColor = panelColor(pnlForeColor);
    s->SetBackColor(panelColor(pnlBgColor));
    s->refresh();
}

void TFormDraw::pnlTextClick() {
    QFont f = textFont_;
    if (!Modal::getFont(f, this))
        return;
    textFont_ = f;
    showTextFont();
    TOpenGLPanel *s = surface();
    // The surface font keeps its colour and charset; only face, size and style follow the dialog.
    s->font = toShapeFont(f, s->font.color, s->font.charset);
}

void TFormDraw::showTextFont() {
    // A font without a point size is reported as 9 points, as in toShapeFont.
    const int size = textFont_.pointSize() > 0 ? textFont_.pointSize() : 9;
    pnlText->setToolTip(QStringLiteral("点击修改文字字体（现在：%1，%2磅）").arg(textFont_.family()).arg(size));
}

void TFormDraw::mnuDoCutClick() { surface()->CropToSelection(); }

void TFormDraw::mnuSelectedFontClick() {
    // The font dialog starts from the first text shape's font, whether or not it is visible, or
    // else from the dialog's text font. The choice is then applied to every selected text shape,
    // changing style, face and size but not colour.
    Drawing &d = surface()->drawing();
    QFont f = textFont_;
    for (int i = 0; i < d.shapeCount(); ++i)
        if (d.shape(i)->kind() == OGLShape::TextKind) {
            const auto *t = static_cast<OGLTexture *>(d.shape(i));
            // The size is at least 1, so QFont gets a valid point size.
            f = QFont(t->GetFontName(), std::max(1, t->GetFontSize()));
            f.setBold(t->GetFontStyle() & ShapeFont::Bold);
            f.setItalic(t->GetFontStyle() & ShapeFont::Italic);
            f.setUnderline(t->GetFontStyle() & ShapeFont::Underline);
            f.setStrikeOut(t->GetFontStyle() & ShapeFont::StrikeOut);
            break;
        }
    if (!Modal::getFont(f, this))
        return;
    const ShapeFont chosen = toShapeFont(f, 0, 134);
    for (int i = 0; i < d.shapeCount(); ++i) {
        OGLShape *s = d.shape(i);
        if (s->kind() != OGLShape::TextKind || !s->selected)
            continue;
        auto *t = static_cast<OGLTexture *>(s);
        t->SetFontStyle(chosen.style);
        t->SetFontName(chosen.name);
        t->SetFontSize(chosen.size);
    }
    d.modified = true;
    surface()->refresh();
}

void TFormDraw::mnuPropertyClick() {
    // The form opens with the colour of the first visible selected shape, and the width of the
    // first such shape that is not text.
    Drawing &d = surface()->drawing();
    TFormGraphProperty form;
    bool colorTaken = false, widthTaken = false;
    for (int i = 0; i < d.shapeCount(); ++i) {
        OGLShape *s = d.shape(i);
        if (!s->selected || !Drawing::isVisible(s))
            continue;
        quint32 color = 0;
        float width = 0;
        switch (s->kind()) {
        case OGLShape::TextKind: color = static_cast<OGLTexture *>(s)->GetFontColor(); break;
        case OGLShape::LineKind: color = static_cast<OGLLine *>(s)->penColor, width = static_cast<OGLLine *>(s)->width; break;
        case OGLShape::RectangleKind:
            color = static_cast<OGLRectangle *>(s)->penColor, width = static_cast<OGLRectangle *>(s)->width;
            break;
        case OGLShape::EllipseKind:
            color = static_cast<OGLEllipse *>(s)->penColor, width = static_cast<OGLEllipse *>(s)->width;
            break;
        case OGLShape::SemiEllipseKind:
            color = static_cast<OGLSemiEllipse *>(s)->penColor, width = static_cast<OGLSemiEllipse *>(s)->width;
            break;
        }
        if (!colorTaken) {
            form.SetLineColor(color);
            colorTaken = true;
        }
        if (!widthTaken && s->kind() != OGLShape::TextKind) {
            // A fractional width shows as 0: a width of 2.0 shows 2, and 1.5 shows 0.
            form.SetLineWidth(int(width) == width ? int(width) : 0);
            widthTaken = true;
        }
    }
    // Only a dialog result of 1 applies the changes.
    if (Modal::exec(&form) != 1)
        return;
    const quint32 color = form.LineColor();
    const int width = form.LineWidth();
    // Text shapes take only the colour. Shapes with fillStyle 2 keep their width, and a width of 0
    // or less changes no widths.
    for (int i = 0; i < d.shapeCount(); ++i) {
        OGLShape *s = d.shape(i);
        if (!s->selected || !Drawing::isVisible(s))
            continue;
        switch (s->kind()) {
        case OGLShape::TextKind: static_cast<OGLTexture *>(s)->SetFontColor(color); break;
        case OGLShape::LineKind: applyPen(static_cast<OGLLine *>(s), color, width, false); break;
        case OGLShape::RectangleKind: {
            auto *r = static_cast<OGLRectangle *>(s);
            applyPen(r, color, width, r->fillStyle == 2);
            break;
        }
        case OGLShape::EllipseKind: {
            auto *e = static_cast<OGLEllipse *>(s);
            applyPen(e, color, width, e->fillStyle == 2);
            break;
        }
        case OGLShape::SemiEllipseKind: {
            auto *e = static_cast<OGLSemiEllipse *>(s);
            applyPen(e, color, width, e->fillStyle == 2);
            break;
        }
        }
    }
    d.modified = true;
    surface()->refresh();
}

void TFormDraw::pmDrawPopup() {
    const Drawing &d = surface()->drawing();
    bool hasText = false;
    // hasText looks at visible text shapes whether or not they are selected.
    for (int i = 0; i < d.shapeCount() && !hasText; ++i)
        hasText = d.shape(i)->kind() == OGLShape::TextKind && Drawing::isVisible(d.shape(i));
    // Crop appears only with the crop tool, Font only when a visible text shape exists, and
    // Properties only when something is selected.
    mnuDoCut->setVisible(surface()->tool == TOpenGLPanel::ToolCrop);
    mnuSelectedFont->setVisible(hasText);
    mnuProperty->setVisible(d.HasSelection());
}
