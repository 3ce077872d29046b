// ProjectFile: construction and destruction, creating and opening a project,
// the property lists, the worksheet password and the recovery entries.

#include "ProjectFile.h"
#include "LongWork.h"
#include "SketchFiles.h"
#include "SketchNames.h"

#include "ArchivePrompter.h"
#include "AttachmentDepth.h"
#include "ByteReader.h"
#include "CllCodec.h"
#include "DocumentPassword.h"
#include "EKARException.h"
#include "EProjectError.h"
#include "FolderRemoval.h"
#include "FileServices.h"
#include "IEditWindow.h"
#include "IMainWindow.h"
#include "INavigator.h"
#include "KARMatch.h"
#include "KArchiver.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "ProgramInstances.h"
#include "ProgramGlobals.h"
#include "ProjectIdentity.h"
#include "RegistryKeys.h"
#include "RegistryStore.h"
#include "ReplaceFile.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TRegistry.h"
#include "TTable.h"
#include "TableFiles.h"
#include "UsableNames.h"
#include "Utility.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <limits>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

// A fresh name in folder: prefix + count random capitals + suffix, drawn
// again while something of that name exists.
QString freshName(const QString &folder, const QString &prefix, int count, const QString &suffix) {
    // QFileInfo::exists follows symbolic links, so a dangling link reports false. The isSymLink
    // check stops a fresh name from landing on such a link.
    QString path;
    do
        path = folder + prefix + RandomLetters(count) + suffix;
    while (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
    return path;
}

// The archive a project is unpacked from. A file it cannot write (a full
// disk) is no damaged entry to put to the clerk: the unpacking stops, and
// the failure, with its reason, is raised once the entries' pass is over.
class UnpackedArchive : public TKArchiver {
public:
    // Only the first write failure is kept; every later failing entry still aborts but leaves this
    // value as it is. ExtractArchive rethrows it after each batch.
    std::optional<EKARException> writeFailure;
    // The failure being put to the clerk, while the question is asked.
    const EKARException *failure = nullptr;

protected:
    // An exception with no cause is a damaged entry. It goes to the base class, which raises
    // OnProcessFileFailure. One with a cause is a write failure: it is recorded and the unpacking
    // aborts without asking anyone.
    TKARAction DoOnProcessFileFailure(const QString &name, TKARProcessOperation op, const EKARException &e) override {
        if (e.Cause().isEmpty()) {
            // The guard clears failure on return or on a throw out of the base call. The pointer
            // to e is only set while e is alive.
            struct Asked {
                const EKARException *&failure;
                ~Asked() { failure = nullptr; }
            } asked{failure};
            // Set for the base call only, so the OnProcessFileFailure handler can read the
            // exception's own text instead of the English message.
            failure = &e;
            return TKArchiver::DoOnProcessFileFailure(name, op, e);
        }
        if (!writeFailure)
            writeFailure = e;
        return fxaAbort;
    }
};

// The entries an open leaves in the project file, named once each by why.
class LeftOutNames {
public:
    // Names are counted once. An entry that turns up a second time, whatever the reason, adds
    // nothing to Names or to any paragraph.
    void Add(const TDirItem &item, EntriesLeftOut::Reason reason) {
        if (seen_.contains(item.Name))
            return;
        seen_.insert(item.Name);
        names_ << item.Name;
        QString shown = item.Name.isEmpty() ? QStringLiteral("（没有名称）") : item.Name;
        // The size is clamped before the cast. An uncompressed size above the largest qint64
        // therefore prints as that maximum and does not wrap to a negative number.
        if (reason == EntriesLeftOut::Reason::TooLarge)
            shown += u'：' + CllCodec::sizeText(qint64(qMin<quint64>(item.uncompressedSize(), std::numeric_limits<qint64>::max())));
        groups_[int(reason)] << shown;
    }
    QStringList Names() const { return names_; }
    // One paragraph for each reason; empty when nothing was left out.
    QString Text(const QString &file) const {
        using Reason = EntriesLeftOut::Reason;
        // The count passed to FirstNamesText for each paragraph. The paragraph's lead line still
        // states the group's full size.
        constexpr int Named = 10;
        QStringList paragraphs;
        // An empty group adds no paragraph, so Text is empty when Add was never called. The order
        // of the four calls below fixes the order of the paragraphs.
        const auto tell = [&](Reason reason, const QString &lead) {
            const QStringList &group = groups_[int(reason)];
            if (!group.isEmpty())
                paragraphs << lead.arg(file, QString::number(group.size())) + FirstNamesText(group, Named);
        };
        tell(Reason::LongName, QStringLiteral("工程文件“%1”中下列%2个文件的名称太长，在这里不能建立为文件，没有打开；"
                                              "工程文件中的这些文件保持原样：\n"));
        tell(Reason::SameFile, QStringLiteral("工程文件“%1”中下列%2个名称在文件中不只一项，或者与文件夹同名，解开时会写到同一个文件，"
                                              "没有打开；工程文件中的这些项保持原样：\n"));
        tell(Reason::BadName, QStringLiteral("工程文件“%1”中下列%2项的名称不能作为这里的文件名（没有名称、不是文件的名称或者指向工作文件夹之外），"
                                             "没有打开；工程文件中的这些项保持原样：\n"));
        // The limits are shown as whole megabytes by shifting the byte limit right by 20. For
        // example, 100,000,000 >> 20 = 95, rounding down.
        tell(Reason::TooLarge, QStringLiteral("工程文件“%1”中下列%2个文件大于这类文件能有的大小（工作表文件 ") +
                                   QString::number(CllCodec::MaxFileSize >> 20) + QStringLiteral(" MB，草图 ") +
                                   QString::number(SketchFiles::MaxFileSize >> 20) +
                                   QStringLiteral(" MB），没有解开；工程文件中的这些文件保持原样：\n"));
        return paragraphs.join(QStringLiteral("\n\n"));
    }

private:
    QSet<QString> seen_;
    QStringList names_;
    // One group per reason value, indexed by int(reason), with TooLarge as the highest index.
    QStringList groups_[int(EntriesLeftOut::Reason::TooLarge) + 1];
};

// An entry from this size on shows the progress of its unpacking.
constexpr quint64 LargeEntry = 16ull * 1024 * 1024;

// Working copies are kept under the application folder, while the unpacked work folders go under
// the temporary folder.
QString projectsFolder() { return AppFolder() + ProjectsFolderName; }
QString workFoldersFolder() { return GetTempFolder() + ProjectsFolderName; }


} // namespace

// The double-click connection is kept in doubleClick_ so the destructor can cut it. A project that
// goes away before the tree then gets no late call.
ProjectFile::ProjectFile(QWidget *tabSheet_, QTreeWidget *treeView_) : tabSheet(tabSheet_), treeView(treeView_) {
    if (treeView)
        doubleClick_ = QObject::connect(treeView, &QTreeWidget::itemDoubleClicked, treeView,
                                        [this](QTreeWidgetItem *, int) { OpenSelectedDocument(); });
    table = std::make_unique<TTable>();
    lookupTable = std::make_unique<TTable>();
    if (IMainWindow *main = ProgramGlobals::formMain())
        main->SetProjectVariantMenuEnabled(true);
}

// The settling thread is stopped first because it reads workFolder and reports into stamps_. Only
// after that are windows detached and the folder removed.
ProjectFile::~ProjectFile() {
    StopSettling();
    QObject::disconnect(doubleClick_);
    for (IEditWindow *window : std::as_const(documents))
        if (window)
            window->SetProjectFile(nullptr);
    documents.clear();
    // The loop walks a copy of holders_. A window that calls ReleaseWindow while being detached
    // therefore does not disturb it.
    for (IEditWindow *window : QList<IEditWindow *>(holders_))
        window->SetProjectFile(nullptr);
    holders_.clear();
    // The table's path is read before Close. Its file is deleted only when a work folder existed.
    const QString tablePath = table->TableName().isEmpty() ? QString() : table->TablePath();
    table->Close();
    lookupTable->Close();
    if (!tablePath.isEmpty() && !workFolder.isEmpty())
        TableFiles::DeleteTableFile(tablePath);
    // After the tables are closed, so their files are no longer in use when the folder is removed.
    DiscardWorkFolder();
    treeView = nullptr;
    // The project is no longer open here; its entry (when still registered)
    // is now one that another copy may recover.
    if (recoveryAtom_ != 0)
        ProgramInstances::GlobalDeleteAtom(recoveryAtom_);
}

// Null is ignored and a window is held at most once. A single ReleaseWindow call therefore removes
// it.
void ProjectFile::HoldWindow(IEditWindow *window) {
    if (window && !holders_.contains(window))
        holders_.append(window);
}

void ProjectFile::ReleaseWindow(IEditWindow *window) { holders_.removeAll(window); }

// Both locks are dropped before removal so the folder can go. The path is cleared only when
// removal started or the tree was deleted. Otherwise it stays recorded.
void ProjectFile::DiscardWorkFolder() {
    workLock_.reset();
    workFolderHold_ = SharedFolderLock();
    // FolderRemoval::Start is tried first. DeleteFolderTree runs only when it returns false.
    if (!workFolder.isEmpty() && (FolderRemoval::Start(workFolder) || DeleteFolderTree(workFolder)))
        workFolder.clear();
}

// --- Property lists ------------------------------------------------------------

QString ProjectFile::GetProperty(const QString &name) const { return NameValueLines::Value(properties, name); }

void ProjectFile::SetProperty(const QString &name, const QString &value) {
    NameValueLines::Set(properties, name, value);
}

QString ProjectFile::GetSysProperty(const QString &name) const { return NameValueLines::Value(sysProperties, name); }

void ProjectFile::SetSysProperty(const QString &name, const QString &value) {
    NameValueLines::Set(sysProperties, name, value);
}

// An archive that begins as one but whose directory had to be rebuilt from
// its entries, or that cannot be read at all: a file cut short or damaged.
bool ProjectFile::IsIncompleteArchive(const QString &path) {
    // A file that cannot be opened is not called incomplete. The caller then reports a wrong
    // format instead.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    file.close();
    // One to three bytes is a file cut short (true). An empty file is not (false).
    if (head.size() < 4)
        return !head.isEmpty();
    const quint32 signature = ByteReader(head).u32();
    // Any other four bytes is a different format, not a damaged archive.
    if (signature != KAR::OwnLocalSignature && signature != KAR::StdLocalSignature)
        return false;
    try {
        TKArchiver archive;
        archive.FileName = path;
        archive.OpenArchive(KAR::fmOpenRead);
        // Recovered means the directory was rebuilt by scanning the entries. An exception from the
        // open means it could not be read at all. Both count as incomplete.
        const bool recovered = archive.DirManager()->Recovered;
        archive.CloseArchive();
        return recovered;
    } catch (const EKARException &) {
        return true;
    }
}

// The lead line names damage or a wrong format. The details carry the path and, when given, the
// reason on the next line.
void ProjectFile::ReportUnreadable(const QString &path, const QString &reason) {
    const QString text = IsIncompleteArchive(path) ? QStringLiteral("工程文件不完整或已损坏，不能打开工程。")
                                                   : QStringLiteral("工程文件的格式不正确，不能打开工程。");
    ShowMessageBox(QString(), text, mkError, mbOK, reason.isEmpty() ? path : path + u'\n' + reason);
}

void ProjectFile::ReportDamagedProject(const QString &path, const QString &reason, const QString &detail) {
    ShowMessageBox(QString(), QStringLiteral("工程文件已损坏，不能打开工程。\n") + reason, mkError, mbOK,
                   detail.isEmpty() ? path : path + u'\n' + detail);
}

QString ProjectFile::WorkFoldersFolder() { return workFoldersFolder(); }

QString ProjectFile::WorkingCopiesFolder() { return projectsFolder(); }

QString ProjectFile::WorkFolderLockName() { return QStringLiteral(".palven.lock"); }

// Held while the project is open; the lock only goes stale when its process
// has ended, never by age. The folder's own shared lock keeps the system's
// temporary-file cleaner out of it.
void ProjectFile::LockWorkFolder() {
    // The shared folder lock is taken before the QLockFile. Both are released together in
    // DiscardWorkFolder.
    workFolderHold_ = SharedFolderLock(workFolder);
    workLock_ = std::make_unique<QLockFile>(workFolder + u'/' + WorkFolderLockName());
    workLock_->setStaleLockTime(0);
    // tryLock(0) does not wait. When the lock cannot be taken, workLock_ stays empty and the
    // project still opens.
    if (!workLock_->tryLock(0))
        workLock_.reset();
}

// Probes the folder's lock without keeping it.
bool ProjectFile::IsWorkFolderHeld(const QString &folder) {
    QLockFile lock(folder + u'/' + WorkFolderLockName());
    lock.setStaleLockTime(0);
    // Only LockFailedError (held by a live process) counts as held. Any other error, such as an
    // unreadable folder, reports the folder as not held.
    if (!lock.tryLock(0))
        return lock.error() == QLockFile::LockFailedError;
    // A lock that could be taken was free. It is released at once so the probe leaves nothing
    // behind.
    lock.unlock();
    return false;
}

QString ProjectFile::GetWorkFolder() const { return workFolder; }

QString ProjectFile::GetWorksheetPassword() const {
    const QString marker = QStringLiteral("HasPassword");
    // Either list may carry the marker. "Y" in any case counts, and any other value gives an empty
    // password.
    if (GetSysProperty(marker).toLower() == QLatin1String("y") || GetProperty(marker).toLower() == QLatin1String("y"))
        return GetDocumentPassword();
    return QString();
}

// Reads both property entries from the project file into the two lists. It replaces whatever they
// held before.
void ProjectFile::ReadProperties() {
    // Reading never creates or changes the file.
    TKArchiver archive;
    archive.FileName = fileName;
    archive.OpenArchive(KAR::fmOpenRead);
    QByteArray bytes;
    QByteArray sysBytes;
    try {
        archive.ExtractToString(QStringLiteral("properties"), bytes);
        archive.ExtractToString(QStringLiteral("sysProp"), sysBytes);
    } catch (const EKARException &e) {
        // Only an oversized entry is reworded for the user. Every other archive error is rethrown
        // as it was.
        if (e.OversizedEntry().isEmpty())
            throw;
        throw EProjectError(ArchivePrompter::OversizedEntryText(QStringLiteral("工程文件"), e.OversizedEntry()));
    }
    archive.CloseArchive();
    properties = NameValueLines::FromBytes(bytes);
    sysProperties = NameValueLines::FromBytes(sysBytes);
}

// --- Page ------------------------------------------------------------------------

void ProjectFile::SetPageCaption(const QString &caption) {
    // The caption is stored even when there is no navigator or page to show it.
    pageCaption_ = caption;
    if (INavigator *navigator = ProgramGlobals::formContent(); navigator && tabSheet)
        navigator->SetPageCaption(tabSheet, caption);
}

QString ProjectFile::DisplayName() const { return hasFile ? fileName : ProjectShownName(this); }

// CountAmongNamesakes runs first so ProjectShownName can take the project's place among same-named
// projects into account.
void ProjectFile::ApplyPageCaption() {
    CountAmongNamesakes(this);
    QString caption = ProjectShownName(this);
    if (caption.isEmpty()) {
        if (hasFile) {
            caption = QFileInfo(fileName).fileName();
        } else {
            INavigator *navigator = ProgramGlobals::formContent();
            // Without a navigator or page the index is 0, and a negative index is raised to 0.
            // Page index 2 gives 新工程3, and no page gives 新工程1.
            const int index = navigator && tabSheet ? navigator->PageIndexOf(tabSheet) : 0;
            caption = QStringLiteral("新工程") + QString::number(qMax(index, 0) + 1);
        }
    }
    SetPageCaption(caption);
}

// Page image 1 marks a modified project and 0 an unmodified one.
void ProjectFile::SetModified(bool value) {
    modified = value;
    if (INavigator *navigator = ProgramGlobals::formContent(); navigator && tabSheet)
        navigator->SetPageImage(tabSheet, value ? 1 : 0);
}

// --- Create and open ---------------------------------------------------------------

bool ProjectFile::ExtractArchive() {
    // Unpacks the project file into a fresh work folder and opens both tables on it. Failures are
    // reported or raised, and the folder is removed on any throw.
    UnpackedArchive archive;
    archive.FileName = fileName;
    archive.OpenArchive(KAR::fmOpenRead);
    // Both tables are closed before being pointed at the new folder.
    if (table->Active())
        table->Close();
    if (lookupTable->Active())
        lookupTable->Close();

    // The table is the first top-level "*.DB" entry.
    QString tableEntry;
    const TKARDirArray &items = archive.DirManager()->Items;
    // Stops at the first match. A name must have no slash (top level), be longer than ".DB" alone
    // and not be unsafe.
    for (int i = 0; i < items.GetCount() && tableEntry.isEmpty(); ++i) {
        const QString &name = items.GetItemPtr(i)->Name;
        if (!name.contains(u'/') && name.size() > 3 && name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive) &&
            !KAR::IsUnsafeEntryName(name))
            tableEntry = name;
    }
    if (tableEntry.isEmpty()) {
        ReportUnreadable(fileName, QStringLiteral("文件中没有工程的表。"));
        return false;
    }

    // What the project takes, chosen in one pass: the tree table's files,
    // then the attachment folder, the workbooks and the sketch drawings (by
    // exact name, from the root only). All of it is unpacked to disk, never
    // held in memory whole; a workbook or a sketch is bounded by what a file
    // of its kind may have, and what all of it declares must fit on the disk
    // before anything is written. An entry the folder cannot take as it is
    // (EntriesLeftOut) is left out and named; the saves keep it. The tree
    // table cannot be left out.
    QDir().mkpath(workFoldersFolder());
    // A new folder of seven random capitals, so no earlier open's folder is reused.
    const QString folder = freshName(workFoldersFolder() + u'/', QString(), 7, QString());
    // The name up to its first dot. For example, "ABC.DB" gives the attachment folder "ABC".
    const QString attachments = tableEntry.left(tableEntry.indexOf(u'.'));
    const EntriesLeftOut leftOut(items, folder, attachments);
    // Drops the three-character ".DB". For example, "ABC.DB" gives the mask "ABC.*", which also
    // takes its companion files.
    const KARNameMask tableFiles(tableEntry.left(tableEntry.size() - 3) + QStringLiteral(".*"));
    const KARNameMask attachmentFiles(attachments + QStringLiteral("/*.*"));
    const KARNameMask workbooks(QStringLiteral("*.cll"));
    QList<int> tableIndexes, otherIndexes;
    QStringList tooDeep;
    int deeper = 0;
    LeftOutNames told;
    for (int i = 0; i < items.GetCount(); ++i) {
        const TDirItem &item = *items.GetItemPtr(i);
        const EntriesLeftOut::Reason reason = leftOut.Of(i);
        if (reason == EntriesLeftOut::Reason::BadName) {
            told.Add(item, reason);
            continue;
        }
        QStringView name = item.Name;
        // A folder entry ends in '/'. Dropping it lets the masks and the depth check see the
        // folder's own name.
        if (name.endsWith(u'/'))
            name.chop(1);
        const QStringView bare = name.mid(name.lastIndexOf(u'/') + 1);
        // An entry matches a mask by its full path or by its last segment.
        const auto matches = [&](const KARNameMask &mask) { return mask.Matches(name) || mask.Matches(bare); };
        const bool attachment = matches(attachmentFiles);
        const bool tableFile = matches(tableFiles);
        // Deeper than a save takes: left in the project file as it is.
        if (attachment && !tableFile && AttachmentDepth::Of(name) > AttachmentDepth::MaxLevels) {
            // Only the first 20 are listed, each cut to 160 characters in the middle. deeper still
            // counts all of them.
            if (tooDeep.size() < 20)
                tooDeep << ElideMiddle(item.Name, 160);
            ++deeper;
            continue;
        }
        // Table files take precedence over the other kinds. An entry of none of these kinds is
        // skipped.
        QList<int> *part = nullptr;
        if (tableFile)
            part = &tableIndexes;
        else if (attachment || matches(workbooks) ||
                 (!name.contains(u'/') && SketchNames::IsSketchName(name.toString())))
            part = &otherIndexes;
        else
            continue;
        // A table file with a reason stops the whole open, because the tree table cannot be left
        // out. Any other entry with a reason is only named in the warning.
        if (reason == EntriesLeftOut::Reason::None) {
            *part << i;
        } else if (tableFile) {
            ReportUnreadable(fileName, reason == EntriesLeftOut::Reason::LongName
                                           ? QStringLiteral("工程的表“%1”的名称太长，在这里不能建立为文件。").arg(item.Name)
                                           : QStringLiteral("工程的表的文件“%1”在文件中不只一项。").arg(item.Name));
            return false;
        } else {
            told.Add(item, reason);
        }
    }
    const QStringList leftOutNames = told.Names();
    leftOutText_ = told.Text(fileName);

    // The folder is made only now, after every reason to refuse has been checked. A failure to
    // make it becomes an archive exception with its cause.
    if (!QDir().mkpath(folder))
        throw EKARException(20, {folder}).WithCause(QStringLiteral("不能建立工作文件夹“%1”。").arg(folder));
    workFolder = folder;
    // The folder is locked as soon as it exists and before anything is written into it.
    LockWorkFolder();
    // A damaged entry is put to the user: 忽略 opens the project without
    // that file (its worksheet then reports the file missing), and the
    // project file itself is never written by an open.
    QString abortedBy;      // the failure answered with 中止
    archive.OnProcessFileFailure = [this, &abortedBy, &archive](const QString &name, TKARProcessOperation op, int,
                                                                int, const QString &english, TKARAction &action) {
        // A worksheet is named by its title and place in the tree (the table
        // is unpacked first), any other entry by its name; the failure, in
        // Chinese, goes to the details.
        const QString message = archive.failure ? archive.failure->Text() : english;
        // A nonzero pt means the entry belongs to a worksheet in the already opened table. 0 means
        // it does not.
        const double pt = WorksheetOfFile(name);
        const QString text =
            pt != 0 ? ArchivePrompter::DamagedEntryText(QStringLiteral("工作表“%1”").arg(WorksheetTitle(pt)),
                                                        WorksheetPlace(pt))
                    : ArchivePrompter::DamagedEntryText(QStringLiteral("工程文件中的“%1”").arg(name), QString());
        const QString detail = ArchivePrompter::ReadFailureText(name, message);
        // The damaged-entry question is used when the default prompter is an ArchivePrompter. Any
        // other prompter gets its generic file-failure call.
        if (auto *ours = dynamic_cast<ArchivePrompter *>(TKARPrompter::Default()))
            action = ours->DamagedEntry(text, detail);
        else
            action = TKARPrompter::Default()->FileFailure(name, op, message, false);
        // Only the first abort is kept. Its text is the question's lead up to the first blank
        // line, then the detail.
        if (action == fxaAbort && abortedBy.isEmpty())
            abortedBy = text.left(text.indexOf(QStringLiteral("\n\n"))) + u'\n' + detail;
    };
    // A large outside file shows how far its unpacking has got.
    IMainWindow *main = ProgramGlobals::formMain();
    // -1 means no progress line is showing.
    int shown = -1;
    archive.OnFileProgress = [&](const QString &name, int progress, TKARProcessOperation, TKARProgressPhase phase,
                                 bool &) {
        const TKARDirArray &all = archive.DirManager()->Items;
        int index = -1;
        // A line is shown only in the processing phase, when the percentage has changed and the
        // entry is at least LargeEntry (16,777,216 bytes). Backslashes are turned into slashes
        // before the lookup.
        if (!main || phase != ppProcess || progress == shown ||
            !all.FileExists(QString(name).replace(u'\\', u'/'), index) ||
            all.GetItemPtr(index)->uncompressedSize() < LargeEntry)
            return;
        shown = progress;
        const QString entry = all.GetItemPtr(index)->Name;
        main->StartBusyProgress(QStringLiteral("正在解开“%1”（%2%）...")
                                    .arg(entry.mid(entry.lastIndexOf(u'/') + 1), QString::number(progress)));
        LongWork::LetPaint();
    };
    // After each batch, a write failure is raised before a user's abort. A progress line that was
    // shown is replaced by the plain busy text.
    auto extract = [&](const QList<int> &indexes) {
        archive.ExtractEntries(indexes);
        if (archive.writeFailure)
            throw *archive.writeFailure;
        if (!abortedBy.isEmpty())
            throw EProjectError(abortedBy);
        if (shown >= 0 && main) {
            shown = -1;
            main->StartBusyProgress(QStringLiteral("正在打开文件..."));
        }
    };
    try {
        // BaseDir ends in '/' so entry names are joined under the folder.
        archive.BaseDir = folder + u'/';
        // What all of it declares must fit before any of it is written.
        archive.CheckFreeSpace(tableIndexes + otherIndexes);
        // Table files first, and both tables open before the rest. This lets the failure handler
        // name worksheets while the other entries unpack.
        extract(tableIndexes);
        table->SetDatabaseName(folder);
        table->SetTableName(tableEntry);
        table->SetIndexFieldNames(QStringLiteral("Pt"));
        table->Open();
        lookupTable->SetDatabaseName(folder);
        lookupTable->SetTableName(tableEntry);
        lookupTable->SetIndexFieldNames(QStringLiteral("Pt"));
        lookupTable->Open();
        extract(otherIndexes);
        // Read through the recovery scan: the file lost its directory, and
        // maybe entries with it.
        claim_.SetDamaged(QString());
        // Recovered is set when the directory had to be rebuilt. The worksheets whose workbook is
        // missing are then listed for ReportDamagedFile.
        lostWorksheets_.clear();
        if (archive.DirManager()->Recovered) {
            claim_.SetDamaged(fileName);
            lostWorksheets_ = WorksheetsWithoutWorkbook();
        }
        // Only the unpacked entries get stamps. stamps_.KeepAllBut is given the rest of the
        // entries.
        RecordUnpacked(items, tableIndexes + otherIndexes);
        stamps_.KeepAllBut(fileName, items, tableIndexes + otherIndexes);
        archive.CloseArchive();
        claim_.SetLeftOut(leftOutNames);
    } catch (...) {
        // On any throw, both tables are closed and the work folder is removed before rethrowing,
        // so a failed open leaves no folder.
        table->Close();
        lookupTable->Close();
        DiscardWorkFolder();
        throw;
    }
    // Shown only once the unpacking succeeded. The details list at most the first 20 names.
    if (deeper > 0)
        ShowMessageBox(QStringLiteral("警告"),
                       QStringLiteral("工程文件“%1”的附件文件夹中有%2项嵌套超过 %3 层，没有解开。\n这些项保留在工程文件中，保存工程时不会改变。")
                           .arg(fileName)
                           .arg(deeper)
                           .arg(AttachmentDepth::MaxLevels),
                       mkWarning, mbOK, tooDeep.join(u'\n'));
    return true;
}

// Stamps every unpacked regular file with its on-disk look, all with one taken-at time, then
// schedules the settling pass.
void ProjectFile::RecordUnpacked(const TKARDirArray &items, const QList<int> &indexes) {
    stamps_.Clear();
    const qint64 takenAt = FileLook::Now();
    for (const int i : indexes) {
        const TDirItem &item = *items.GetItemPtr(i);
        struct stat st {};
        // lstat does not follow links, so a link or anything other than a regular file in the work
        // folder gets no stamp.
        if (item.isFolder() ||
            ::lstat(QFile::encodeName(workFolder + u'/' + item.Name).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        stamps_.Record(item.Name, FileLook::Of(st), takenAt, item);
    }
    SettleLater();
}

// The timer is made once and reused. Each call restarts it, so a later call pushes the next
// settling round back.
void ProjectFile::SettleLater() {
    if (!settleTimer_) {
        settleTimer_ = std::make_unique<QTimer>();
        settleTimer_->setSingleShot(true);
        QObject::connect(settleTimer_.get(), &QTimer::timeout, settleTimer_.get(), [this] {
            // A round is still running. The timer is started again with its current interval and
            // this tick does nothing else.
            if (settling_.load()) { // the last round is still reading
                settleTimer_->start();
                return;
            }
            // The previous thread has finished (settling_ is false), so it is joined before a new
            // one is started.
            if (settler_.joinable())
                settler_.join();
            std::vector<ProjectFileStamps::Pending> files = stamps_.Unsettled();
            if (files.empty() || workFolder.isEmpty())
                return;
            settling_ = true;
            QObject *timer = settleTimer_.get();
            // The thread gets its own copies of the pending list and the folder path. Its result
            // is posted to the timer's thread, so stamps_ is updated there and not from the
            // worker.
            settler_ = std::thread([this, timer, files = std::move(files), folder = workFolder + u'/'] {
                std::vector<ProjectFileStamps::Pending> found = ProjectFileStamps::Settle(files, folder, stopSettling_);
                QMetaObject::invokeMethod(
                    timer, [this, found = std::move(found)] { stamps_.Settled(found); }, Qt::QueuedConnection);
                // Cleared only after the result is posted, so the next tick cannot start a round
                // before this one's result is queued.
                settling_ = false;
            });
        });
    }
    // The interval divides TimeStep by 1,000,000 and adds 100. For example, a TimeStep of
    // 2,000,000,000 gives 2100.
    settleTimer_->start(int(FileLook::TimeStep / 1'000'000) + 100);
}

bool ProjectFile::SettlingForTests() const {
    return settling_.load() || (settleTimer_ && settleTimer_->isActive());
}

// The flag is set before the join and passed to Settle, so a running round can stop early instead
// of finishing its list.
void ProjectFile::StopSettling() {
    stopSettling_ = true;
    if (settler_.joinable())
        settler_.join();
    // Resetting the timer drops its connection, and any result still queued for it goes with it.
    settleTimer_.reset(); // and what it was to be told
}

void ProjectFile::ReportDamagedFile(const QString &damaged, const QString &ending) {
    QString text = QStringLiteral("工程文件“%1”不完整或已损坏，只恢复了其中能读出的内容。").arg(damaged);
    // Lists at most ten worksheet names in the text. The details carry every one of them.
    if (lostWorksheets_.isEmpty()) {
        text += QStringLiteral("\n所有工作表都已恢复。");
    } else {
        constexpr int Shown = 10;
        text += QStringLiteral("\n下列%1个工作表没有恢复：\n").arg(lostWorksheets_.size()) +
                FirstNamesText(lostWorksheets_, Shown);
    }
    text += QStringLiteral("\n\n") + ending;
    ShowMessageBox(QStringLiteral("警告"), text, mkWarning, mbOK, lostWorksheets_.join(u'\n'));
}

bool ProjectFile::Open() {
    // Checked before Hold, so a missing file never gets a mark.
    if (!QFileInfo(fileName).isFile()) {
        ShowMessageBox(QString(), QStringLiteral("严重错误：没有找到项目文件！"), mkError, mbOK);
        return false;
    }
    if (!claim_.Hold())
        return false;
    // A project that does not open leaves no mark on its file.
    struct ReleaseUnlessOpened {
        // Opened is set only at the end of a successful open. Any return or throw before that
        // gives up the mark that Hold took.
        ProjectFile *project;
        ~ReleaseUnlessOpened() {
            if (!project->opened)
                project->claim_.Release();
        }
    } release{this};
    // Taken before the file is read: a change after it shows at the save.
    claim_.RecordLook();
    BusyScope busy(this);
    IMainWindow *main = ProgramGlobals::formMain();
    // stop acts once. The destructor clears the busy line with empty text when the open ends
    // early.
    struct Progress {
        IMainWindow *main;
        bool running = true;
        void stop(const QString &text) {
            if (running && main)
                main->StopBusyProgress(text);
            running = false;
        }
        ~Progress() { stop(QString()); }
    } progress{main};
    if (main)
        main->StartBusyProgress(QStringLiteral("正在打开文件..."));
    {
        WaitCursor wait;
        LongWork::LetPaint();
        // The properties are read before unpacking, so a failure there throws before any work
        // folder exists.
        ReadProperties();
        if (!ExtractArchive())
            return false;
        QString detail;
        // A faulty tree table undoes the unpacking (tables closed, folder removed) before the
        // report.
        if (const QString fault = TreeTableFault(&detail); !fault.isEmpty()) {
            table->Close();
            lookupTable->Close();
            DiscardWorkFolder();
            ReportDamagedProject(fileName, fault, detail);
            return false;
        }
    }
    // A conversion that read a damaged file: its losses are told now.
    const QString convertedFrom = std::exchange(damagedSource_, QString());
    // Exchanged so the conversion's losses are told only once. A file found damaged by this open
    // keeps the list ExtractArchive made instead.
    if (!convertedFrom.isEmpty() && !claim_.WasDamaged())
        lostWorksheets_ = std::exchange(convertedLost_, {});

    QDir().mkpath(projectsFolder());
    // The working copy is "~" plus seven random capitals plus ".kpt", in the working-copies
    // folder.
    tempFileName = freshName(projectsFolder() + QStringLiteral("/~"), QString(), 7, QStringLiteral(".kpt"));
    // On failure, tempFileName is cleared and the work folder discarded before the throw, so
    // nothing points at a copy that does not exist.
    if (QString why; !ReplaceFile::Copy(fileName, tempFileName, &why)) {
        const QString copy = tempFileName;
        tempFileName.clear();
        table->Close();
        lookupTable->Close();
        DiscardWorkFolder();
        throw EProjectError(QStringLiteral("不能建立工作副本：%1").arg(copy), why);
    }
    // Owner write permission is added, since the copy can keep a read-only source's permissions.
    QFile(tempFileName).setPermissions(QFile(tempFileName).permissions() | QFileDevice::WriteOwner);
    NoteWorkingCopyWritten(NameValueLines::ToBytes(properties), NameValueLines::ToBytes(sysProperties));
    progress.stop(QStringLiteral("打开完成。"));

    ApplyPageCaption();
    // Setting opened disarms the release guard above, so the mark stays with the open project.
    opened = true;
    SetModified(false);
    RegisterOpenProject();
    if (main)
        main->SetProjectPasswordMenuEnabled(true);
    // The damaged-file report takes precedence. A converted source's losses are told only when
    // this file itself was not damaged.
    if (claim_.WasDamaged())
        ReportDamagedFile(fileName, QStringLiteral("原来的文件不会被自动替换，保存时可以另存为其他文件。"));
    else if (!convertedFrom.isEmpty())
        ReportDamagedFile(convertedFrom, IsSameFile(convertedFrom, fileName)
                                             ? QStringLiteral("原来的文件已经换成了转换后的工程。")
                                             : QStringLiteral("原来的文件没有改变，转换后的工程保存在“%1”。").arg(fileName));
    if (const QStringList foreign = WorksheetsWithForeignWorkbook(); !foreign.isEmpty()) {
        constexpr int Shown = 10;
        const QString text = QStringLiteral("工程文件“%1”已损坏：下列%2个工作表的文件名不能使用（会指向工程的工作文件夹之外、"
                                            "含有控制字符或者太长），这些工作表不能打开：\n")
                                 .arg(fileName, QString::number(foreign.size())) +
                             FirstNamesText(foreign, Shown);
        ShowMessageBox(QStringLiteral("警告"), text, mkWarning, mbOK, foreign.join(u'\n'));
    }
    constexpr int Named = 10;
    int sharing = 0;
    // named holds at most Named titles, while sharing receives the full count that the lead line
    // states.
    if (const QStringList named = WorksheetsSharingWorkbook(Named, &sharing); sharing > 0) {
        const QString text =
            QStringLiteral("工程文件“%1”已损坏：下列%2个工作表的文件已经属于另一个工作表，这些工作表不能打开：\n")
                .arg(fileName, QString::number(sharing)) +
            FirstNamesText(named, Named, sharing);
        ShowMessageBox(QStringLiteral("警告"), text, mkWarning, mbOK, named.join(u'\n'));
    }
    // leftOutText_ was built by ExtractArchive. It is empty when no entry was left out.
    if (!leftOutText_.isEmpty())
        ShowMessageBox(QStringLiteral("警告"), leftOutText_, mkWarning, mbOK, claim_.LeftOut().join(u'\n'));
    return true;
}

// Copies the template table under tableName, then each companion (.VAL, .PX, .MB) that resolves in
// the template folder under the same base. A companion that does not resolve is skipped.
void ProjectFile::CopyTablePattern(const QString &folder, const QString &tableName) {
    const QString patternFolder = AppFolder() + ProjectLibFolderName;
    const QString pattern = TableFiles::PathFor(patternFolder, ProjectTableTemplate);
    QString why;
    if (!TableFiles::CopyTableFile(pattern, folder + u'/' + tableName, &why))
        throw EProjectError(QStringLiteral("不能复制工程表：%1").arg(pattern), why);
    const QString patternBase = QFileInfo(pattern).completeBaseName();
    // tableName ends in ".DB", so dropping three characters gives the base for the companions.
    const QString base = tableName.left(tableName.size() - 3);
    for (const char *ext : {".VAL", ".PX", ".MB"}) {
        const QString companion = TableFiles::Resolve(patternFolder, patternBase + QLatin1String(ext));
        if (!companion.isEmpty() && !TableFiles::CopyTableFile(companion, folder + u'/' + base + QLatin1String(ext), &why))
            throw EProjectError(QStringLiteral("不能复制工程表：%1").arg(companion), why);
    }
}

// A new project has no file of its own. Its file name is the working copy until a save names one.
void ProjectFile::CreateNew() {
    hasFile = false;
    QDir().mkpath(projectsFolder());
    QDir().mkpath(workFoldersFolder());
    tempFileName = freshName(projectsFolder() + QStringLiteral("/~"), QString(), 7, QStringLiteral(".kpt"));
    fileName = tempFileName;
    WaitCursor wait;

    const QString folder = freshName(workFoldersFolder() + u'/', QString(), 7, QString());
    QDir().mkpath(folder);
    workFolder = folder;
    LockWorkFolder();
    try {
        TKArchiver archive;
        archive.FileName = tempFileName;
        // An empty archive is created first, so the writes below have a file to go into.
        archive.OpenArchive(KAR::fmCreate);
        archive.CloseArchive();

        // Eight random capitals name the table.
        const QString tableName = RandomLetters(8) + QStringLiteral(".DB");
        CopyTablePattern(folder, tableName);

        for (TTable *t : {table.get(), lookupTable.get()}) {
            t->Close();
            t->SetDatabaseName(folder);
            t->SetTableName(tableName);
            t->SetIndexFieldNames(QStringLiteral("Pt"));
            t->Open();
        }

        WriteProperties(false);
        WriteTableAndDocuments(false);
        WriteAttachmentFolder(false);
    } catch (...) {
        // On any throw, both tables are closed and the work folder and the new working copy are
        // removed before rethrowing.
        table->Close();
        lookupTable->Close();
        DiscardWorkFolder();
        QFile::remove(tempFileName);
        throw;
    }

    opened = true;
    // A new project starts as modified, since it has no file of its own yet.
    modified = true;
    ApplyPageCaption();
    RegisterOpenProject();
    if (IMainWindow *main = ProgramGlobals::formMain())
        main->SetProjectPasswordMenuEnabled(true);
}

// --- Recovery entries ----------------------------------------------------------------

void ProjectFile::RegisterOpenProject() {
    // The entry with its names in one change of the key store (each change
    // rewrites the store), then its time.
    const QString parent = QStringLiteral("HKEY_LOCAL_MACHINE") + RegistryKeys::OpenProjects();
    // Each recovery entry gets its own eight-letter key, drawn again while the key store already
    // has it.
    QString key;
    const bool made = RegistryStore::update([&](RegistryStore &store) {
        do
            key = RandomLetters(8);
        while (store.exists(parent + u'\\' + key));
        RegistryStore::Key &entry = store.create(parent + u'\\' + key);
        const auto text = [&entry](const QString &name, const QString &value) {
            entry.values.append({name, RegistryStore::Type::String, value.toUtf8()});
        };
        text(QStringLiteral("ProjectName"), GetProperty(QStringLiteral("工程名称")));
        if (hasFile)
            text(QStringLiteral("FileName"), fileName);
        // A session that may not write its file restores only to another.
        if (IsOpenedReadOnly())
            text(QStringLiteral("ReadOnly"), QStringLiteral("1"));
        text(QStringLiteral("TempFileName"), tempFileName);
        text(QStringLiteral("WorkFolder"), workFolder);
        return true;
    });
    // When the store could not be changed, no key is kept. Update and unregister then do nothing.
    if (!made)
        return; // a project that cannot be registered still opens
    recoveryKey = key;
    // The time is written in a separate step. Its failure leaves the entry without a time but
    // still registered.
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + recoveryKey, false))
            reg.WriteDateTime(QStringLiteral("Time"), QDateTime::currentDateTime());
    } catch (const ERegistryException &) {
        // the entry shows no time ("N/A" in the recovery list)
    }
    // The atom named from the key marks this entry as belonging to a running project. The
    // destructor and UnregisterOpenProject delete it.
    recoveryAtom_ = ProgramInstances::GlobalAddAtom(RecoveryAtomName(recoveryKey));
}

// Brings the entry in line with the current file name and read-only state. It does nothing before
// registration, and registry errors are swallowed.
void ProjectFile::UpdateRecoveryEntry() {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    try {
        if (recoveryKey.isEmpty() || !reg.OpenKey(RegistryKeys::OpenProjects() + u'\\' + recoveryKey, true))
            return;
        if (hasFile)
            reg.WriteString(QStringLiteral("FileName"), fileName);
        // ReadOnly is written while the session is read-only and removed otherwise, so the entry
        // matches the session after a mark is taken back or lost.
        if (IsOpenedReadOnly())
            reg.WriteString(QStringLiteral("ReadOnly"), QStringLiteral("1"));
        else if (reg.ValueExists(QStringLiteral("ReadOnly")))
            reg.DeleteValue(QStringLiteral("ReadOnly"));
    } catch (const ERegistryException &) {
        // the entry keeps what it said; recovery still works
    }
}

void ProjectFile::UnregisterOpenProject() {
    if (recoveryKey.isEmpty())
        return;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(RegistryKeys::OpenProjects(), false))
        reg.DeleteKey(recoveryKey);
    // Zeroed after deletion, so the destructor does not delete the atom a second time.
    if (recoveryAtom_ != 0) {
        ProgramInstances::GlobalDeleteAtom(recoveryAtom_);
        recoveryAtom_ = 0;
    }
}

// The atom name is a fixed prefix followed by the recovery key, so it is unique per entry.
QString ProjectFile::RecoveryAtomName(const QString &recoveryKey) {
    return QStringLiteral("PalvenOpenProject:") + recoveryKey;
}
