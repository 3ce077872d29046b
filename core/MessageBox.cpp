// ShowMessageBox and InputQueryDlg: the program's own message dialog and
// one-line input dialog, both reached through the modal seam.

#include "Utility.h"

#include "DialogPlacement.h"
#include "IMainWindow.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "TFormShowMessage.h"
#include "TformInputQuery.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The program's message form with its buttons, captioned as given (in the
// buttons' order) where captions are given.
int showMessageForm(const QString &caption, const QString &text, quint8 kind, quint16 buttons, const QString &detail,
                    const QStringList &captions, quint16 defaultButton = 0) {
    // The lambda captures every argument by reference, so it is valid only while this call is
    // under way; it builds and runs the real form when Modal::messageDialog chooses to show one.
    return Modal::messageDialog(caption, text, kind, buttons, detail, [&] {
        TFormShowMessage form(AskingWindow());
        KeepAboveOwner(&form);
        form.SetTitle(caption);
        form.SetText(text);
        form.SetMessageType(kind);
        form.SetDetail(detail);
        form.SetButtons(buttons);
        form.SetDefaultButton(defaultButton);
        // Captions pair with the form's buttons by position, and extra captions or extra buttons
        // are left as they are: with mbYes | mbNo and one caption, only the first button is
        // relabelled.
        for (int i = 0; i < form.Buttons().size() && i < captions.size(); ++i)
            form.Buttons().at(i)->setText(captions.at(i));
        return form.exec();
    }, defaultButton);
}

} // namespace

int ShowMessageBox(const QString &caption, const QString &text, quint8 kind, quint16 buttons,
                   const QString &detail, quint16 defaultButton) {
    // When a main window exists and its IsInformationShown is false, information notices with OK
    // and yes/no questions are answered without a dialog. An information notice gives OK, and a
    // question gives the default (Yes unless defaultButton is mbNo). With no main window, every
    // message is shown.
    if (IMainWindow *main = ProgramGlobals::formMain(); main && !main->IsInformationShown()) {
        if (kind == mkInformation && (buttons & mbOK))
            return mrOk;
        if (kind == mkQuestion && (buttons & mbYes) && (buttons & mbNo))
            return defaultButton == mbNo ? mrNo : mrYes;
    }
    return showMessageForm(caption, text, kind, buttons, detail, {}, defaultButton);
}

// This never takes the shortcut above: custom captions always show the form, with no default
// button (0).
int ShowChoiceBox(const QString &caption, const QString &text, quint8 kind, quint16 buttons,
                  const QStringList &captions, const QString &detail) {
    return showMessageForm(caption, text, kind, buttons, detail, captions);
}

bool InputQueryDlg(const QString &caption, const QString &prompt, QString &value) {
    Modal::Question question;
    question.kind = Modal::Kind::InputQuery;
    question.caption = caption;
    question.text = prompt;
    // value is both the initial text and, only when accepted, the output; a cancelled query leaves
    // it untouched.
    question.value = value;
    const Modal::Answer answer = Modal::ask(question, [&] {
        TformInputQuery form(AskingWindow());
        KeepAboveOwner(&form);
        form.setWindowTitle(caption);
        form.lblprompt->setText(prompt);
        form.edtInputString->setText(value);
        Modal::Answer a;
        // Only a result of 1 counts as accepted; the text is read either way and dropped on
        // cancel.
        a.accepted = form.exec() == 1;
        a.text = form.edtInputString->text();
        return a;
    });
    if (answer.accepted)
        value = answer.text;
    return answer.accepted;
}
