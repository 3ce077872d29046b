/*
 * Builds the "图形属性" dialog: a flat button that shows and edits a line colour, four radio buttons
 * for widths of 1 to 4 pixels, and OK and Cancel buttons that end it with 1 and 2. Colours are
 * kept as 0xBBGGRR. SetLineColor stores the colour and repaints the button. pnlLineColorClick
 * seeds the colour picker with that stored value and feeds the choice back through SetLineColor.
 */
#include "TFormGraphProperty.h"

#include "DialogButtons.h"
#include "Modal.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormGraphProperty::TFormGraphProperty(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormGraphProperty"));
    setWindowTitle(QStringLiteral("图形属性"));
    resize(299, 146);
    auto *layout = new QVBoxLayout(this);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("线颜色："), this));
    pnlLineColor = new QPushButton(QStringLiteral("点击修改颜色"), this);
    pnlLineColor->setObjectName(QStringLiteral("pnlLineColor"));
    pnlLineColor->setFlat(true);
    pnlLineColor->setAutoFillBackground(true);
    pnlLineColor->setAutoDefault(false);
    connect(pnlLineColor, &QPushButton::clicked, this, [this] { pnlLineColorClick(); });
    colorRow->addWidget(pnlLineColor);
    layout->addLayout(colorRow);
    auto *group = new QGroupBox(QStringLiteral("线宽"), this);
    auto *widths = new QHBoxLayout(group);
    auto *buttons = new QButtonGroup(this);
    // The button group makes the four radios exclusive. Index i stands for width i + 1, so
    // rbWidth1 is 1 pixel.
    for (int i = 0; i < 4; ++i) {
        rbWidth[i] = new QRadioButton(QStringLiteral("%1像素").arg(i + 1), group);
        rbWidth[i]->setObjectName(QStringLiteral("rbWidth%1").arg(i + 1));
        buttons->addButton(rbWidth[i]);
        widths->addWidget(rbWidth[i]);
    }
    layout->addWidget(group);
    // The exec result is 1 for OK and 2 for Cancel.
    btnOk = DialogButton(this, "btnOk", OkCaption, [this] { done(1); });
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, [this] { done(2); });
    layout->addLayout(ButtonRow({btnOk, btnCancel}));
    // Black to start, so the button's palette is set before the dialog is first shown.
    SetLineColor(0);
}

void TFormGraphProperty::SetLineColor(quint32 color) {
    // The top byte is dropped, so only the 24 bits of 0xBBGGRR are kept; red sits in the low byte.
    lineColor_ = color & 0xFFFFFF;
    auto qcolor = [](quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    QPalette p = pnlLineColor->palette();
    p.setColor(QPalette::Button, qcolor(lineColor_));
    p.setColor(QPalette::Window, qcolor(lineColor_));
    // The caption uses the complement so it stays readable. Black 0x000000 gets white text, and
    // green 0x00FF00 gets 0xFF00FF.
    p.setColor(QPalette::ButtonText, qcolor(0xFFFFFF - lineColor_));
    pnlLineColor->setPalette(p);
}

void TFormGraphProperty::SetLineWidth(int width) {
    for (int i = 0; i < 4; ++i)
        rbWidth[i]->setChecked(i + 1 == width);
}

int TFormGraphProperty::LineWidth() const {
    for (int i = 0; i < 4; ++i)
        if (rbWidth[i]->isChecked())
            return i + 1;
    // No radio is checked after, for example, SetLineWidth(0) or SetLineWidth(5).
    return 0;
}

void TFormGraphProperty::pnlLineColorClick() {
    const quint32 c = lineColor_;
    const QColor chosen = Modal::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
    // The picker answers an invalid colour when cancelled, and the old colour stays. Otherwise the
    // colour is repacked as 0xBBGGRR, so pure red (255, 0, 0) becomes 0x0000FF.
    if (chosen.isValid())
        SetLineColor(quint32(chosen.red()) | quint32(chosen.green()) << 8 | quint32(chosen.blue()) << 16);
}
