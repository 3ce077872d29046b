#pragma once
// The program-wide registry of a run: the open projects in navigator-page
// order (owned here), the buttons of the open-window bar, the entries
// behind the recent-worksheet menu, the worksheet reference contents
// (settings section "工作表参照内容") and the auto-save timer. The main
// window creates it, registers it in ProgramGlobals and frees it after all
// projects closed.
// Everything runs on the user-interface thread.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IDocumentWindow;
class IEditWindow;
class ProjectFile;
class QTimer;
class QxSpeedButton;
struct RecentDocItem;

class CenterController {
public:
    // Loads the reference contents from the settings; no auto-save timer
    // until SetupAutoSave.
    CenterController();
    // Writes the reference contents back when "SaveCellRefFields" is on
    // (default); frees the recent-worksheet entries.
    ~CenterController();
    CenterController(const CenterController &) = delete;
    CenterController &operator=(const CenterController &) = delete;

    // Saves every project in order (ProjectFile::Save with the flag). A
    // project with nothing to write, or busy with another operation, is
    // passed over; a cancelled first-save dialog stops there with 0.
    // 1 when every project was written or had nothing to write.
    int SaveAll(bool workingCopyOnly);
    // Closes the projects from the first; the first refusal (0) ends it and
    // the rest stay open. 1 when all closed.
    int CloseAll();
    // Closes a listed project with its questions (ProjectFile::Close) and,
    // once closed, frees it with its working folder; then the speciality
    // boxes follow the active project, and the project commands switch off
    // when none is left. 1 closed, 0 it stays open (or is not listed).
    int CloseProject(ProjectFile *project);

    // Appends the project, owned here until it is closed or removed, and
    // returns it.
    ProjectFile *AddProject(std::unique_ptr<ProjectFile> project);
    // The open projects in page order; the controller owns them.
    QList<ProjectFile *> Projects() const;
    // The open project whose working copy is the file at path, or whose
    // project file it is (but for `except`); null when none.
    ProjectFile *ProjectUsing(const QString &path, const ProjectFile *except = nullptr) const;
    // Index of the first project whose file path equals path exactly, -1.
    int IndexOfProject(const QString &path) const;
    // The project at a page index; none for an index out of range.
    ProjectFile *GetProject(int index) const;
    // Takes the first project with that path out of the list and frees it
    // (its working folder goes with it), then re-lays the bar. No questions.
    void RemoveProject(const QString &path);
    void RemoveProject(ProjectFile *project);
    // Frees every project, first to last, without closing it: no questions,
    // and their recovery entries stay, as after a run that did not close
    // them. Windows still listed lose their project.
    void FreeProjects();

    // Creates the window's bar button (owned by the window), stores it as
    // the window's button, appends it and lays the bar out.
    void AddWindowButton(IEditWindow *window);
    // Places the buttons left to right in the main window's panelDocs (1
    // pixel apart, height 22, caption width + 38, at most 160 with the
    // caption cut to 18 bytes and "...") and sets each Tag to its index.
    void LayoutWindowButtons();
    // The open window of that project and node key, or none.
    IEditWindow *FindDocumentWindow(const QString &path, const QString &keyText) const;
    IEditWindow *FindDocumentWindow(const QString &path, double pt) const;
    // The window of bar button index (none when out of range), and the same
    // when it is a worksheet window.
    IDocumentWindow *GetButtonDocument(int index) const;
    IEditWindow *GetButtonWindow(int index) const;

    // Recent-worksheet entries: appended by FillRecentDocumentsMenu, owned
    // here until the next rebuild.
    void AddRecentDoc(RecentDocItem *item);
    void ClearRecentDocs();

    // The auto-save settings where none are stored: on, every 6 minutes.
    // Every reader of "UseAutoSave" and "Interval" uses these.
    static constexpr bool DefaultUseAutoSave = true;
    static constexpr int DefaultAutoSaveInterval = 6;
    // (Re)creates the auto-save timer from the settings ("AutoSave":
    // "UseAutoSave" and "Interval" in minutes, defaults above).
    void SetupAutoSave();
    // One auto-save by "AutoSaveMode": 0 all projects, 1 the active project
    // (working copies only), 2 the active worksheet window. What fails is
    // asked about nowhere: the status bar says that the automatic save
    // failed and why, a message says it once per run of failing ticks
    // (until a tick saves again), and what was not saved stays modified.
    void OnAutoSaveTimer();
    // While an automatic save runs.
    bool IsAutoSaving() const { return autoSaving_; }
    // Something of the running automatic save could not be written: why,
    // in the clerk's words.
    void AutoSaveFailed(const QString &why);
    // Called by the main window, the worksheet window and ProjectFile::Close;
    // does nothing.
    void NotifyActiveWindow(IEditWindow *window, int flag);

    // Sets the reference content of name (matched without regard to case,
    // as the settings file matches keys) or appends name=value. A name the
    // settings file cannot hold as a key is refused: false.
    bool SetCellRefContent(const QString &name, const QString &value);

    // Buttons of windows that closed without taking theirs out become empty
    // slots, which the layout skips.
    QList<QPointer<QxSpeedButton>> windowButtons;
    QList<RecentDocItem *> recentDocs;
    QStringList cellRefContents;
    QTimer *autoSaveTimer() const { return timer_.get(); }

private:
    int IndexOf(const ProjectFile *project) const;

    std::vector<std::unique_ptr<ProjectFile>> projects_;
    std::unique_ptr<QTimer> timer_;
    bool autoSaving_ = false;
    // The failures of the running tick; whether the message about failing
    // ticks has been shown since the last tick that saved.
    QStringList tickFailures_;
    bool autoSaveFailureShown_ = false;
};
