/*
 * Shows the program's message form modally through Modal::messageDialog, with a callback that
 * fills and runs the form and returns its exec result.
 */
#include "ConfirmMessageBox.h"

#include "Modal.h"
#include "TFormShowMessage.h"

int ShowConfirmMessageBox(const QString &caption, const QString &text, quint8 kind, quint16 buttons) {
    return Modal::messageDialog(caption, text, kind, buttons, QString(), [&] {
        TFormShowMessage form;
        form.SetTitle(caption);
        form.SetText(text);
        form.SetMessageType(kind);
        form.SetButtons(buttons);
        return form.exec();
    });
}
