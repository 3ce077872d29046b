#pragma once
// One open project: its archive file (".kpj"), unpacked into a working
// folder in the program's temporary folder where its tree table, worksheet
// workbooks (".cll") and attachment folder live while it is open, and a
// working copy (".kpt") in the program's "project" folder that receives
// every save (auto-save writes it alone) so that a project left open by a
// crash can be recovered from it. The project also holds its two
// name=value lists ("properties" and "sysProp"), the windows opened on its
// nodes, and the navigator page and tree view it is shown in.
//
// The navigator creates the object on a new page; for an existing project
// it calls SetFileName, ReadProperties, checks password and format, then
// Open; for a new one it fills `properties` and calls CreateNew. It then
// hands the object to CenterController::AddProject, which owns it from then
// on, and builds the tree with RefreshTree. CenterController::CloseProject
// closes it (Close) and frees it.
//
// Operations that let pending messages run (open, save, close, tree
// building) mark the project busy; a save or close of the same project that
// arrives meanwhile (a timer, a command) is skipped, never run inside.

#include "LongWork.h"
#include "NodeRec.h"
#include "ProjectClaim.h"
#include "ProjectFileStamps.h"
#include "SharedFolderLock.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

class IEditWindow;
class QLockFile;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TKARDirArray;
class TKArchiver;
class TTable;

class ProjectFile {
public:
    // Binds the object to its navigator page and tree view (both may be
    // none) and creates its two table objects; no files yet.
    ProjectFile(QWidget *tabSheet, QTreeWidget *treeView);
    // Clears the project pointer of windows still listed or holding the
    // project, deletes the tree table and the working folder with all it
    // holds.
    ~ProjectFile();
    ProjectFile(const ProjectFile &) = delete;
    ProjectFile &operator=(const ProjectFile &) = delete;

    // --- Create and open -----------------------------------------------------

    // A new project: an empty working copy, a working folder with a copy of
    // the pattern table, the lists written to the working copy ("version=2"
    // set), marked modified, registered for recovery. `properties` holds
    // the wizard's entries before the call.
    void CreateNew();
    // Opens fileName: reads both lists, unpacks the archive into a new
    // working folder, copies the file to a new working copy, names the page
    // and registers the project for recovery. False (after a message) when
    // the file is missing, is no sound project archive or holds a tree table
    // that cannot carry the project; nothing is left behind then and
    // `opened` stays false. Worksheets whose record names a workbook outside
    // the working folder are reported, and the project opens without them.
    // The file is first marked as this copy's (ProjectClaim::Hold); a file
    // another running copy holds is put to the clerk, who opens it
    // read-only (IsOpenedReadOnly) or not at all (false), or, when the
    // holder is on another machine and said to be gone, takes the mark
    // over. A folder that takes no mark, and a file marked read-only, open
    // as before.
    bool Open();
    // Reads "properties" and "sysProp" from fileName without changing the
    // file. Raises EKARException when it is no archive or lacks an entry,
    // EProjectError (the file called damaged, the entry named) when an entry
    // is larger than a read into memory takes.
    void ReadProperties();
    // Unpacks fileName into a new working folder and opens both table
    // objects on its tree table. False (after a message, with the folder
    // removed) when the archive holds no table or names an entry that would
    // leave the working folder. A file cut short opens with what it holds,
    // after a warning naming the worksheets it lost.
    bool ExtractArchive();

    // Converts the first-format project fileName (workbooks and outside
    // files stored in the tree table) into a present-format archive at
    // target, which may be fileName itself: a ".cll" file per worksheet (a
    // plain one protected with the built-in password when neither list has
    // a "HasPassword" line), outside files with their bytes or path, the
    // user's folders, "version=2" and "HasPassword=y" in "sysProp". The new
    // archive is written beside target and renamed over it. True with
    // fileName = target and the lists as written; false after a message,
    // with every file as it was. No working folder stays behind: the caller
    // opens the converted file with Open. A target another running copy
    // holds is refused (after a message naming it) before anything is
    // written; the mark taken on it stays for the open.
    bool ConvertFromVersion1(const QString &target);

    // The first line's value of a name (no case), empty when absent; the
    // setters append name=value for an absent name, replace the first such
    // line, or remove it for an empty value.
    QString GetProperty(const QString &name) const;
    void SetProperty(const QString &name, const QString &value);
    QString GetSysProperty(const QString &name) const;
    void SetSysProperty(const QString &name, const QString &value);

    QString GetFileName() const { return fileName; }
    // The project as the clerk knows it: its file, or before its first save
    // its name ("工程名称") as its page shows it (ProjectShownName).
    QString DisplayName() const;
    void SetFileName(const QString &path) { fileName = path; }
    // The working folder, without a trailing separator.
    QString GetWorkFolder() const;

    // The password of this project's worksheet workbooks: the built-in
    // worksheet password when the project is marked "HasPassword" "y" (in
    // "sysProp", else in "properties"; any case), else empty.
    QString GetWorksheetPassword() const;

    // Recomputes the seven quality-score properties from the worksheets made
    // from the evaluation templates (an open window's current content
    // counts). A score whose worksheet cannot be read keeps its value.
    void AutoEvaluate();

    // --- Save, close and recovery entries --------------------------------------

    // Saves the open worksheet windows, then, when the project is modified,
    // its table, worksheets, attachment folder and lists: into the working
    // copy alone (workingCopyOnly, auto-save: the project stays modified) or
    // into the working copy and the project file, asking for a file first
    // when the project has none. A full save never replaces a project file
    // another running copy holds (it says who), and asks first (另存为, 覆盖,
    // 取消) when the file changed since this copy read or wrote it; a file
    // changed while the save ran is not replaced (it raises). Auto-save
    // asks nothing. 1 when written, 0 when nothing was written (not
    // modified, the file dialog or a question cancelled, the project busy,
    // or a worksheet that could not be written, which has said so). A file
    // that cannot be written raises; the project then stays modified.
    int Save(bool workingCopyOnly);
    // Why the last Save wrote nothing.
    enum class SaveOutcome { Written, NotModified, Cancelled, Busy, Failed };
    SaveOutcome LastSaveOutcome() const { return lastSaveOutcome_; }
    // Tells the clerk that a save failed, and why in Chinese ("磁盘空间不足
    // ...", "文件“…”不存在。"); the raw text of e goes to the detail.
    static void ShowSaveFailure(const std::exception &e);

    // The project file was damaged when it was opened (it opened only
    // through the archive's recovery scan). Until the clerk agrees, it is
    // not replaced: a save asks first and offers 另存为, and the writers
    // that would write it write the working copy alone.
    bool IsDamagedFileOpen() const { return claim_.IsDamaged(); }
    // The project file is marked read-only (its owner may not write it), or
    // was opened read-only (IsOpenedReadOnly). It is never replaced: a save
    // says so and offers 另存为, and the writers that would write it write
    // the working copy alone.
    bool IsReadOnlyFile() const { return claim_.IsReadOnly(); }
    // The project file was opened read-only because another running copy
    // held it; HolderOfFile names that copy for the clerk.
    bool IsOpenedReadOnly() const { return claim_.IsOpenedReadOnly(); }
    QString HolderOfFile() const { return claim_.Holder(); }
    // The project file is no longer as this copy last read or wrote it
    // (another program replaced or wrote it). A save then asks first
    // (另存为, 覆盖, 取消), and the writers that would write it write the
    // working copy alone. A file gone since counts as unchanged: a save
    // writes it anew.
    bool IsFileChangedElsewhere() const { return claim_.IsChangedElsewhere(); }
    // The worksheets whose workbook the damaged file no longer held.
    QStringList LostWorksheets() const { return lostWorksheets_; }
    // The entries of the project file the open left out, each name once
    // (EntriesLeftOut); the saves keep them as they are.
    QStringList LeftOutEntries() const { return claim_.LeftOut(); }

    // The three writers: into the project file and the working copy when
    // workingCopyOnly is off and the project has a file it may write (not
    // damaged, read-only or changed elsewhere), else into the working copy
    // alone. WriteProperties sets "version=2" in "sysProp".
    // WriteTableAndDocuments leaves the tree table closed.
    void WriteProperties(bool workingCopyOnly);
    void WriteTableAndDocuments(bool workingCopyOnly);
    void WriteAttachmentFolder(bool workingCopyOnly);
    // For tests: watch is called with the archive's path after every commit
    // of a project archive (a kill can be played at that point); an empty
    // one ends it.
    static void WatchCommitsForTests(std::function<void(const QString &archive)> watch);
    // For tests: watch is called with the project file's path when a save
    // has written and synced the archive that is to replace it, last before
    // it does (what happens then is what happens while a save runs).
    static void WatchReplacesForTests(std::function<void(const QString &file)> watch);

    // The one way to mark the project changed; also sets the page's image
    // (0 clean, 1 modified).
    void SetModified(bool value);
    // Closes the project with its questions (unsaved worksheets, unsaved
    // project). 1: closed (the mark on its file released), and its owner
    // frees it now (the working folder goes with it, in the background); 0:
    // it stays open, every window as it was but for worksheets saved at
    // their question. A project busy with other work is not closed and the
    // clerk is told. A project the controller holds is closed through
    // CenterController::CloseProject.
    int Close();

    // The recovery entry under "OPENDINGPROJECT": written at open or
    // creation, removed at close. While the entry is registered this
    // process also holds the atom RecoveryAtomName(recoveryKey), so other
    // running copies can tell the entry of a live project from one that a
    // run which ended abnormally left behind.
    void RegisterOpenProject();
    void UnregisterOpenProject();
    // Writes the file and whether the session may write it (a session
    // opened read-only restores only to another file) into the entry.
    void UpdateRecoveryEntry();
    static QString RecoveryAtomName(const QString &recoveryKey);
    // The lock file an open project holds in its working folder; a working
    // folder whose lock can be taken belongs to no running copy.
    static QString WorkFolderLockName();
    // The question put when another running copy holds the project file:
    // mrYes opens it read-only, mrNo (offered only for a holder on another
    // machine) takes its mark over, anything else opens nothing.
    static QString HeldFileQuestion(const QString &path, const QString &holder, bool elsewhere) {
        return ProjectClaim::HeldFileQuestion(path, holder, elsewhere);
    }
    // The question of a save that finds the project file changed since
    // this copy read or wrote it: mrYes 另存为, mrNo 覆盖, else 取消.
    static QString ChangedFileQuestion(const QString &path) { return ProjectClaim::ChangedFileQuestion(path); }
    // The one message for a project file that cannot be read, with the
    // file's name (and the reason) in its details: an archive cut short or
    // damaged (IsIncompleteArchive) is called incomplete, any other file
    // one of the wrong format.
    static void ReportUnreadable(const QString &path, const QString &reason);
    static bool IsIncompleteArchive(const QString &path);
    // The message for a sound archive whose contents cannot carry a project
    // (its tree table lacks columns or cannot be read): the file is damaged,
    // and why.
    static void ReportDamagedProject(const QString &path, const QString &reason, const QString &detail);
    // The folder under the program's temporary folder that holds the
    // working folders.
    static QString WorkFoldersFolder();
    // The folder of the working copies, in the program's folder.
    static QString WorkingCopiesFolder();
    // True when a running copy holds the lock of that working folder.
    static bool IsWorkFolderHeld(const QString &folder);
    // Packs a working folder (tree table, workbooks, attachment folder,
    // sketches; no symbolic link) into an archive that already holds the
    // project's property lists, replacing what the archive held of them.
    // False when the folder holds no table.
    static bool PackWorkFolder(const QString &folder, const QString &archive);
    // True when the archive at path opens with its directory whole (not
    // missing, cut short or overwritten).
    static bool ArchiveReadsWhole(const QString &path);
    // For tests: how many folders the writers have listed so far (a save
    // lists its working folder once, and each folder within its attachment
    // folder).
    static int FolderListingsForTests();
    // For tests: whether files are still to be settled (SettleLater) or
    // being settled.
    bool SettlingForTests() const;

    // --- Trees -------------------------------------------------------------------

    // Rebuilds the project's tree: the table's hierarchy without the
    // specialities the mask "CheckStatus" leaves out, or (tree-form toggle
    // up) a flat list of the worksheets of the checked specialities.
    void RefreshTree();
    // The same, keeping the nodes that were expanded, the current node (or
    // its nearest ancestor still there) and the scroll position.
    void RefreshTreeKeepingView();
    void BuildTreeBySpeciality();
    // Adds the worksheets below rootPt, at any depth, as top-level nodes.
    void AddSubtree(QTreeWidget *tree, double rootPt);

    // --- Worksheet nodes ---------------------------------------------------------

    // The window showing node pt (type 0 worksheet, 50..57 outside file):
    // an open one is brought forward, else a new one is made and listed.
    // None when no worksheet library is registered, the type is another or
    // the worksheet's workbook cannot be read (the window has said why).
    // The node the request came from is not kept: a window looks its node
    // up by key whenever it needs it, since tree rebuilds free nodes.
    IEditWindow *OpenDocument(double pt, QTreeWidgetItem *node, int type);
    // The tree's double-click: opens the selected worksheet or outside file.
    void OpenSelectedDocument();
    // Takes the window at index out of `documents`; later windows move up.
    void RemoveDocument(int index);
    // Renames the record of pt; the tree's in-place edit renamed the node.
    void RenameDocument(double pt, const QString &title);
    // Recycling (with the bin hidden), deleting and emptying the bin first
    // close the windows on the worksheets concerned, each with its save
    // question; a cancelled close stops the command with nothing changed
    // (false, or EmptyRecycleBinCancelled). The workbook files stay.
    bool MoveToRecycleBin(QTreeWidgetItem *node);
    bool DeleteDocument(QTreeWidgetItem *node);
    void RestoreSelectedDocument();
    // Removes every recycled record and its node; the number removed, -1
    // on failure, or EmptyRecycleBinCancelled.
    int EmptyRecycleBin();
    static constexpr int EmptyRecycleBinCancelled = -2;

    // Naming a worksheet to the clerk, from the tree table of the working
    // folder (the project's table objects are not moved): the key of the
    // worksheet whose workbook is the entry or file entryName (0 for none),
    // its title, and its place: the titles of the folders and template above
    // it ("土建 > 地基与基础 > ..."), followed by its rank when worksheets of
    // the same title share its template. Empty when the table has no such
    // record.
    double WorksheetOfFile(const QString &entryName) const;
    QString WorksheetTitle(double pt) const;
    QString WorksheetPlace(double pt) const;
    // The worksheets whose workbook is missing from the working folder, each
    // as its title in quotes and its place.
    QStringList WorksheetsWithoutWorkbook() const;
    // The worksheets whose record names a workbook outside the working
    // folder (WorkbookPath refuses the name), named the same way.
    QStringList WorksheetsWithForeignWorkbook() const;
    // The worksheets whose record names the workbook of a worksheet of a
    // lower key (the file is that one's): the first `named` of them named
    // the same way, and how many there are in *count.
    QStringList WorksheetsSharingWorkbook(int named, int *count) const;
    // The worksheet of a lower key than pt whose record names the workbook
    // fileName too (0 for none): pt's record does not own its file then.
    double EarlierOwnerOfWorkbook(double pt, const QString &fileName) const;
    // A worksheet as those lists name it: “title”（place）.
    QString NamedWorksheet(double pt) const;
    QStringList NamedWorksheets(const QList<double> &keys) const;

    // True while an open, save, close or tree building of this project runs.
    bool IsBusy() const { return busy_ > 0; }
    // The page caption as last set (also without a navigator), and setting
    // it (saving under a new name names the page after the file).
    QString PageCaption() const { return pageCaption_; }
    void SetPageCaption(const QString &caption);
    // Calls the page by the project's name (numbered among unsaved
    // namesakes), by its file name, or "新工程N".
    void ApplyPageCaption();

    // --- Members -------------------------------------------------------------------

    // The tree table in the working folder (indexed on "Pt"), for browsing,
    // filters and edits, and a second object on the same file for keyed
    // look-ups.
    std::unique_ptr<TTable> table;
    // The project has a file of its own (false for a new project until its
    // first save under a name).
    bool hasFile = true;
    std::unique_ptr<TTable> lookupTable;
    // The project archive; for a new project the working copy.
    QString fileName;
    // The working copy: <app>/project/~XXXXXXX.kpt.
    QString tempFileName;
    QWidget *tabSheet = nullptr;
    QTreeWidget *treeView = nullptr;
    QStringList properties;
    QStringList sysProperties;
    // Open windows of this project; a window's index is its position.
    QList<IEditWindow *> documents;

    // Every window that points at this project (the listed ones and the
    // shared preview window) holds it while it does; the destructor sets the
    // project of each holder still there to none. A window calls these from
    // its SetProjectFile.
    void HoldWindow(IEditWindow *window);
    void ReleaseWindow(IEditWindow *window);
    bool opened = false;
    bool modified = false;
    // Before its first save: the place of the project among the open ones
    // of its name in the order they were made (2 and up show on its page
    // and in its questions); 0 when not counted.
    int namesake = 0;
    // Name of the recovery entry (8 capitals).
    QString recoveryKey;
    // <temp>/project/XXXXXXX, without a trailing separator.
    QString workFolder;

    // Marks the project busy for its lifetime; the work is long work
    // (LongWork): no input for other commands, no auto-save inside it.
    class BusyScope {
    public:
        explicit BusyScope(ProjectFile *project) : project_(project) { ++project_->busy_; }
        ~BusyScope() { --project_->busy_; }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        ProjectFile *project_;
        LongWork work_;
    };

    // The attribute set of every project archive operation: every file.
    static constexpr int AllFiles = 10431;

private:
    QStringList TargetArchives(bool workingCopyOnly) const;
    QString TableBaseName() const;
    void WriteEverything(bool workingCopyOnly);
    // Sets "version=2" in "sysProp", as its one "version" line.
    void SetVersion2();
    int SaveFirstTime();
    void CloseWindows(bool ask);
    void RecordRecentProject();
    bool LocateRecord(double pt);
    // Closes the windows on these keys with their questions; false when
    // one of them stayed open.
    bool CloseWindowsOn(const QList<double> &keys);
    // The node of pt once windows have asked their questions: looked up
    // again in the project's tree (node itself without a tree).
    QTreeWidgetItem *NodeAfterQuestions(QTreeWidgetItem *node, double pt) const;
    // Releases the working folder's locks and has the folder removed in the
    // background (FolderRemoval), or here when it cannot be renamed; the
    // project has no working folder afterwards unless it could not go.
    void DiscardWorkFolder();
    void LockWorkFolder();
    // Copies the project table pattern, with the files beside it, into
    // folder as tableName; EProjectError with the reason when one does not
    // come.
    static void CopyTablePattern(const QString &folder, const QString &tableName);

    int SaveInternal(bool workingCopyOnly);
    // What the unpacking wrote: each file the entries at indexes became, as
    // the entry the working copy holds of it.
    void RecordUnpacked(const TKARDirArray &items, const QList<int> &indexes);
    // Once the step of file times has passed since the last call, the files
    // whose looks are not trusted yet are read off the window's thread and
    // those found as their entries hold them trusted (ProjectFileStamps), so
    // that the next save takes them over without reading them.
    void SettleLater();
    void StopSettling();
    // Makes the project file a copy of the working copy, in one step.
    void PublishWorkingCopy();
    // Raises EProjectError when the project file no longer looks as the
    // save agreed (ProjectClaim::CheckUnchanged).
    void CheckFileBeforeReplace() const;
    // The project file this copy opened or last wrote, while it is as this
    // copy left it and reads whole: a base the working copy can be made
    // from; empty when there is none.
    QString FileAsLeft() const;
    // Makes the working copy anew, from the project file when that is as
    // this copy left it, else empty (the save then adds the working folder);
    // the text tells the clerk which.
    QString RemakeWorkingCopy();
    // Calls write, which writes the archive target: through the claim when
    // it is the project file.
    void WriteArchive(const QString &target, const std::function<void()> &write);
    // Tells the clerk that the file damaged was, and what did not come
    // back; ending says what became of it.
    void ReportDamagedFile(const QString &damaged, const QString &ending);
    bool ActivateTables();
    // Why the tree table cannot carry the project (a column that the tree or
    // the worksheet windows read is missing, or a record cannot be read),
    // in Chinese, with the table layer's own words in *detail; empty when
    // it can.
    QString TreeTableFault(QString *detail) const;

    int busy_ = 0;
    QList<IEditWindow *> holders_;
    quint16 recoveryAtom_ = 0;
    std::unique_ptr<QLockFile> workLock_;
    SharedFolderLock workFolderHold_;
    // The claim on the project file (its own, not the working copy).
    ProjectClaim claim_{[this] { return hasFile && fileName != tempFileName ? fileName : QString(); }};
    QMetaObject::Connection doubleClick_;
    SaveOutcome lastSaveOutcome_ = SaveOutcome::NotModified;
    QString pageCaption_;
    QStringList lostWorksheets_;
    QString leftOutText_; // what the open tells of the entries it left out
    // The files of the working folder as the archive holding the newest
    // save has them: what a save can take over without reading the file.
    ProjectFileStamps stamps_;
    // The working copy as this session last wrote it (or made it at the
    // open): its look and its two lists. While it looks so and holds the
    // lists a full save writes, the save writes the project file alone:
    // the working copy and the working folder still give back all it holds.
    std::optional<FileLook> workingLook_;
    std::pair<QByteArray, QByteArray> workingLists_;
    void NoteWorkingCopyWritten(const QByteArray &props, const QByteArray &sys);
    std::unique_ptr<QTimer> settleTimer_;
    std::thread settler_;
    std::atomic<bool> settling_{false};
    std::atomic<bool> stopSettling_{false};
    // A damaged file of the first format this project was converted from,
    // and the worksheets it no longer held: reported when the converted
    // file opens.
    QString damagedSource_;
    QStringList convertedLost_;
};
