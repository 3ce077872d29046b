#pragma once
// The push buttons that answer the program's dialogs (确定, 取消 and the
// like), made one way: each has its object name (tests find it by that), its
// caption, what a click does and which Enter presses it. ButtonRow() lines
// them up at the foot of a dialog, at the right.
//
//   btnOK = DialogButton(this, "btnOK", OkCaption, &TformX::btnOKClick, EnterKey::Default);
//   btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject);
//   layout->addLayout(ButtonRow({btnOK, btnCancel}));

#include <QObject>
#include <QPushButton>
#include <QString>

#include <initializer_list>
#include <utility>

class QHBoxLayout;

inline const QString OkCaption = QStringLiteral("确定(&O)");
inline const QString CancelCaption = QStringLiteral("取消(&C)");

// Which Enter presses a button.
enum class EnterKey {
    Default,     // the dialog's default button: Enter anywhere in the dialog
    WhenFocused, // Enter while the button has the focus
    Never,       // Enter presses the default button even while this one has the focus
};

// A push button of dialog, without a connection.
QPushButton *NewDialogButton(QWidget *dialog, const char *objectName, const QString &caption, EnterKey enter);

// A push button of dialog whose click runs slot (a member of dialog or a
// function) in dialog's context.
template <typename Dialog, typename Slot>
QPushButton *DialogButton(Dialog *dialog, const char *objectName, const QString &caption, Slot &&slot,
                          EnterKey enter = EnterKey::WhenFocused) {
    QPushButton *button = NewDialogButton(dialog, objectName, caption, enter);
    QObject::connect(button, &QPushButton::clicked, dialog, std::forward<Slot>(slot));
    return button;
}

// The row at a dialog's foot: the leading widgets at the left, then a stretch,
// then the buttons.
QHBoxLayout *ButtonRow(std::initializer_list<QWidget *> buttons, std::initializer_list<QWidget *> leading = {});
