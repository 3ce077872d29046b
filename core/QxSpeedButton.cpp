/*
 * A checkable tool button standing for one edit window in the controller's list of window buttons.
 * A left click brings the window's project page forward, shows a document's sheet, maximizes the
 * window, and checks this button while unchecking the others. A left double-click closes the
 * window. A right-button release opens the opened-documents popup at the cursor with the button's
 * Tag. The main window's painting is frozen around the click's steps.
 */
#include "QxSpeedButton.h"

#include "CenterController.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "IMainWindow.h"
#include "INavigator.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace {

QIcon docGlyph() {
    // Uses the :/DocGlyph resource when it is built in, else the style's generic file icon.
    if (QFile::exists(QStringLiteral(":/DocGlyph")))
        return QIcon(QStringLiteral(":/DocGlyph"));
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

QxSpeedButton::QxSpeedButton(QWidget *owner, bool isDocument_, IEditWindow *window_)
    : QToolButton(owner), isDocument(isDocument_), window(window_) {
    setObjectName(QStringLiteral("QxSpeedButton"));
    // document is set only for a document button that has a window, and ButtonClick shows a sheet
    // only then.
    if (isDocument && window)
        document = window->AsDocument();
    setIcon(docGlyph());
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCheckable(true);
    connect(this, &QToolButton::clicked, this, &QxSpeedButton::ButtonClick);
    if (window)
        setToolTip(window->GetCaption());
}

QxSpeedButton::~QxSpeedButton() = default;

void QxSpeedButton::SetFullCaption(const QString &caption) {
    fullCaption_ = caption;
    setText(caption);
}

void QxSpeedButton::SetDown(bool down) {
    setChecked(down);
    if (!down)
        return;
    if (CenterController *controller = ProgramGlobals::centerController()) {
        // Entries held by QPointer may already be destroyed, so null ones are skipped.
        for (const QPointer<QxSpeedButton> &other : controller->windowButtons)
            if (other && other != this)
                other->setChecked(false);
    }
}

void QxSpeedButton::ButtonClick() {
    IMainWindow *main = ProgramGlobals::formMain();
    if (main)
        main->FreezePainting(true);
    // The window's project comes to the front with it, and a worksheet
    // whose sheet a folder's click hid shows it again.
    if (window && window->GetProjectFile())
        if (INavigator *navigator = ProgramGlobals::formContent())
            navigator->BringPageForward(window->GetProjectFile()->tabSheet);
    if (document)
        document->SetSheetVisible(true);
    if (window)
        window->MaximizeWindow();
    SetDown(true);
    if (main) {
        main->SetOpenedDocsPopupTag(Tag);
        main->FreezePainting(false);
    }
}

void QxSpeedButton::ButtonDblClick() {
    // The window frees this button when it closes, so close it once the
    // button's own event has finished.
    QPointer<QxSpeedButton> self(this);
    QTimer::singleShot(0, [self] {
        if (self && self->window)
            self->window->CloseWindow();
    });
}

void QxSpeedButton::ButtonMouseUp(Qt::MouseButton button, const QPoint &pos) {
    if (button != Qt::RightButton)
        return;
    if (IMainWindow *main = ProgramGlobals::formMain()) {
        main->SetOpenedDocsPopupTag(Tag);
        main->PopupOpenedDocs(Tag, mapToGlobal(pos));
    }
}

void QxSpeedButton::mouseDoubleClickEvent(QMouseEvent *event) {
    // Only the left button closes the window; other double-clicks get the base handling.
    if (event->button() == Qt::LeftButton) {
        ButtonDblClick();
        event->accept();
        return;
    }
    QToolButton::mouseDoubleClickEvent(event);
}

void QxSpeedButton::mouseReleaseEvent(QMouseEvent *event) {
    QToolButton::mouseReleaseEvent(event);
    // The position is in button coordinates; ButtonMouseUp maps it to the screen for the popup.
    ButtonMouseUp(event->button(), event->position().toPoint());
}
