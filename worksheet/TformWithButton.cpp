/*
 * Keeps a project window and its window-bar button in step, and places the window in the main
 * window's MDI area. ShowTitle and LeaveWindowBar both reach the bar through the CenterController
 * from ProgramGlobals, and lay it out again after changing it. When LeaveWindowBar removes a
 * button, it lowers by one the tags above the removed position in windowButtons, and the
 * opened-documents popup tag as well. PlaceInMainWindow wraps the window in a hidden sub-window,
 * and ShowMaximizedIn shows it afterwards.
 */
#include "TformWithButton.h"

#include "CenterController.h"
#include "IMainWindow.h"
#include "ProgramGlobals.h"
#include "QxSpeedButton.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TformWithButton::TformWithButton(QWidget *parent) : QWidget(parent) {}

void TformWithButton::ShowTitle(const QString &newTitle) {
    title = newTitle;
    setWindowTitle(newTitle);
    // Only the bar is laid out again; a window without a button only changes its caption.
    if (windowButton) {
        windowButton->SetFullCaption(newTitle);
        if (CenterController *controller = ProgramGlobals::centerController())
            controller->LayoutWindowButtons();
    }
}

void TformWithButton::LeaveWindowBar() {
    CenterController *controller = ProgramGlobals::centerController();
    if (controller && windowButton) {
        const int removed = int(controller->windowButtons.indexOf(windowButton));
        // Example: removing position 2 of five buttons turns tags 3 and 4 into 2 and 3. A popup
        // tag of 4 becomes 3, and a popup tag of 2 stays 2.
        if (removed >= 0) {
            controller->windowButtons.removeAt(removed);
            for (const QPointer<QxSpeedButton> &button : std::as_const(controller->windowButtons))
                if (button && button->Tag > removed)
                    --button->Tag;
            IMainWindow *main = ProgramGlobals::formMain();
            if (main && main->OpenedDocsPopupTag() > removed)
                main->SetOpenedDocsPopupTag(main->OpenedDocsPopupTag() - 1);
        }
        // The button is freed even when it was not found in windowButtons.
        delete windowButton;
        windowButton = nullptr;
        controller->LayoutWindowButtons();
    }
    // Without a controller, the pointer is dropped without freeing the button.
    windowButton = nullptr;
}

QMdiSubWindow *TformWithButton::PlaceInMainWindow(const std::function<void()> &onActivate) {
    IMainWindow *main = ProgramGlobals::formMain();
    QMdiArea *area = main ? main->GetMdiArea() : nullptr;
    if (!area) {
        // With no MDI area, the window is a top-level widget and frees itself when closed.
        setAttribute(Qt::WA_DeleteOnClose);
        return nullptr;
    }
    auto *subWindow = new QMdiSubWindow;
    subWindow->setWidget(this);
    // The sub-window owns the window as its widget, so closing the sub-window frees both.
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    area->addSubWindow(subWindow);
    // The sub-window stays hidden until ShowMaximizedIn shows it.
    subWindow->hide();

    // The receiver is this, so the connection ends when the window is freed. onActivate runs only
    // when the state changes from inactive to active, not on other state changes.
    connect(subWindow, &QMdiSubWindow::windowStateChanged, this,
            [onActivate](Qt::WindowStates oldState, Qt::WindowStates newState) {
                if ((newState & Qt::WindowActive) && !(oldState & Qt::WindowActive))
                    onActivate();
            });
    return subWindow;
}

void TformWithButton::ShowMaximizedIn(QMdiSubWindow *subWindow) {
    if (subWindow) {
        subWindow->showMaximized();
        if (QMdiArea *area = subWindow->mdiArea())
            area->setActiveSubWindow(subWindow);
    } else {
        showMaximized();
        activateWindow();
    }
}
