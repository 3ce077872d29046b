#include "TFormShowMessage.h"

#include "MessageDialogTypes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int DesignWidth = 403;
constexpr int DesignHeight = 224;
constexpr int ButtonWidth = 70;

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

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(72, 16, 320, 65);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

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
    setFixedSize(DesignWidth, DesignHeight - Memo1->height());
}

void TFormShowMessage::SetTitle(const QString &caption) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral(" 消息") : caption);
}

void TFormShowMessage::SetText(const QString &text) { Label1->setText(text); }

void TFormShowMessage::SetMessageType(int kind) {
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
        auto *button = new QPushButton(QString::fromUtf8(def.caption), this);
        const int result = def.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons_.append(button);
    }
    const int n = int(buttons_.size());
    const int gap = n > 0 ? (btnShowDetail->x() - ButtonWidth * n) / (n + 1) : 0;
    for (int i = 0; i < n; ++i)
        buttons_[i]->setGeometry(gap * (i + 1) + ButtonWidth * i, btnShowDetail->y(), ButtonWidth,
                                 btnShowDetail->height());
}

void TFormShowMessage::btnShowDetailClick() {
    if (!Memo1->isHidden()) {
        Memo1->hide();
        setFixedHeight(height() - Memo1->height());
    } else {
        Memo1->show();
        setFixedHeight(height() + Memo1->height());
        // With the details read, Enter answers the box.
        if (!buttons_.isEmpty())
            buttons_.first()->setFocus();
    }
}

void TFormShowMessage::reject() { done(mrCancel); }

void TFormShowMessage::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // no button answers Escape
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormShowMessage::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (btnShowDetail->isEnabled())
        btnShowDetail->setFocus();
    else if (!buttons_.isEmpty())
        buttons_.first()->setFocus();
}
