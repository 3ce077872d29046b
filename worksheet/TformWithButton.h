#pragma once
// Base of every window that shows an item of a project in the main window's
// MDI area (the worksheet window, the outside-document window): what the
// window bar and the project need to find and manage the window.
//
// The members are filled by the derived window when it is created and
// loaded, and by the project when it lists the window among its open windows
// (ProjectFile::documents). A window that points at a project holds it
// (ProjectFile::HoldWindow); the project's destructor sets projectFile to
// none in every window still holding it. The bar button is made for the window
// by CenterController::AddWindowButton and dies with it.

#include <QString>
#include <QWidget>

#include <functional>

class ProjectFile;
class QMdiSubWindow;
class QxSpeedButton;

class TformWithButton : public QWidget {
    Q_OBJECT
public:
    // parent: the widget's parent (none until the MDI area takes it).
    explicit TformWithButton(QWidget *parent = nullptr);

    // Stores the window's position in its project's open windows.
    void SetIndexInProject(int index) { projectIndex = index; }
    // Takes the window's button off the bar (CenterController::windowButtons,
    // the later buttons' tags and the bar popup's tag follow), frees it and
    // re-lays the bar. Nothing without a button.
    void LeaveWindowBar();
    // The window shows a new title: its caption and its bar button.
    void ShowTitle(const QString &newTitle);

    // The window's button on the bar; none for windows without one.
    QxSpeedButton *windowButton = nullptr;
    // The project the window belongs to; none for a preview.
    ProjectFile *projectFile = nullptr;
    // Title of the record shown (caption, save questions, recent entries).
    QString title;
    // Tree key of the record shown.
    double pt = 0;
    // Index in ProjectFile::documents.
    int projectIndex = -1;

protected:
    // Puts the window, hidden, into a sub-window of the main window's MDI
    // area that is freed when it closes; onActivate runs each time that
    // sub-window becomes active. Without an area the window stands alone
    // and is freed when it closes. The sub-window, or none.
    QMdiSubWindow *PlaceInMainWindow(const std::function<void()> &onActivate);
    // Shows the window maximised and active: its sub-window in the MDI area
    // (subWindow), else the window itself.
    void ShowMaximizedIn(QMdiSubWindow *subWindow);
};
