// ProjectFile: the archive writers, saving (with the first save under a
// name), closing and the recent-project list.

#include "ProjectFile.h"

#include "AppFolder.h"
#include "AttachmentDepth.h"
#include "CenterController.h"
#include "CllCodec.h"
#include "DateTimeNumber.h"
#include "DbTreeView.h"
#include "EProjectError.h"
#include "FileServices.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "IMainWindow.h"
#include "INavigator.h"
#include "KARNames.h"
#include "KArchiver.h"
#include "LongWork.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "ParallelFor.h"
#include "ProgramGlobals.h"
#include "ProjectIdentity.h"
#include "ProjectTarget.h"
#include "ProjectLock.h"
#include "RegistryKeys.h"
#include "ReplaceFile.h"
#include "SketchNames.h"
#include "SysDataDef.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "TTable.h"
#include "UsableNames.h"
#include "Utility.h"
#include "WriteFailure.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

void showProgress(int position, const QString &text) {
    if (IMainWindow *main = ProgramGlobals::formMain())
        main->ShowStatusProgress(position, text);
}

std::function<void(const QString &)> &commitWatch() {
    static std::function<void(const QString &)> watch;
    return watch;
}

std::function<void(const QString &)> &replaceWatch() {
    static std::function<void(const QString &)> watch;
    return watch;
}

// One archive opened for reading and writing, its changes committed once.
class ArchiveUpdate {
public:
    // The commit writes commitTo when that is given, else fileName.
    ArchiveUpdate(const QString &fileName, const QString &baseDir, const QString &commitTo = QString()) {
        archive_.FileName = fileName;
        if (commitTo != fileName)
            archive_.CommitTo = commitTo;
        if (!baseDir.isEmpty())
            archive_.BaseDir = baseDir;
        // Workbooks are deflated or sealed already: stored, not deflated again.
        archive_.StoredSignatures = {QByteArray(CllCodec::Signature, CllCodec::SignatureSize)};
        // The update begins as soon as the directory is read, and a failed
        // one drops the object.
        archive_.ReadsDirectoryAgainOnRollback = true;
        // An archive written to another file is only read.
        archive_.OpenArchive(archive_.CommitTo.isEmpty() ? KAR::fmOpenReadWrite : KAR::fmOpenRead);
        archive_.BeginUpdate();
    }
    ArchiveUpdate(const ArchiveUpdate &) = delete;
    ArchiveUpdate &operator=(const ArchiveUpdate &) = delete;
    // Left without a commit (a failure on the way): nothing is written.
    ~ArchiveUpdate() {
        if (archive_.GetInUpdate())
            archive_.CancelUpdate();
    }
    TKArchiver &operator*() { return archive_; }
    TKArchiver *operator->() { return &archive_; }
    // Writes the changes; without it the archive keeps what it held.
    // written is shown the directory as written, before the archive closes.
    void Commit(const std::function<void(const TKARDirArray &)> &written = {}) {
        archive_.EndUpdate();
        if (written)
            written(archive_.DirManager()->Items);
        archive_.CloseArchive();
        if (commitWatch())
            commitWatch()(archive_.FileName);
    }

private:
    TKArchiver archive_;
};

// The two lists, which the open reads into memory: one larger than an
// entry read into memory may hold is refused before anything is written.
void putLists(TKArchiver &archive, const QByteArray &props, const QByteArray &sys) {
    for (const auto &[name, bytes] : {std::pair{QStringLiteral("工程属性"), &props}, {QStringLiteral("系统属性"), &sys}})
        if (quint64(bytes->size()) > TBaseArchiver::MaxInMemoryEntry)
            throw EProjectError(QStringLiteral("工程的%1列表有 %2 字节，大于 %3 MB，不能保存。")
                                    .arg(name)
                                    .arg(bytes->size())
                                    .arg(TBaseArchiver::MaxInMemoryEntry >> 20));
    archive.AddFromString(QStringLiteral("properties"), props, 0x20);
    archive.AddFromString(QStringLiteral("sysProp"), sys, 0x20);
}

// --- The working folder as the archive holds it ------------------------------------

std::atomic<int> folderListings{0};

// What the project keeps of its working folder, by kind.
enum FolderPart {
    TablePart = 1,      // the tree table's files: the table's name + ".*"
    WorkbookPart = 2,   // "*.cll" in the folder's root
    AttachmentPart = 4, // the attachment folder (named like the table) and all it holds
    SketchPart = 8,     // the sketch drawings in the folder's root
    AllParts = 15,
};

// A file or folder of the working folder: its name as stored (relative,
// "/" between folders, a folder's with a final "/") and its look.
struct FolderFile {
    QString name;
    QString key; // the name case-folded, as the archive's name index keys it
    bool folder = false;
    FileLook look;
};

// A name from the file system: plain ASCII reads alike in every encoding.
QString decodedName(const char *name) {
    const size_t length = std::strlen(name);
    if (std::all_of(name, name + length, [](char c) { return static_cast<uchar>(c) < 0x80; }))
        return QString::fromLatin1(name, qsizetype(length));
    return QFile::decodeName(QByteArray(name, qsizetype(length)));
}

// The plain files and folders directly in folder, each looked at once;
// symbolic links (to files or folders) and other special files are left
// out. One listing; a large folder's files are looked at several at a time,
// as the look of a file costs the system more than anything else a save
// does per file. A folder that cannot be read whole raises: taken for
// empty, it would take its files' entries out of the archive.
QList<FolderFile> readFolder(const QString &folder, const QString &prefix) {
    ++folderListings;
    const auto failed = [&folder](int error) {
        const QString cause = QStringLiteral("不能读取工作文件夹“%1”。").arg(QDir::toNativeSeparators(folder));
        return EProjectError(cause + QString::fromLocal8Bit(std::strerror(error)), cause);
    };
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw failed(errno);
    struct DirCloser {
        DIR *dir;
        ~DirCloser() { ::closedir(dir); }
    } closer{dir};
    // The names, one after another with their ends, as listed.
    std::string names;
    std::vector<size_t> starts;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                throw failed(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        starts.push_back(names.size());
        names.append(entry->d_name, std::strlen(entry->d_name) + 1);
    }
    struct Looked {
        FolderFile file;
        int error = 0;
        bool taken = false;
    };
    std::vector<Looked> looked(starts.size());
    constexpr int Piece = 512;
    const int pieces = int((starts.size() + Piece - 1) / Piece);
    ParallelFor(pieces, QThread::idealThreadCount(), [&](int piece) {
        const size_t end = qMin(starts.size(), size_t(piece + 1) * Piece);
        for (size_t i = size_t(piece) * Piece; i < end; ++i) {
            const char *name = names.data() + starts[i];
            Looked &one = looked[i];
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // A name gone since the listing is gone from the folder.
                if (errno != ENOENT)
                    one.error = errno;
                continue;
            }
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
                continue;
            FolderFile &file = one.file;
            file.folder = S_ISDIR(st.st_mode);
            file.name = prefix + decodedName(name);
            if (file.folder)
                file.name += u'/';
            file.key = KAR::FoldedName(file.name);
            file.look = FileLook::Of(st);
            one.taken = true;
        }
    });
    QList<FolderFile> found;
    found.reserve(qsizetype(looked.size()));
    for (Looked &one : looked) {
        if (one.error != 0)
            throw failed(one.error);
        if (one.taken)
            found << std::move(one.file);
    }
    std::sort(found.begin(), found.end(), [](const FolderFile &a, const FolderFile &b) { return a.name < b.name; });
    return found;
}

// Takes into files what the folder sub of the attachment folder holds (sub
// is its stored name, ending in "/", level levels below the attachment
// folder): every file, and a folder that holds nothing stored under a name
// of its own (the name of any other folder is implied by what it holds, so
// the archive never holds a name for every level of a deep path). A folder
// at the deepest level taken is listed but not entered; one that holds
// anything goes into beyond.
void takeAttachmentFolder(const QString &folder, const QString &sub, int level, QList<FolderFile> &files,
                          QStringList &beyond) {
    const QList<FolderFile> inner = readFolder(folder + u'/' + sub, sub);
    if (level >= AttachmentDepth::MaxLevels) {
        if (!inner.isEmpty())
            beyond << sub;
        return;
    }
    for (const FolderFile &entry : inner) {
        if (!entry.folder) {
            files << entry;
            continue;
        }
        const qsizetype before = files.size();
        takeAttachmentFolder(folder, entry.name, level + 1, files, beyond);
        if (files.size() == before)
            files << entry;
    }
}

// Tells the clerk, once for each folder of this working folder, that what
// lies deeper in it than the attachment folder is taken was not saved.
void tellBeyond(const QString &folder, const QStringList &beyond) {
    static QSet<QString> told;
    QStringList fresh;
    for (const QString &sub : beyond)
        if (!told.contains(folder + u'/' + sub)) {
            told.insert(folder + u'/' + sub);
            fresh << sub;
        }
    if (fresh.isEmpty())
        return;
    constexpr int Shown = 5;
    constexpr int Chars = 120;
    QStringList shown;
    for (const QString &sub : fresh.mid(0, Shown))
        shown << ElideMiddle(sub, Chars);
    const QString text = QStringLiteral("附件文件夹中下列%1个文件夹里的内容嵌套超过 %2 层，更深的文件和文件夹没有保存到工程文件：\n")
                             .arg(fresh.size())
                             .arg(AttachmentDepth::MaxLevels) +
                         FirstNamesText(shown, Shown, fresh.size());
    ShowMessageBox(QStringLiteral("警告"), text, mkWarning, mbOK, fresh.join(u'\n'));
}

// A name for file beside it that no other name in taken (case-folded)
// matches and no file of the folder has: "plan (2).txt" for "plan.txt", the
// next number when that is used; a folder "sub (2)/"; a file of the tree
// table ("T.DB") "T.DB (2)", which stays the table's. A name the folder
// could not hold with the number (usable) loses whole characters from the
// end of its stem until it can.
QString caseFreeName(const QString &folder, const UsableNames &usable, const FolderFile &file,
                     const QString &tableBase, const QSet<QString> &taken) {
    QString name = file.name;
    if (file.folder)
        name.chop(1);
    const qsizetype start = name.lastIndexOf(u'/') + 1;
    const bool tableFile = start == 0 && name.startsWith(tableBase + u'.', Qt::CaseInsensitive);
    qsizetype dot = name.lastIndexOf(u'.');
    if (file.folder || tableFile || dot <= start)
        dot = name.size();
    const QString slash = file.folder ? QStringLiteral("/") : QString();
    for (int n = 2;; ++n) {
        const QString number = QStringLiteral(" (%1)").arg(n);
        QString stem = name.mid(start, dot - start);
        QString candidate = name.left(start) + stem + number + name.mid(dot);
        while (!usable.Holds(candidate + slash) && !stem.isEmpty()) {
            stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() ? 2 : 1);
            candidate = name.left(start) + stem + number + name.mid(dot);
        }
        struct stat st {};
        if (taken.contains(KAR::FoldedName(candidate + slash)) ||
            ::lstat(QFile::encodeName(folder + u'/' + candidate).constData(), &st) == 0)
            continue;
        return candidate + slash;
    }
}

// The archive compares names ignoring case, so of two files whose names
// differ only in case it would keep one. Each such file after the first is
// renamed in the working folder (caseFreeName) before anything is stored,
// and the clerk is told what became of it. A rename that fails fails the
// save.
void keepCaseApart(const QString &folder, QList<FolderFile> &files, const QString &tableBase, QSet<QString> &taken) {
    taken.reserve(files.size());
    for (const FolderFile &file : std::as_const(files))
        taken.insert(file.key);
    if (taken.size() == files.size())
        return;
    const UsableNames usable(folder);
    QSet<QString> seen;
    QStringList renamed;
    for (FolderFile &file : files) {
        if (!seen.contains(file.key)) {
            seen.insert(file.key);
            continue;
        }
        const QString fresh = caseFreeName(folder, usable, file, tableBase, taken);
        const QByteArray from = QFile::encodeName(folder + u'/' + file.name), to = QFile::encodeName(folder + u'/' + fresh);
        struct stat st {};
        if (::rename(from.constData(), to.constData()) != 0 || ::lstat(to.constData(), &st) != 0) {
            const int error = errno;
            const QString cause = QStringLiteral("工作文件夹中的“%1”和另一个文件的名称只差大小写，不能改名为“%2”。")
                                      .arg(file.name, fresh);
            throw EProjectError(cause + QString::fromLocal8Bit(std::strerror(error)), cause);
        }
        renamed << QStringLiteral("“%1”改名为“%2”").arg(file.name, fresh);
        file.name = fresh;
        file.key = KAR::FoldedName(fresh);
        file.look = FileLook::Of(st);
        taken.insert(file.key);
        seen.insert(file.key);
    }
    constexpr int Shown = 10;
    const QString text =
        QStringLiteral("工作文件夹中有名称只差大小写的文件，工程文件不能把它们分开保存。为了都保存下来，已经把下列文件改名：\n") +
        FirstNamesText(renamed, Shown);
    ShowMessageBox(QStringLiteral("提示"), text, mkInformation, mbOK, renamed.join(u'\n'));
}

// The files a save takes of the working folder, and their names as the
// archive's name index keys them.
struct ProjectFiles {
    QList<FolderFile> files;
    QSet<QString> keys; // the files' names case-folded
};

// What the archive takes of the working folder, from the listing of its
// root: the parts asked for. The attachment folder (named like the table,
// in any case, as the archive matches it) is taken to AttachmentDepth's
// levels; names that differ only in case are told apart first.
ProjectFiles projectFiles(const QString &folder, QList<FolderFile> root, const QString &tableBase, int parts) {
    ProjectFiles listed;
    QList<FolderFile> &files = listed.files;
    files.reserve(root.size());
    QStringList beyond;
    const QString tableFiles = tableBase + u'.';
    for (FolderFile &file : root) {
        const QString &name = file.name;
        if (file.folder) {
            // The folder's own entry is not kept; what it holds is.
            if ((parts & AttachmentPart) && QStringView(name).chopped(1).compare(tableBase, Qt::CaseInsensitive) == 0)
                takeAttachmentFolder(folder, name, 0, files, beyond);
            continue;
        }
        int part = 0;
        if (name.compare(tableBase, Qt::CaseInsensitive) == 0 || name.startsWith(tableFiles, Qt::CaseInsensitive))
            part = TablePart;
        else if (name.endsWith(QStringLiteral(".cll"), Qt::CaseInsensitive))
            part = WorkbookPart;
        else if (SketchNames::IsSketchName(name))
            part = SketchPart;
        if (part & parts)
            files << std::move(file);
    }
    keepCaseApart(folder, files, tableBase, listed.keys);
    tellBeyond(folder, beyond);
    return listed;
}

ProjectFiles projectFiles(const QString &folder, const QString &tableBase, int parts) {
    return projectFiles(folder, readFolder(folder, QString()), tableBase, parts);
}

// The part of the folder an entry of the archive belongs to, for the parts
// whose entries leave the archive with their file: attachments and sketches.
int leavingPart(const TDirItem &item, const QString &attachments) {
    // The attachment folder's own entry (which no save writes) stays, and
    // so does what lies deeper than a save takes.
    if (item.Name.size() > attachments.size() && item.Name.startsWith(attachments, Qt::CaseInsensitive))
        return AttachmentDepth::Of(item.Name) <= AttachmentDepth::MaxLevels ? AttachmentPart : 0;
    QStringView name = item.Name;
    if (name.endsWith(u'/'))
        name.chop(1);
    // A sketch's name holds a "!" (most entries are workbooks).
    if (name.contains(u'!') && !name.contains(u'/') && SketchNames::IsSketchName(name.toString()))
        return SketchPart;
    return 0;
}

// Brings the archive's entries of the working folder in line with files
// (the parts asked for): an entry whose file has not changed since the
// entry took it (stamps, when given) stays as it is, a changed or new file
// is added, and attachments and sketches whose file is gone leave, as does
// any such entry after the first of its name ignoring case (the archive
// answers for the first; its file was told apart by keepCaseApart). Entries
// of the table and of workbooks stay when their file is gone, as an
// earlier version of the project may still need them, and so does an entry
// the open leaves out (EntriesLeftOut). The files added.
QList<FolderFile> putWorkFolder(TKArchiver &archive, const ProjectFiles &listed, const QString &tableBase, int parts,
                                const ProjectFileStamps *stamps) {
    const TKARDirArray &items = archive.DirManager()->Items;
    const QList<FolderFile> &files = listed.files;
    const QSet<QString> &present = listed.keys;
    const EntriesLeftOut leftOut(items, archive.BaseDir, tableBase);
    const QString attachments = tableBase + u'/';
    QList<int> gone;
    QSet<QString> staying;
    for (int i = 0; i < items.GetCount(); ++i) {
        const TDirItem &item = *items.GetItemPtr(i);
        if (!(leavingPart(item, attachments) & parts) || leftOut.Of(i) != EntriesLeftOut::Reason::None)
            continue;
        const QString key = KAR::FoldedName(item.Name);
        if (!present.contains(key) || staying.contains(key))
            gone << i;
        else
            staying.insert(key);
    }
    if (!gone.isEmpty())
        archive.DeleteEntries(gone);
    QList<FolderFile> added;
    QStringList paths;
    for (const FolderFile &file : files) {
        int index = -1;
        if (items.FileExists(file.name, file.key, index)) {
            const TDirItem &item = *items.GetItemPtr(index);
            if (file.folder ? item.isFolder() : (stamps && stamps->Holds(file.name, file.look, item)))
                continue;
        }
        added << file;
        paths << file.name;
    }
    if (!paths.isEmpty())
        archive.AddPaths(paths);
    return added;
}

// The files of added that the archive written now holds: each as the entry
// that took its bytes from it.
void recordWritten(ProjectFileStamps &stamps, const TKARDirArray &items, const QList<FolderFile> &added,
                   qint64 takenAt) {
    stamps.Confirm(takenAt);
    for (const FolderFile &file : added) {
        int index = -1;
        if (file.folder)
            continue;
        if (items.FileExists(file.name, index) && items.GetItemPtr(index)->Modified)
            stamps.Record(file.name, file.look, takenAt, *items.GetItemPtr(index));
        else
            stamps.Forget(file.name);
    }
}

// Takes the entries named in *names into archive from the project file at
// path, each only when that file holds what stamps recorded of it and it
// decodes whole and checks out; what is added is read from files in held,
// which must outlive the commit. The names taken leave *names.
QStringList takeFromProjectFile(TKArchiver &archive, const QString &path, QStringList *names,
                                const ProjectFileStamps &stamps, std::vector<std::unique_ptr<QTemporaryFile>> &held) {
    QStringList taken;
    if (names->isEmpty() || !QFileInfo(path).isFile())
        return taken;
    TKArchiver source;
    source.FileName = path;
    try {
        source.OpenArchive(KAR::fmOpenRead);
    } catch (const EKARException &) {
        return taken;
    }
    const TKARDirArray &items = source.DirManager()->Items;
    for (const QString &name : std::as_const(*names)) {
        int index = -1;
        if (!items.FileExists(name, index))
            continue;
        const TDirItem &item = *items.GetItemPtr(index);
        if (item.isFolder() || !stamps.Records(name, item.CentralDir.Crc32, item.uncompressedSize()))
            continue;
        auto data = std::make_unique<QTemporaryFile>();
        if (!data->open())
            continue;
        try {
            if (!source.ExtractItem(index, data.get()))
                continue;
        } catch (const EKARException &) {
            continue;
        }
        if (data->size() != qint64(item.uncompressedSize()) || !data->seek(0))
            continue;
        archive.AddFromStream(name, data.get(), 0, 0, item.CentralDir.ExternalAttributes,
                              KAR::DosToDateTime(item.CentralDir.Date, item.CentralDir.Time));
        held.push_back(std::move(data));
        taken << name;
    }
    source.CloseArchive();
    for (const QString &name : std::as_const(taken))
        names->removeOne(name);
    return taken;
}

} // namespace

QStringList ProjectFile::TargetArchives(bool workingCopyOnly) const {
    // The working copy first: a write cut short leaves nothing newer in the
    // project file than a restore gives back.
    if (!workingCopyOnly && claim_.MayWrite())
        return {tempFileName, fileName};
    return {tempFileName};
}

QString ProjectFile::TableBaseName() const {
    const QString name = table->TableName();
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// --- Writers -----------------------------------------------------------------------

void ProjectFile::SetVersion2() {
    // One "version" line, whatever earlier writers left.
    SetSysProperty(QStringLiteral("version"), QStringLiteral("2"));
    const int first = NameValueLines::IndexOf(sysProperties, QStringLiteral("version"));
    for (int i = int(sysProperties.size()) - 1; i > first; --i)
        if (NameValueLines::NameOf(sysProperties.at(i)).compare(QLatin1String("version"), Qt::CaseInsensitive) == 0 &&
            sysProperties.at(i).contains(u'='))
            sysProperties.removeAt(i);
}

void ProjectFile::WriteProperties(bool workingCopyOnly) {
    SetVersion2();
    const QByteArray props = NameValueLines::ToBytes(properties);
    const QByteArray sys = NameValueLines::ToBytes(sysProperties);
    // A project file that may not be written now (damaged, read-only,
    // changed elsewhere) gets the lists with the next save it is allowed;
    // until then the project has changes.
    const QStringList targets = TargetArchives(workingCopyOnly);
    if (!workingCopyOnly && !targets.contains(fileName))
        SetModified(true);
    for (const QString &target : targets) {
        // A working copy removed or damaged from outside gets the lists when
        // the next save makes it anew.
        if (target == tempFileName && target != fileName && !ArchiveReadsWhole(target)) {
            SetModified(true);
            continue;
        }
        WriteArchive(target, [&] {
            ArchiveUpdate archive(target, QString());
            putLists(*archive, props, sys);
            archive.Commit();
        });
        if (target == tempFileName)
            NoteWorkingCopyWritten(props, sys);
    }
}

// The writers below take what they write from the folder as it is now and
// never over an earlier entry by the look of its file: they are the writes
// of a new project (and of tests), not of a save.
void ProjectFile::WriteTableAndDocuments(bool workingCopyOnly) {
    const QString base = TableBaseName();
    table->FlushBuffers();
    table->Close();
    const ProjectFiles listed = projectFiles(workFolder, base, TablePart | WorkbookPart);
    for (const QString &target : TargetArchives(workingCopyOnly))
        WriteArchive(target, [&] {
            ArchiveUpdate archive(target, workFolder + u'/');
            putWorkFolder(*archive, listed, base, TablePart | WorkbookPart, nullptr);
            archive.Commit();
        });
    stamps_.Clear();
}

void ProjectFile::WriteAttachmentFolder(bool workingCopyOnly) {
    const QString base = TableBaseName();
    const ProjectFiles listed = projectFiles(workFolder, base, AttachmentPart);
    for (const QString &target : TargetArchives(workingCopyOnly))
        WriteArchive(target, [&] {
            ArchiveUpdate archive(target, workFolder + u'/');
            putWorkFolder(*archive, listed, base, AttachmentPart, nullptr);
            archive.Commit();
        });
    stamps_.Clear();
}

void ProjectFile::WriteArchive(const QString &target, const std::function<void()> &write) {
    if (target == fileName && target != tempFileName) {
        claim_.Replace(write);
        return;
    }
    // What the working copy holds now is for the next save to find out.
    workingLook_.reset();
    write();
}

void ProjectFile::NoteWorkingCopyWritten(const QByteArray &props, const QByteArray &sys) {
    workingLook_ = FileLook::At(tempFileName);
    workingLists_ = {props, sys};
}

void ProjectFile::WatchCommitsForTests(std::function<void(const QString &archive)> watch) {
    commitWatch() = std::move(watch);
}

void ProjectFile::WatchReplacesForTests(std::function<void(const QString &file)> watch) {
    replaceWatch() = std::move(watch);
}

int ProjectFile::FolderListingsForTests() { return folderListings.load(); }

bool ProjectFile::PackWorkFolder(const QString &folder, const QString &archivePath) {
    const QList<FolderFile> root = readFolder(folder, QString());
    QString base;
    int tables = 0;
    for (const FolderFile &file : root)
        if (!file.folder && file.name.endsWith(QStringLiteral(".DB"))) {
            base = file.name.chopped(3);
            ++tables;
        }
    if (tables != 1)
        return false;
    const ProjectFiles listed = projectFiles(folder, root, base, AllParts);
    ArchiveUpdate archive(archivePath, folder + u'/');
    putWorkFolder(*archive, listed, base, AllParts, nullptr);
    archive.Commit();
    return true;
}

// Last before a written file takes the project file's place: another
// program may have changed the file meanwhile.
void ProjectFile::CheckFileBeforeReplace() const {
    if (replaceWatch())
        replaceWatch()(fileName);
    claim_.CheckUnchanged();
}

// Replaces the project file with a copy of the working copy in one step
// (the file routine), so the project file is always the last complete save,
// provided the claim agrees (ProjectClaim::Replace), checked again last
// before the copy takes the file's place.
void ProjectFile::PublishWorkingCopy() {
    claim_.Replace([this] {
        QString why;
        if (!ReplaceFile::Copy(tempFileName, fileName, &why, ReplaceFile::Durable, false,
                               [this] { CheckFileBeforeReplace(); }))
            throw EProjectError(QStringLiteral("不能写入工程文件：%1").arg(fileName), why);
    });
}

bool ProjectFile::ArchiveReadsWhole(const QString &path) {
    if (!QFileInfo(path).isFile())
        return false;
    try {
        TKArchiver archive;
        archive.FileName = path;
        archive.OpenArchive(KAR::fmOpenRead);
        const bool whole = !archive.DirManager()->Recovered;
        archive.CloseArchive();
        return whole;
    } catch (const EKARException &) {
        return false;
    }
}

QString ProjectFile::FileAsLeft() const {
    const QString file = claim_.FileAsLeft();
    if (file.isEmpty() || file == tempFileName || !ArchiveReadsWhole(file))
        return QString();
    return file;
}

QString ProjectFile::RemakeWorkingCopy() {
    const QString copy = QDir::toNativeSeparators(tempFileName);
    workingLook_.reset();
    if (const QString base = FileAsLeft(); !base.isEmpty()) {
        if (QString why; !ReplaceFile::Copy(base, tempFileName, &why))
            throw EProjectError(QStringLiteral("不能建立工作副本：%1").arg(tempFileName), why);
        QFile(tempFileName).setPermissions(QFile(tempFileName).permissions() | QFileDevice::WriteOwner);
        return QStringLiteral("工作副本“%1”不见了或已损坏，已经用工程文件“%2”和工作文件夹重新建立。")
            .arg(copy, QDir::toNativeSeparators(base));
    }
    // The file's entries are no base now: every file is taken anew.
    stamps_.Clear();
    QFile::remove(tempFileName);
    TKArchiver fresh;
    fresh.FileName = tempFileName;
    fresh.OpenArchive(KAR::fmCreate);
    fresh.CloseArchive();
    return QStringLiteral("工作副本“%1”不见了或已损坏，已经用工作文件夹重新建立。").arg(copy);
}

// A save writes one archive in one commit, so that a save cut short leaves
// it as the last save was or as this one is, never a mix of both. It reads
// the working copy and takes over each entry that still holds its file
// without reading the file (one written by a later save into the project
// file alone holds the same bytes); the working folder is listed once.
// A full save writes the project file alone while the working copy is as
// this session left it and holds the lists being saved: with the working
// folder it still gives back everything the save writes, should the session
// end before the next save. Else the working copy is written first and the
// project file made its copy. Every entry taken over is checked as it is
// copied; one found damaged, or missing from a working copy made anew, is
// taken from its file, or else from the project file.
void ProjectFile::WriteEverything(bool workingCopyOnly) {
    QStringList told;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        SetVersion2();
        const QString base = TableBaseName();
        table->FlushBuffers();
        table->Close();
        const qint64 takenAt = FileLook::Now();
        const ProjectFiles listed = projectFiles(workFolder, base, AllParts);
        const QList<FolderFile> &files = listed.files;
        const QByteArray props = NameValueLines::ToBytes(properties);
        const QByteArray sys = NameValueLines::ToBytes(sysProperties);
        const bool toFile = !workingCopyOnly && hasFile && fileName != tempFileName;
        // The archive the save writes.
        QString to = toFile && workingLook_ && FileLook::At(tempFileName) == workingLook_ &&
                             workingLists_ == std::pair{props, sys}
                         ? fileName
                         : tempFileName;
        // A working copy made anew is written, as is one removed from outside
        // since the last save, which is made anew now.
        bool remade = false;
        const auto remake = [&] {
            remade = true;
            to = tempFileName;
            told << RemakeWorkingCopy();
        };
        if (!QFileInfo::exists(tempFileName))
            remake();
        QList<QPair<QString, FileLook>> looks;
        looks.reserve(files.size());
        for (const FolderFile &file : files)
            if (!file.folder)
                looks.append({file.name, file.look});
        // The project file this copy opened or last wrote: where entries
        // without a file come from (a save under another name has not
        // written its file yet).
        const QString source = claim_.LookedFile().isEmpty() ? fileName : claim_.LookedFile();
        QStringList damaged; // entries found damaged that have no file
        QStringList taken, lost;
        for (;;) {
            std::vector<std::unique_ptr<QTemporaryFile>> held;
            try {
                stamps_.BeginSave(looks, workFolder + u'/');
                std::optional<ArchiveUpdate> archive;
                try {
                    archive.emplace(tempFileName, workFolder + u'/', to);
                } catch (const EKARException &) {
                    // A working copy that is no archive any more is made anew, once.
                    if (remade)
                        throw;
                    remake();
                    continue;
                }
                // One whose directory is lost or cut is read whole again
                // from the project file, when that is as this copy left it.
                if ((*archive)->DirManager()->Recovered && !remade && !FileAsLeft().isEmpty()) {
                    archive.reset();
                    remake();
                    continue;
                }
                putLists(**archive, props, sys);
                const QList<FolderFile> added = putWorkFolder(**archive, listed, base, AllParts, &stamps_);
                // What the open kept that the working copy lacks, and what it
                // holds damaged, comes from the project file.
                const TKARDirArray &items = (*archive)->DirManager()->Items;
                QStringList wanted = damaged;
                for (const QString &name : stamps_.KeptNames())
                    if (int index = -1; !items.FileExists(name, index) && !wanted.contains(name))
                        wanted << name;
                taken = takeFromProjectFile(**archive, source, &wanted, stamps_, held);
                if (const auto unmended = std::find_if(wanted.begin(), wanted.end(),
                                                       [&](const QString &name) { return damaged.contains(name); });
                    unmended != wanted.end())
                    throw EProjectError(QStringLiteral("工作副本中的“%1”已损坏，工作文件夹中也没有它的文件，"
                                                       "工程文件中也没有完好的，不能保存。工程文件没有改变。")
                                            .arg(*unmended));
                lost = wanted;
                // What the working copy lacks goes into it too.
                if (!taken.isEmpty() || !lost.isEmpty())
                    (*archive)->CommitTo = to = tempFileName;
                stamps_.Arm((*archive)->DirManager()->Items);
                const auto commit = [&] {
                    archive->Commit([&](const TKARDirArray &written) {
                        recordWritten(stamps_, written, added, takenAt);
                        // An entry taken from the project file is kept from now on.
                        for (const QString &name : std::as_const(taken)) {
                            stamps_.Forget(name);
                            if (int index = -1; written.FileExists(name, index) && written.GetItemPtr(index)->StoredCrc)
                                stamps_.Keep(name, *written.GetItemPtr(index), *written.GetItemPtr(index)->StoredCrc);
                        }
                    });
                };
                if (to == tempFileName) {
                    workingLook_.reset();
                    commit();
                    NoteWorkingCopyWritten(props, sys);
                } else {
                    (*archive)->BeforeReplace = [this] { CheckFileBeforeReplace(); };
                    claim_.Replace(commit);
                }
                SettleLater();
                break;
            } catch (const EKARException &e) {
                const QString altered = e.AlteredEntry();
                if (altered.isEmpty() || damaged.contains(altered))
                    throw;
                if (std::any_of(files.begin(), files.end(),
                                [&](const FolderFile &file) { return !file.folder && file.name == altered; })) {
                    stamps_.Forget(altered);
                } else {
                    damaged << altered;
                }
            }
        }
        if (!taken.isEmpty())
            told << QStringLiteral("工作副本中下列%1项已损坏或缺失，已经从工程文件“%2”重新取得：\n")
                            .arg(taken.size())
                            .arg(QDir::toNativeSeparators(source)) +
                        FirstNamesText(taken, 10);
        if (!lost.isEmpty())
            told << QStringLiteral("工程文件中保留的下列%1项在工作副本中已经缺失，工程文件中也没有完好的，没有保存：\n")
                            .arg(lost.size()) +
                        FirstNamesText(lost, 10);
        if (toFile && to == tempFileName)
            PublishWorkingCopy();
    }
    SetModified(workingCopyOnly);
    if (!told.isEmpty())
        ShowMessageBox(QStringLiteral("警告"), told.join(QStringLiteral("\n\n")), mkWarning, mbOK);
}

// --- Save ---------------------------------------------------------------------------

int ProjectFile::Save(bool workingCopyOnly) {
    if (IsBusy()) {
        lastSaveOutcome_ = SaveOutcome::Busy;
        return 0;
    }
    BusyScope busy(this);
    return SaveInternal(workingCopyOnly);
}

int ProjectFile::SaveInternal(bool workingCopyOnly) {
    const QList<IEditWindow *> windows = documents;
    bool unsaved = false;
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        IEditWindow *window = windows.at(i);
        if (!documents.contains(window))
            continue; // closed meanwhile
        IDocumentWindow *document = window->AsDocument();
        if (!document)
            continue;
        showProgress(i * 100 / n, QStringLiteral("正在保存工作表\"%1\"").arg(document->GetTitle()));
        if (!documents.contains(window))
            continue;
        if (workingCopyOnly) {
            document->docSaveActionExecute(nullptr);
        } else if (QAction *save = document->GetDocSaveAction()) {
            const bool enabled = save->isEnabled();
            save->trigger();
            // A workbook that could not be written keeps its window's mark
            // (the window has said why).
            if (enabled && documents.contains(window) && document->IsDocModified())
                unsaved = true;
        }
    }
    // Without all its worksheets the project file is not written.
    if (unsaved) {
        showProgress(0, QStringLiteral("保存工作表失败。"));
        SetModified(true);
        lastSaveOutcome_ = SaveOutcome::Failed;
        return 0;
    }
    showProgress(0, QStringLiteral("已保存工作表。"));

    if (!modified) {
        lastSaveOutcome_ = SaveOutcome::NotModified;
        return 0;
    }
    if (hasFile || workingCopyOnly) {
        // A mark taken away since the open makes the session read-only
        // when another copy holds the file now.
        if (!workingCopyOnly) {
            claim_.CheckMark();
            if (claim_.MarkTakenAway())
                UpdateRecoveryEntry();
        }
        // A file marked read-only stays as it is, and read-only; so does
        // one opened read-only while another copy holds it.
        if (!workingCopyOnly && IsReadOnlyFile()) {
            const QString why =
                claim_.MarkTakenAway()
                    ? QStringLiteral("工程文件“%1”的锁定已被解除，现在在另一个运行中的程序中打开，本工程不能再保存到这个文件：\n%2")
                          .arg(fileName, HolderOfFile())
                : IsOpenedReadOnly()
                    ? QStringLiteral("工程文件“%1”已经在另一个运行中的程序中打开，本工程是只读打开的，不能保存到这个文件：\n%2")
                          .arg(fileName, HolderOfFile())
                    : QStringLiteral("工程文件“%1”是只读文件，不能保存到这个文件。").arg(fileName);
            const int answer =
                ShowMessageBox(QStringLiteral("警告"), why + QStringLiteral("\n\n是否另存为其他文件？"), mkWarning, mbYes | mbNo);
            if (answer == mrYes)
                return SaveFirstTime();
            SetModified(true);
            lastSaveOutcome_ = SaveOutcome::Cancelled;
            return 0;
        }
        if (!workingCopyOnly && IsDamagedFileOpen()) {
            const int answer = ShowMessageBox(
                QStringLiteral("警告"),
                QStringLiteral("工程文件“%1”打开时已经损坏，有些内容没有恢复。保存会用现在的内容替换这个文件。\n\n"
                               "是否另存为其他文件？选“否”将替换原来的文件。")
                    .arg(fileName),
                mkWarning, mbYes | mbNo | mbCancel);
            if (answer == mrYes)
                return SaveFirstTime(); // the damaged file stays as it is
            if (answer != mrNo) {
                SetModified(true);
                lastSaveOutcome_ = SaveOutcome::Cancelled;
                return 0;
            }
        }
        // The file is this copy's (a file the clerk chose since, held by
        // another copy, is not), and is as this copy read or wrote it, or
        // the clerk agrees to replace what it holds now.
        std::unique_ptr<ProjectLock> claimed;
        std::optional<ProjectClaim::Agreement> agreed;
        if (!workingCopyOnly && hasFile && fileName != tempFileName) {
            if (!claim_.Claim(fileName, &claimed)) {
                SetModified(true);
                lastSaveOutcome_ = SaveOutcome::Cancelled;
                return 0;
            }
            agreed.emplace(claim_);
            if (IsFileChangedElsewhere()) {
                const int answer = ShowChoiceBox(
                    QStringLiteral("警告"), ChangedFileQuestion(fileName), mkWarning, mbYes | mbNo | mbCancel,
                    {QStringLiteral("另存为(&A)"), QStringLiteral("覆盖(&O)"), QStringLiteral("取消(&C)")});
                if (answer == mrYes)
                    return SaveFirstTime(); // the file stays as the other copy left it
                if (answer != mrNo) {
                    SetModified(true);
                    lastSaveOutcome_ = SaveOutcome::Cancelled;
                    return 0;
                }
                // 覆盖: what the file holds now is replaced, and nothing newer.
                agreed.reset();
                agreed.emplace(claim_);
            }
        }
        try {
            WriteEverything(workingCopyOnly);
        } catch (...) {
            showProgress(0, QStringLiteral("保存工程失败。"));
            SetModified(true);
            throw;
        }
        claim_.Adopt(std::move(claimed));
        lastSaveOutcome_ = SaveOutcome::Written;
        return 1;
    }
    return SaveFirstTime();
}

void ProjectFile::ShowSaveFailure(const std::exception &e) {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("保存工程失败。\n") + FailureReason(e), mkError, mbOK,
                   QString::fromUtf8(e.what()));
}

int ProjectFile::SaveFirstTime() {
    TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("SysProperty");
    const QString defaultPath =
        ini.ReadString(section, QStringLiteral("DefaultProjectPath"), AppFolder() + ProjectsFolderName);
    const QString start = ini.ReadBool(section, QStringLiteral("RememberLastPath"), true)
                              ? ini.ReadString(section, QStringLiteral("LastProjectDir"), defaultPath)
                              : defaultPath;
    IMainWindow *main = ProgramGlobals::formMain();
    const QString proposed = QDir(start).filePath(GetProperty(QStringLiteral("工程名称")) + QStringLiteral(".kpj"));
    // The archive of an open project, or a working copy, is never replaced;
    // nor is a file marked read-only.
    const CenterController *controller = ProgramGlobals::centerController();
    const QString path = ProjectTarget::Ask(
        main ? main->GetWidget() : nullptr, QStringLiteral("请指定文件名:"), proposed,
        [&](const QString &chosen) {
            return (controller && controller->ProjectUsing(chosen, this)) || IsSameFile(chosen, tempFileName);
        },
        [&](const QString &chosen) {
            ini.WriteString(section, QStringLiteral("LastProjectDir"), QFileInfo(chosen).absolutePath());
            const QFileInfo info(chosen);
            if (info.suffix().toUpper() == QLatin1String("KPJ"))
                return chosen;
            return info.suffix().isEmpty() ? chosen + QStringLiteral(".kpj")
                                           : chosen.left(chosen.size() - info.suffix().size()) + QStringLiteral("kpj");
        });
    if (path.isEmpty()) {
        SetModified(true);
        lastSaveOutcome_ = SaveOutcome::Cancelled;
        return 0;
    }

    // A file another running copy holds is not replaced.
    std::unique_ptr<ProjectLock> claimed;
    if (!claim_.Claim(path, &claimed)) {
        SetModified(true);
        lastSaveOutcome_ = SaveOutcome::Cancelled;
        return 0;
    }
    const QString oldFileName = fileName;
    const bool oldHasFile = hasFile;
    fileName = path;
    hasFile = true;
    // What the chosen file holds now is what the clerk agreed to replace.
    const ProjectClaim::Agreement agreed(claim_);
    try {
        WriteEverything(false);
    } catch (...) {
        fileName = oldFileName;
        hasFile = oldHasFile;
        SetModified(true);
        throw;
    }
    claim_.Adopt(std::move(claimed));
    ApplyPageCaption();
    UpdateRecoveryEntry();
    lastSaveOutcome_ = SaveOutcome::Written;
    return 1;
}

// --- Close ---------------------------------------------------------------------------

void ProjectFile::CloseWindows(bool ask) {
    const QList<IEditWindow *> windows = documents;
    for (IEditWindow *window : windows) {
        if (!documents.contains(window))
            continue;
        if (ask) {
            window->CloseWindow();
        } else {
            window->DestroyWindow();
        }
    }
    // A window that did not take itself out is detached here.
    for (IEditWindow *window : std::as_const(documents))
        if (window)
            window->SetProjectFile(nullptr);
    documents.clear();
}

int ProjectFile::Close() {
    if (IsBusy()) {
        // Reached from inside other work on the project (the close box during
        // a save): the clerk is told, and closes again once it is over.
        ShowMessageBox(QString(), ProjectIdentity(this) + QStringLiteral("正在进行其他操作，现在不能关闭。请等操作完成后再关闭工程。"),
                       mkWarning, mbOK);
        return 0;
    }
    {
        BusyScope busy(this);
        // Worksheets whose changes the clerk chose to drop: their windows keep
        // their marks until the close goes ahead, so a cancel leaves them as
        // they were.
        QList<IEditWindow *> dropped;
        const auto dropChanges = [this, &dropped] {
            for (IEditWindow *window : std::as_const(dropped))
                if (documents.contains(window))
                    if (IDocumentWindow *document = window->AsDocument())
                        document->SetDocModified(false);
        };
        const QList<IEditWindow *> windows = documents;
        for (IEditWindow *window : windows) {
            IDocumentWindow *document = window->AsDocument();
            if (!document || !documents.contains(window) || !document->IsDocModified())
                continue;
            // Named as its record is now, with its place in the tree, which
            // tells worksheets of one title apart.
            QString title = WorksheetTitle(window->GetPt());
            if (title.isEmpty())
                title = document->GetTitle();
            QString question = QStringLiteral("是否保存工作表\"%1\"的改动？").arg(title);
            if (const QString place = WorksheetPlace(window->GetPt()); !place.isEmpty())
                question += QStringLiteral("\n（%1）").arg(place);
            question += u'\n' + ProjectIdentity(this);
            const int answer = ShowMessageBox(QStringLiteral("确认"), question, mkQuestion, mbYes | mbNo);
            if (!documents.contains(window))
                continue;
            // A worksheet that could not be written (it has said why) keeps
            // the project open with its changes.
            if (answer == mrYes) {
                if (document->SaveDocument(false) == 0)
                    return 0;
                document->SetDocModified(false);
            } else {
                dropped.append(window);
            }
        }

        if (modified) {
            const int answer = ShowMessageBox(QString(), ProjectIdentity(this) + QStringLiteral("还没有保存，是否保存？"),
                                              mkWarning, mbYes | mbNo | mbCancel);
            LongWork::LetPaint();
            if (answer == mrYes) {
                dropChanges();
                CloseWindows(true);
                int saved = 0;
                try {
                    saved = SaveInternal(false);
                } catch (const std::exception &e) {
                    ShowSaveFailure(e);
                }
                if (saved == 0)
                    return 0;
            } else if (answer == mrNo) {
                dropChanges();
                CloseWindows(true);
            } else {
                return 0;
            }
        } else {
            dropChanges();
            CloseWindows(false);
        }

        if (treeView) {
            FreeTreeData(treeView);
            delete treeView;
            treeView = nullptr;
        }
        if (INavigator *navigator = ProgramGlobals::formContent(); navigator && tabSheet)
            navigator->RemovePage(tabSheet);
        tabSheet = nullptr;
        if (hasFile)
            RecordRecentProject();
        UnregisterOpenProject();
        QFile::remove(tempFileName);
        claim_.Release();
        table->Close();
        lookupTable->Close();
    }

    IMainWindow *main = ProgramGlobals::formMain();
    if (main)
        main->RebuildRecentMenus();
    if (CenterController *controller = ProgramGlobals::centerController())
        controller->NotifyActiveWindow(nullptr, 0);
    // A window left showing no project's worksheet shows nothing; another
    // project's worksheet stays on the screen.
    if (main)
        if (IEditWindow *active = main->ActiveEditWindow())
            if (IDocumentWindow *document = active->AsDocument(); document && !document->GetProjectFile())
                document->SetSheetVisible(false);
    return 1;
}

void ProjectFile::RecordRecentProject() {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    const auto failed = [this](const QString &reason) {
        ShowMessageBox(QString(), QStringLiteral("操作注册表失败，最近打开的工程“%1”没有记下。\n%2").arg(fileName, reason),
                       mkWarning, mbOK);
    };
    if (!reg.OpenKey(RegistryKeys::RecentProjects(), true)) {
        failed(reg.LastError());
        return;
    }
    try {
        QStringList names;
        reg.GetValueNames(names);
        bool found = false;
        for (const QString &name : std::as_const(names)) {
            if (reg.ReadString(name) == fileName) {
                reg.DeleteValue(name);
                names.removeOne(name);
                found = true;
                break;
            }
        }
        // Otherwise the oldest entries give way, leaving room for this one.
        while (!found && names.size() >= MaxRecentProjects) {
            QString oldest = names.first();
            for (const QString &name : std::as_const(names))
                if (name.toDouble() < oldest.toDouble())
                    oldest = name;
            reg.DeleteValue(oldest);
            names.removeOne(oldest);
        }
        reg.WriteString(QString::number(DateTimeNumber::now(), 'g', 15), fileName);
    } catch (const ERegistryException &e) {
        failed(reg.LastError().isEmpty() ? e.message() : reg.LastError());
    }
}
