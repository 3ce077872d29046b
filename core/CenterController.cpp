/*
 * Keeps the run's open projects as owned pointers, the window-bar buttons and the worksheet
 * reference contents, and drives the automatic save. The reference contents are read from the
 * settings when the controller is made and written back in one batch when it goes. Closing or
 * removing a project frees it and lays the bar out again. Once SetupAutoSave has started the
 * timer, each tick sets autoSaving_ for its length, so SaveAll and every save failure are gathered
 * in tickFailures_ instead of stopping the tick, and are reported once the saving is over.
 */
#include "CenterController.h"

#include "AppFolder.h"
#include "Gb18030.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "IMainWindow.h"
#include "INavigator.h"
#include "IniFileBatch.h"
#include "KeyText.h"
#include "LongWork.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "ProgramGlobals.h"
#include "ProjectIdentity.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "RecentDocItem.h"
#include "TIniFile.h"
#include "Utility.h"
#include "WriteFailure.h"

#include <QAction>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

namespace {

// The same section name is read in the constructor and erased and rewritten in the destructor, so
// both stay on one section.
const QString RefSection = QStringLiteral("工作表参照内容");
// Widest bar button in pixels; a wider caption is cut to fit.
constexpr int MaxButtonWidth = 160;

// Nothing is shown when ProgramGlobals has no main window.
void showProgress(int position, const QString &text) {
    if (IMainWindow *main = ProgramGlobals::formMain())
        main->ShowStatusProgress(position, text);
}

} // namespace

CenterController::CenterController() {
    const TIniFile ini(AppFolder::settingsFile());
    QStringList names;
    ini.ReadSection(RefSection, names);
    // Each stored key comes back as one "name=value" line, in the order ReadSection gives.
    for (const QString &name : names)
        cellRefContents.append(name + u'=' + ini.ReadString(RefSection, name, QString()));
}

CenterController::~CenterController() {
    // With the option off, the stored section is left as it was; the recent entries are still
    // freed.
    if (!TIniFile(AppFolder::settingsFile()).ReadBool(QStringLiteral("SysProperty"), QStringLiteral("SaveCellRefFields"), true)) {
        ClearRecentDocs();
        return;
    }
    // One replacement of the file, so a failure keeps the stored contents
    // whole; lines the file cannot hold are passed over (the editor refuses
    // them).
    try {
        IniFileBatch batch(AppFolder::settingsFile());
        batch.Ini().EraseSection(RefSection);
        for (const QString &line : std::as_const(cellRefContents)) {
            const QString name = NameValueLines::NameOf(line);
            // The value is looked up by name in the whole list rather than cut from this line.
            const QString value = NameValueLines::Value(cellRefContents, name);
            // A line without "=", a name that cannot be a key, or a value with a line break would
            // not survive as one settings line, so it is not written.
            if (!line.contains(u'=') || !IniFileBatch::CanBeKey(name) || value.contains(u'\n') || value.contains(u'\r'))
                continue;
            batch.Ini().WriteString(RefSection, name, value);
        }
        batch.Commit();
    } catch (const EIniFileException &) {
        // the settings file cannot be written: the stored contents stay
    }
    ClearRecentDocs();
}

bool CenterController::SetCellRefContent(const QString &name, const QString &value) {
    if (!IniFileBatch::CanBeKey(name))
        return false;
    // An existing name keeps its place in the list; only its value changes.
    const int index = NameValueLines::IndexOf(cellRefContents, name);
    if (index < 0)
        cellRefContents.append(name + u'=' + value);
    else
        cellRefContents[index] = name + u'=' + value;
    return true;
}

int CenterController::SaveAll(bool workingCopyOnly) {
    // A copy of the pointers, so a save that changes projects_ does not upset the loop; each entry
    // is checked again before it is saved.
    const QList<ProjectFile *> list = Projects();
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        ProjectFile *project = list.at(i);
        if (IndexOf(project) < 0)
            continue; // closed meanwhile
        // The percentage counts the projects already passed: with 4 projects it shows 0, 25, 50
        // and 75. n is at least 1 inside the loop.
        showProgress(i * 100 / n, (autoSaving_ ? QStringLiteral("正在自动保存工程“%1”") : QStringLiteral("正在保存工程“%1”"))
                                      .arg(ProjectShortName(project)));
        int result = 0;
        try {
            result = project->Save(workingCopyOnly);
        } catch (const std::exception &e) {
            // An automatic save goes on with the other projects.
            if (!autoSaving_)
                throw;
            // The project's name and the cause are recorded for the tick's report; the loop goes
            // on with the next project.
            AutoSaveFailed(WithWriteFailureCause(QStringLiteral("工程“%1”没有保存。").arg(project->DisplayName()), e));
            continue;
        }
        // Only a cancelled save stops the loop; any other result below 1 goes on with the next
        // project.
        if (result < 1 && project->LastSaveOutcome() == ProjectFile::SaveOutcome::Cancelled)
            return result;
    }
    // When a tick has failures, the completion text is held back so the failure text written after
    // the tick is not covered.
    if (!autoSaving_ || tickFailures_.isEmpty())
        showProgress(0, autoSaving_ ? QStringLiteral("自动保存完成。") : QStringLiteral("已保存全部工程。"));
    return 1;
}

int CenterController::CloseAll() {
    // The front is always closed next: a close removes it, and a refusal returns with that project
    // still at the front.
    while (!projects_.empty()) {
        const int result = CloseProject(projects_.front().get());
        if (result <= 0)
            return result;
    }
    return 1;
}

int CenterController::CloseProject(ProjectFile *project) {
    // A pointer that is not listed gives 0 without calling Close.
    if (IndexOf(project) < 0 || project->Close() == 0)
        return 0;
    RemoveProject(project);
    // The boxes follow the project that is active now that the page and the
    // project are both gone.
    if (INavigator *navigator = ProgramGlobals::formContent())
        navigator->LoadCheckStatus();
    IMainWindow *main = ProgramGlobals::formMain();
    // The commands switch off only once the last project is gone.
    if (main && projects_.empty()) {
        main->SetProjectActionsEnabled(false);
        main->SetProjectVariantMenuEnabled(false);
        main->SetProjectPasswordMenuEnabled(false);
        main->SetCellToolBarsEnabled(false);
    }
    return 1;
}

ProjectFile *CenterController::AddProject(std::unique_ptr<ProjectFile> project) {
    ProjectFile *added = project.get();
    // A null project is not appended; null comes back.
    if (added)
        projects_.push_back(std::move(project));
    return added;
}

QList<ProjectFile *> CenterController::Projects() const {
    QList<ProjectFile *> list;
    list.reserve(qsizetype(projects_.size()));
    for (const std::unique_ptr<ProjectFile> &project : projects_)
        list.append(project.get());
    return list;
}

// Every project's working copy is compared, `except` included; only the project file of `except`
// is passed over.
ProjectFile *CenterController::ProjectUsing(const QString &path, const ProjectFile *except) const {
    for (const std::unique_ptr<ProjectFile> &project : projects_)
        if (IsSameFile(path, project->tempFileName) ||
            (project.get() != except && project->hasFile && IsSameFile(path, project->GetFileName())))
            return project.get();
    return nullptr;
}

// Matched by pointer identity, not by path.
int CenterController::IndexOf(const ProjectFile *project) const {
    for (size_t i = 0; i < projects_.size(); ++i)
        if (projects_[i].get() == project)
            return int(i);
    return -1;
}

int CenterController::IndexOfProject(const QString &path) const {
    for (size_t i = 0; i < projects_.size(); ++i)
        if (IsSameFile(projects_[i]->GetFileName(), path))
            return int(i);
    return -1;
}

ProjectFile *CenterController::GetProject(int index) const {
    return index >= 0 && size_t(index) < projects_.size() ? projects_[size_t(index)].get() : nullptr;
}

// A path that is not listed gives index -1, GetProject gives null, and the removal returns without
// a change.
void CenterController::RemoveProject(const QString &path) { RemoveProject(GetProject(IndexOfProject(path))); }

void CenterController::RemoveProject(ProjectFile *project) {
    const int index = IndexOf(project);
    if (index < 0)
        return;
    // Out of the list before it goes: nothing its destructor reaches finds it listed.
    std::unique_ptr<ProjectFile> removed = std::move(projects_[size_t(index)]);
    projects_.erase(projects_.begin() + index);
    // Freed before the bar is laid out again, so the layout sees the bar as the freeing left it.
    removed.reset();
    LayoutWindowButtons();
}

void CenterController::FreeProjects() {
    while (!projects_.empty()) {
        // As in RemoveProject, each project leaves the list before it is freed, when `first` goes
        // out of scope; the bar is not laid out again here.
        std::unique_ptr<ProjectFile> first = std::move(projects_.front());
        projects_.erase(projects_.begin());
    }
}

void CenterController::AddWindowButton(IEditWindow *window) {
    if (!window)
        return;
    IMainWindow *main = ProgramGlobals::formMain();
    QWidget *windowWidget = window->GetWindow();
    QWidget *panel = main ? main->GetPanelDocs() : nullptr;
    // The button sits on the docs panel when there is one, otherwise on the window itself; the
    // second argument tells whether the window is a worksheet window.
    auto *button = new QxSpeedButton(panel ? panel : windowWidget, window->AsDocument() != nullptr, window);
    button->SetFullCaption(window->GetCaption());
    button->setChecked(false);
    // The button belongs to its window although it sits on the bar.
    if (windowWidget && panel)
        QObject::connect(windowWidget, &QObject::destroyed, button, [button] { delete button; });
    window->SetWindowButton(button);
    windowButtons.append(button);
    LayoutWindowButtons();
}

void CenterController::LayoutWindowButtons() {
    IMainWindow *main = ProgramGlobals::formMain();
    QWidget *panel = main ? main->GetPanelDocs() : nullptr;
    // Buttons start one pixel from the left edge.
    int x = 1;
    for (int i = 0; i < windowButtons.size(); ++i) {
        QxSpeedButton *button = windowButtons.at(i);
        if (!button)
            continue;
        const QFontMetrics metrics(panel ? panel->font() : button->font());
        const QString caption = button->FullCaption();
        int width = metrics.horizontalAdvance(caption);
        // A caption 100 pixels wide gives a 138-pixel button with the full text; one 200 pixels
        // wide gives 160 pixels, with the caption cut to 18 bytes and "..." added.
        if (width > MaxButtonWidth) {
            width = MaxButtonWidth;
            button->setText(Gb18030::leftBytes(caption, 18) + QStringLiteral("..."));
        } else {
            width += 38;
            button->setText(caption);
        }
        // A button made on a bar that is already shown is shown here too.
        if (panel) {
            if (button->parentWidget() != panel)
                button->setParent(panel);
            button->show();
        }
        button->setGeometry(x, 1, width, 22);
        // Tag is the position in windowButtons, empty slots counted, so GetButtonWindow(Tag) finds
        // this button's window.
        button->Tag = i;
        // With buttons of 138 and 160 pixels, the second starts at 140 and x ends at 301.
        x += width + 1;
    }
    if (panel) {
        // The panel is made as wide as the right end of the last button plus one pixel.
        panel->setMinimumWidth(x);
        panel->resize(x, panel->height());
    }
}

IEditWindow *CenterController::FindDocumentWindow(const QString &path, const QString &keyText) const {
    // Key text that is not a number finds no window.
    const std::optional<double> key = KeyText::ToDouble(keyText);
    return key ? FindDocumentWindow(path, *key) : nullptr;
}

IEditWindow *CenterController::FindDocumentWindow(const QString &path, double pt) const {
    for (const QPointer<QxSpeedButton> &button : windowButtons) {
        if (!button || !button->window)
            continue;
        IEditWindow *window = button->window;
        const ProjectFile *project = window->GetProjectFile();
        // The path must be equal as text, and the node key equal as a double.
        if (project && project->GetFileName() == path && window->GetPt() == pt)
            return window;
    }
    return nullptr;
}

IDocumentWindow *CenterController::GetButtonDocument(int index) const {
    IEditWindow *window = GetButtonWindow(index);
    return window ? window->AsDocument() : nullptr;
}

IEditWindow *CenterController::GetButtonWindow(int index) const {
    // An index out of range or an emptied slot gives null.
    if (index < 0 || index >= windowButtons.size() || !windowButtons.at(index))
        return nullptr;
    return windowButtons.at(index)->window;
}

void CenterController::AddRecentDoc(RecentDocItem *item) {
    if (item)
        recentDocs.append(item);
}

void CenterController::ClearRecentDocs() {
    // The entries are owned here, so they are deleted before the list is emptied.
    qDeleteAll(recentDocs);
    recentDocs.clear();
}

void CenterController::SetupAutoSave() {
    // The old timer goes first, so turning auto-save off stops the ticks.
    timer_.reset();
    const TIniFile ini(AppFolder::settingsFile());
    if (!ini.ReadBool(QStringLiteral("AutoSave"), QStringLiteral("UseAutoSave"), DefaultUseAutoSave))
        return;
    // An interval below one minute would save without pause.
    const int minutes = qMax(1, ini.ReadInteger(QStringLiteral("AutoSave"), QStringLiteral("Interval"), DefaultAutoSaveInterval));
    timer_ = std::make_unique<QTimer>();
    // The default of 6 minutes gives 360000 milliseconds.
    timer_->setInterval(minutes * 60000);
    // The timer is the connection's context, so the connection ends with the timer, which the
    // controller owns.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { OnAutoSaveTimer(); });
    timer_->start();
}

void CenterController::OnAutoSaveTimer() {
    const TIniFile ini(AppFolder::settingsFile());
    // Read again at each tick, so switching auto-save off takes effect without a new timer.
    if (!ini.ReadBool(QStringLiteral("AutoSave"), QStringLiteral("UseAutoSave"), DefaultUseAutoSave))
        return;
    // A tick that arrives inside long work (an auto-save included, or a
    // question of a command) is skipped: the next tick saves.
    if (autoSaving_ || LongWork::Running())
        return;
    autoSaving_ = true;
    tickFailures_.clear();
    {
        // Clears autoSaving_ on every way out of the block, the early return included, so the
        // report below runs with the flag off.
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{autoSaving_};
        bool tried = true;
        try {
            switch (ini.ReadInteger(QStringLiteral("AutoSave"), QStringLiteral("AutoSaveMode"), 0)) {
            case 0:
                // With autoSaving_ set, SaveAll records a failing project and goes on instead of
                // throwing.
                SaveAll(true);
                break;
            case 1:
                if (ProjectFile *project = ProgramGlobals::activeProject()) {
                    try {
                        project->Save(true);
                    } catch (const std::exception &e) {
                        AutoSaveFailed(
                            WithWriteFailureCause(QStringLiteral("工程“%1”没有保存。").arg(project->DisplayName()), e));
                    }
                }
                break;
            case 2: {
                IMainWindow *main = ProgramGlobals::formMain();
                IEditWindow *active = main ? main->ActiveEditWindow() : nullptr;
                IDocumentWindow *document = active ? active->AsDocument() : nullptr;
                // A worksheet whose project is busy is passed over; an enabled save action shows
                // there is something to save.
                if (document && !(document->GetProjectFile() && document->GetProjectFile()->IsBusy()))
                    if (QAction *save = document->GetDocSaveAction(); save && save->isEnabled())
                        document->AutoSaveDocument(false);
                break;
            }
            default:
                // An unknown mode tries nothing, and the return leaves autoSaveFailureShown_ as it
                // was.
                tried = false;
                break;
            }
        } catch (const std::exception &e) {
            AutoSaveFailed(WithWriteFailureCause(QStringLiteral("工程没有保存。"), e));
        }
        if (!tried)
            return;
    }
    // A tick without failures arms the message again for the next failing tick.
    if (tickFailures_.isEmpty()) {
        autoSaveFailureShown_ = false;
        return;
    }
    // Said on the status bar at every failing tick (the reason first), in a
    // message once.
    const QString first = tickFailures_.first();
    // Only the text after the last line break of the first failure is shown; without a line break
    // it is the whole text.
    showProgress(0, QStringLiteral("自动保存失败：") + first.mid(first.lastIndexOf(u'\n') + 1));
    if (autoSaveFailureShown_)
        return;
    autoSaveFailureShown_ = true;
    // The message lists every failure of this tick, one per line.
    ShowMessageBox(QStringLiteral("自动保存失败"),
                   QStringLiteral("自动保存失败，没有保存的改动还在。\n") + tickFailures_.join(u'\n'), mkWarning, mbOK,
                   tickFailures_.join(u'\n') +
                       QStringLiteral("\n\n问题排除后请保存工程。在此之前不再提示，状态栏会显示每次自动保存的结果。"));
}

void CenterController::AutoSaveFailed(const QString &why) {
    // The same failure text is listed once per tick.
    if (!tickFailures_.contains(why))
        tickFailures_.append(why);
}

// Both arguments are ignored.
void CenterController::NotifyActiveWindow(IEditWindow *, int) {}
