/*
 * Centres dialogs by moving their frame rectangle onto the centre of the main window's frame or of
 * a screen's available area. CenterOnMainWindow falls back to the screen when the main window is
 * missing or hidden. AskingWindow chooses the window a prompt is parented on, and KeepAboveOwner
 * copies the owner's stay-on-top flag onto the dialog.
 */
#include "DialogPlacement.h"

#include "IMainWindow.h"
#include "ProgramGlobals.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CenterOnMainWindow(QWidget *dialog) {
    IMainWindow *main = ProgramGlobals::formMain();
    QWidget *window = main ? main->GetWidget() : nullptr;
    if (!window || !window->isVisible()) {
        CenterOnScreen(dialog);
        return;
    }
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(window->frameGeometry().center());
    dialog->move(frame.topLeft());
}

void CenterOnScreen(QWidget *dialog) {
    // With neither the dialog's own screen nor a primary screen, the dialog stays where it is.
    QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}

QWidget *AskingWindow() {
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    IMainWindow *main = ProgramGlobals::formMain();
    return main ? main->GetWidget() : nullptr;
}

void KeepAboveOwner(QWidget *dialog) {
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
}
