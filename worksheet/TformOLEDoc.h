#pragma once
// The outside-document window: one outside file of a project (a tree node
// of type 50 to 57, linked by its path or embedded in the record's
// LinkResource) shown in the main window's MDI area.
//
// Word and Excel documents are opened with the desktop's default program:
// a linked one from its own file, an embedded one from a private temporary
// copy that lives until the window closes, so the outside program can read
// it whenever it likes. The window itself shows the document's name and a
// button "打开" that opens it again, and the error text when that failed.
// Text documents are shown in a read-only, word-wrapped memo; other kinds
// are refused with "文件格式不能支持。". Nothing is ever written back to
// the record.
//
// The window is made by WorksheetFactory::CreateOLEDoc and used by the core
// through IOLEDocWindow. Everything runs on the user-interface thread.

#include "IOLEDocWindow.h"
#include "TformWithButton.h"

#include <functional>
#include <memory>

class QLabel;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class ScratchFolder;
class QWidget;

class TformOLEDoc : public TformWithButton, public IOLEDocWindow {
    Q_OBJECT
public:
    // What the close handler decides (the window is always freed).
    enum TCloseAction { caNone = 0, caFree = 2 };
    // Opens a file with an outside program; false when that failed.
    using DocumentOpener = std::function<bool(const QString &file)>;

    // A hidden window in the main window's MDI area (top-level without
    // one); it is freed with owner.
    explicit TformOLEDoc(QObject *owner);
    ~TformOLEDoc() override;

    // --- IEditWindow -------------------------------------------------------------
    QWidget *GetWindow() override;
    QxSpeedButton *GetWindowButton() const override { return windowButton; }
    void SetWindowButton(QxSpeedButton *button) override { windowButton = button; }
    ProjectFile *GetProjectFile() const override { return projectFile; }
    void SetProjectFile(ProjectFile *project) override;
    QString GetTitle() const override { return title; }
    QString GetCaption() const override { return windowTitle(); }
    void Retitle(const QString &newTitle) override;
    double GetPt() const override { return pt; }
    void SetPt(double value) override { pt = value; }
    int GetProjectIndex() const override { return projectIndex; }
    void SetIndexInProject(int index) override { TformWithButton::SetIndexInProject(index); }
    void ShowWindow() override;
    void MaximizeWindow() override;
    bool CloseWindow() override;
    void DestroyWindow() override;

    // --- IOLEDocWindow -----------------------------------------------------------
    // Loads record pt of table and shows its document; a missing record
    // leaves the window empty and without bar button.
    void OpenLinkedDocument(TTable *table, double pt) override;

    // The window became active: the main window's worksheet commands are
    // let go and the window's bar button is pressed.
    void FormActivate();
    // "打开": opens the Word or Excel document with the outside program
    // again (a linked file that has gone is reported).
    void btnOpenClick();
    // Takes the window off the bar and out of its project and deletes the
    // temporary copy; action is always caFree.
    void FormClose(int &action);

    // The file handed to the outside program (the linked path or the
    // temporary copy); empty for text and other documents.
    QString DocumentFile() const { return documentFile_; }

    // Replaces the program that opens Word and Excel documents (by default
    // the desktop's, ShellServices::OpenDocument) and returns the one
    // before; an empty function puts the default back.
    static DocumentOpener SetDocumentOpener(DocumentOpener opener);

    // Components.
    QWidget *pnlDocument = nullptr;
    QLabel *lblDocName = nullptr;
    QPushButton *btnOpen = nullptr;
    // The window's message area: error texts and "文件格式不能支持。".
    QLabel *pnlText = nullptr;
    // The memo of a text document; none for other kinds.
    QPlainTextEdit *memo = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowOfficeDocument(bool embedded, const QByteArray &resource, int fileKind);
    void ShowTextDocument(bool embedded, const QByteArray &resource);
    bool OpenDocumentFile();
    void ShowPanelText(const QString &text);
    void Teardown();

    QMdiSubWindow *subWindow_ = nullptr;
    std::unique_ptr<ScratchFolder> tempFolder_;
    QString documentFile_;
    bool linked_ = false;
    bool tornDown_ = false;
};
