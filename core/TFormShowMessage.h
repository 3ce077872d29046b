#pragma once
// The program's message dialog: an icon by kind, a wrapped text, buttons
// chosen by bits (each closing the dialog with its fixed result) and a
// detail text the user can unfold. Reached only through ShowMessageBox.

#include <QDialog>
#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

class TFormShowMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFormShowMessage(QWidget *owner = nullptr);

    // An empty caption shows "消息".
    void SetTitle(const QString &caption);
    void SetText(const QString &text);
    // 0 warning, 1 error, 2 information, 3 question; any other kind no icon.
    void SetMessageType(int kind);
    // An empty detail disables the detail button.
    void SetDetail(const QString &detail);
    // One button per set bit, left to right in the order Yes, No, OK,
    // Cancel, Abort, Retry, Ignore, All, YesToAll, NoToAll, sharing the width
    // left of the detail button with equal gaps.
    void SetButtons(quint16 buttons);
    // The answer (a button bit) the dialog starts on; otherwise its first
    // button. The detail button never does: Enter answers.
    void SetDefaultButton(quint16 button) { defaultButton_ = button; }

    // The buttons made by SetButtons, left to right.
    const QList<QPushButton *> &Buttons() const { return buttons_; }

    QLabel *Label1 = nullptr;
    QLabel *imgWarning = nullptr;
    QLabel *imgInformation = nullptr;
    QLabel *imgConfirm = nullptr;
    QLabel *imgError = nullptr;
    QPushButton *btnShowDetail = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

public slots:
    // Shows or hides the detail text, growing or shrinking the window.
    void btnShowDetailClick();
    // Closing by the title bar answers 2, as Cancel.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Sizes the text's area to the text (up to the screen, then it
    // scrolls) and places the buttons, the detail and the window below it.
    void Arrange();

    QScrollArea *textArea_ = nullptr;
    QList<QPushButton *> buttons_;
    QList<quint16> buttonBits_;
    quint16 defaultButton_ = 0;
};
