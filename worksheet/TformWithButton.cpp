#include "TformWithButton.h"

#include "CenterController.h"
#include "IMainWindow.h"
#include "ProgramGlobals.h"
#include "QxSpeedButton.h"

TformWithButton::TformWithButton(QWidget *parent) : QWidget(parent) {}

void TformWithButton::LeaveWindowBar() {
    CenterController *controller = ProgramGlobals::centerController();
    if (controller && windowButton) {
        const int removed = int(controller->windowButtons.indexOf(windowButton));
        if (removed >= 0) {
            controller->windowButtons.removeAt(removed);
            for (const QPointer<QxSpeedButton> &button : std::as_const(controller->windowButtons))
                if (button && button->Tag > removed)
                    --button->Tag;
            IMainWindow *main = ProgramGlobals::formMain();
            if (main && main->OpenedDocsPopupTag() > removed)
                main->SetOpenedDocsPopupTag(main->OpenedDocsPopupTag() - 1);
        }
        delete windowButton;
        windowButton = nullptr;
        controller->LayoutWindowButtons();
    }
    windowButton = nullptr;
}
