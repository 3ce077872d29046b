/*
 * Builds a message dialog whose layout Arrange recomputes after every change of text, buttons or
 * detail visibility. The text label sits in a scroll area that grows with the text up to the
 * screen's room. The buttons, the detail button and the detail box are placed below that area.
 * Buttons come from a fixed table of bits, captions and results, and each one closes the dialog
 * with done(result). showEvent puts focus on the button whose bit was set as default, and Escape
 * is swallowed.
 */
#include "TFormShowMessage.h"

#include "MessageDialogTypes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <climits>

namespace {

// The design size matches what Arrange produces for the least text: 72 + 320 + 11 = 403 wide, and
// 224 high with the detail open.
constexpr int DesignWidth = 403;
constexpr int DesignHeight = 224;
constexpr int ButtonWidth = 70;
// The text's place: its left and top, its least size and the margin right
// of it; the gap under it to the buttons.
constexpr int TextLeft = 72;
constexpr int TextTop = 16;
constexpr int TextWidth = 320;
constexpr int TextHeight = 65;
// 403 - 72 - 320 = 11.
constexpr int TextRightMargin = DesignWidth - TextLeft - TextWidth;
constexpr int TextGap = 16;
// The detail button's left from the window's right, the detail text under
// the buttons, and the margin under the buttons of a folded window.
constexpr int DetailRightOffset = 103;
constexpr int MemoMargin = 5;
constexpr int MemoOffset = 31;
constexpr int BottomMargin = 13;
// Room kept on the screen for the window frame.
constexpr int FrameAllowance = 80;

// One row of the table: its bit in the SetButtons mask, its UTF-8 caption, and the value done()
// returns when the button is clicked.
struct ButtonDef {
    quint16 bit;
    const char *caption;
    int result;
};

// Creation and layout order (0x200 before 0x100).
constexpr ButtonDef ButtonDefs[] = {
    {mbYes, "是(&Y)", mrYes},          {mbNo, "否(&N)", mrNo},
    {mbOK, "确定(&O)", mrOk},          {mbCancel, "取消(&C)", mrCancel},
    {mbAbort, "退出(&B)", mrAbort},    {mbRetry, "重试(&R)", mrRetry},
    {mbIgnore, "忽略(&I)", mrIgnore},  {mbAll, "全部(&A)", mrAll},
    {mbYesToAll, "全部都是(&S)", mrYesToAll}, {mbNoToAll, "全部都不(&T)", mrNoToAll},
};

// Every icon is made hidden at the same place, and SetMessageType shows at most one of them.
QLabel *makeIcon(QWidget *parent, const char *name, QStyle::StandardPixmap pixmap) {
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(17, 17, 41, 41);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(QApplication::style()->standardIcon(pixmap).pixmap(32, 32));
    label->hide();
    return label;
}

} // namespace

TFormShowMessage::TFormShowMessage(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormShowMessage"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));

    // The text grows the window; past the screen it scrolls.
    textArea_ = new QScrollArea(this);
    textArea_->setObjectName(QStringLiteral("textArea"));
    textArea_->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the label keeps the size Arrange gives it, and the area scrolls whenever
    // that size exceeds the area.
    textArea_->setWidgetResizable(false);
    textArea_->viewport()->setAutoFillBackground(false);
    textArea_->setGeometry(TextLeft, TextTop, TextWidth, TextHeight);
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setAutoFillBackground(false);
    textArea_->setWidget(Label1);
    Label1->resize(TextWidth, TextHeight);

    imgWarning = makeIcon(this, "imgWarning", QStyle::SP_MessageBoxWarning);
    imgInformation = makeIcon(this, "imgInformation", QStyle::SP_MessageBoxInformation);
    imgConfirm = makeIcon(this, "imgConfirm", QStyle::SP_MessageBoxQuestion);
    imgError = makeIcon(this, "imgError", QStyle::SP_MessageBoxCritical);

    btnShowDetail = new QPushButton(QStringLiteral("详细信息>>(&D)"), this);
    btnShowDetail->setObjectName(QStringLiteral("btnShowDetail"));
    btnShowDetail->setGeometry(300, 97, 93, 25);
    connect(btnShowDetail, &QPushButton::clicked, this, &TFormShowMessage::btnShowDetailClick);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(5, 128, 393, 89);
    Memo1->setReadOnly(true);

    // The detail starts folded away.
    Memo1->hide();
    // Lays out the empty text with no buttons once, so the window has its folded design size
    // before any setter runs.
    Arrange();
}

void TFormShowMessage::Arrange() {
    // The screen's room: the window may be as large as it, with the detail
    // open and the frame around it.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // Without any screen, the room falls back to 1024×768. There, maxWidth is max(320, 1024 - 80 -
    // 72 - 11) = 861 and maxHeight is max(65, 768 - 80 - 159) = 529.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int chrome = DesignHeight - TextHeight; // buttons, gaps and the detail
    const int maxWidth = qMax(TextWidth, room.width() - FrameAllowance - TextLeft - TextRightMargin);
    const int maxHeight = qMax(TextHeight, room.height() - FrameAllowance - chrome);

    // Wider than usual only for a word that does not fit (a long path);
    // one wider than the screen scrolls sideways.
    const int wanted = Label1->fontMetrics()
                           .boundingRect(QRect(0, 0, TextWidth, INT_MAX), Qt::TextWordWrap | Qt::AlignLeft,
                                         Label1->text())
                           .width() +
                       2;
    // Example: text that wraps within 320 gives a wanted width of at most 322 and an area width of
    // 320. A path that measures 900 gives an area width of 861 and a label 900 wide, so the area
    // scrolls sideways.
    const int width = qBound(TextWidth, wanted, maxWidth);
    int labelWidth = qMax(width, wanted);
    int labelHeight = qMax(TextHeight, Label1->heightForWidth(labelWidth));
    const int height = qMin(labelHeight, maxHeight);
    // The label is narrowed by the vertical scroll bar's width only when the text must scroll
    // downward and no sideways scrolling is in use. This keeps lines from hiding under the bar,
    // and the height is then measured again for the new width.
    if (labelHeight > height && labelWidth == width) {
        labelWidth -= textArea_->verticalScrollBar()->sizeHint().width();
        labelHeight = Label1->heightForWidth(labelWidth);
    }
    textArea_->setGeometry(TextLeft, TextTop, width, height);
    Label1->resize(labelWidth, labelHeight);

    const int formWidth = TextLeft + width + TextRightMargin;
    // With the least text height this is 16 + 65 + 16 = 97, the design row of the buttons. The
    // detail button then sits at 403 - 103 = 300, and the detail box at 97 + 31 = 128.
    const int buttonsTop = TextTop + height + TextGap;
    btnShowDetail->move(formWidth - DetailRightOffset, buttonsTop);
    Memo1->setGeometry(MemoMargin, buttonsTop + MemoOffset, formWidth - 2 * MemoMargin, Memo1->height());
    const int n = int(buttons_.size());
    // The gaps are equal and lie left of the detail button. With two buttons the gap is (300 -
    // 140) / 3 = 53, which gives left edges of 53 and 176.
    const int gap = n > 0 ? (btnShowDetail->x() - ButtonWidth * n) / (n + 1) : 0;
    for (int i = 0; i < n; ++i)
        buttons_[i]->setGeometry(gap * (i + 1) + ButtonWidth * i, btnShowDetail->y(), ButtonWidth,
                                 btnShowDetail->height());
    // Folded, the height is 97 + 25 + 13 = 135; with the detail's 89 added it is 224. The fixed
    // size keeps the user from resizing the window.
    const int folded = buttonsTop + btnShowDetail->height() + BottomMargin;
    setFixedSize(formWidth, Memo1->isHidden() ? folded : folded + Memo1->height());
}

void TFormShowMessage::SetTitle(const QString &caption) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("消息") : caption);
}

void TFormShowMessage::SetText(const QString &text) {
    Label1->setText(text);
    // Every new text measures the window again.
    Arrange();
}

void TFormShowMessage::SetMessageType(int kind) {
    // A kind outside 0–3 hides all four icons.
    imgWarning->setVisible(kind == mkWarning);
    imgError->setVisible(kind == mkError);
    imgInformation->setVisible(kind == mkInformation);
    imgConfirm->setVisible(kind == mkQuestion);
}

void TFormShowMessage::SetDetail(const QString &detail) {
    Memo1->setPlainText(detail);
    btnShowDetail->setEnabled(!detail.isEmpty());
}

void TFormShowMessage::SetButtons(quint16 bits) {
    for (const ButtonDef &def : ButtonDefs) {
        if (!(bits & def.bit))
            continue;
        // Captions are UTF-8 in the table. Each result is captured by value, so the lambda does
        // not depend on the loop variable.
        auto *button = new QPushButton(QString::fromUtf8(def.caption), this);
        const int result = def.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons_.append(button);
        // The bits are kept parallel to buttons_, so showEvent can find the default button by its
        // bit.
        buttonBits_.append(def.bit);
    }
    Arrange();
}

void TFormShowMessage::btnShowDetailClick() {
    // Each toggle runs Arrange again, which reads Memo1's visibility to choose the folded or the
    // open height.
    if (!Memo1->isHidden()) {
        Memo1->hide();
        Arrange();
    } else {
        Memo1->show();
        Arrange();
        // With the details read, Enter answers the box.
        if (!buttons_.isEmpty())
            buttons_.first()->setFocus();
    }
}

void TFormShowMessage::reject() { done(mrCancel); }

void TFormShowMessage::keyPressEvent(QKeyEvent *event) {
    // Escape is consumed here before QDialog::keyPressEvent sees it, because that handler would
    // otherwise call reject and answer mrCancel.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // no button answers Escape
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormShowMessage::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (buttons_.isEmpty())
        return;
    // A default bit that matches none of the buttons made (including 0) gives -1, so focus falls
    // on the first button.
    const qsizetype chosen = buttonBits_.indexOf(defaultButton_);
    buttons_.at(chosen >= 0 ? chosen : 0)->setFocus();
}
