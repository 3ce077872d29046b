#pragma once
// What the core needs of an editing window (the base TformWithButton of the
// worksheet window and of the outside-document window). The worksheet
// library implements it; the core holds windows only through it.
//
// A window belongs to one project (none for the shared preview window), has
// at most one button on the open-window bar, and knows the key of its node
// and its position in its project's window list (ProjectFile::documents),
// which the project keeps equal to the list position.
//
// Closing: a window that closes (by the user or by closeWindow) takes its
// button out of CenterController::windowButtons, calls
// ProjectFile::RemoveDocument with its index and re-lays the bar
// (CenterController::LayoutWindowButtons); a worksheet window also records
// itself among the recent worksheets. All calls run on the user-interface
// thread.

#include <QString>

class IDocumentWindow;
class ProjectFile;
class QWidget;
class QxSpeedButton;

class IEditWindow {
public:
    virtual ~IEditWindow() = default;

    // The window itself (the MDI child the main window shows).
    virtual QWidget *GetWindow() = 0;

    // TformWithButton::windowButton: the window's bar button (set by
    // CenterController::AddWindowButton), none before that.
    virtual QxSpeedButton *GetWindowButton() const = 0;
    virtual void SetWindowButton(QxSpeedButton *button) = 0;

    // TformWithButton::projectFile: the owning project, none for a preview.
    // SetProjectFile releases the old project and holds the new one
    // (ProjectFile::ReleaseWindow, HoldWindow), so that the ProjectFile
    // destructor can set it to none in every window still pointing at it;
    // a worksheet window's SetProjectFile also takes over the folder and
    // table name of the project's tree table (none: detached).
    virtual ProjectFile *GetProjectFile() const = 0;
    virtual void SetProjectFile(ProjectFile *project) = 0;

    // TformWithButton::title: the node's caption, shown in the save and
    // close questions.
    virtual QString GetTitle() const = 0;
    // The window's caption (the bar button shows it).
    virtual QString GetCaption() const = 0;
    // The record was renamed: title, caption and bar button follow.
    virtual void Retitle(const QString &title) = 0;

    // TformWithButton::pt: the node key.
    virtual double GetPt() const = 0;
    virtual void SetPt(double pt) = 0;

    // TformWithButton::projectIndex and SetIndexInProject.
    virtual int GetProjectIndex() const = 0;
    virtual void SetIndexInProject(int index) = 0;

    // The worksheet window behind this window, none for an outside-document
    // window.
    virtual IDocumentWindow *AsDocument() { return nullptr; }

    // Shows the window (an outside-document window brought forward).
    virtual void ShowWindow() = 0;
    // Maximises the window (a click on its bar button).
    virtual void MaximizeWindow() = 0;
    // The window's normal close, with its own questions; true when the
    // window closed (it frees itself afterwards).
    virtual bool CloseWindow() = 0;
    // Closes and frees the window at once, asking nothing (a project that is
    // not modified closes its windows so).
    virtual void DestroyWindow() = 0;
};
