/*
 * Brings an outside workbook into a project as a worksheet's file. Check or CheckFile writes the
 * bytes to a fixed file in a scratch folder and opens it with each candidate password in turn; the
 * first password that works sets the verdict kept in qualified_, and a workbook not under the
 * project's own password is saved again under it. Add or Replace then copies that checked file
 * into the working folder, writes the worksheet record and clears file_, so each check serves one
 * move. In batch mode the copies are flushed together by SyncMoved, and lastWorksheet_ keeps
 * successive adds under one template in order.
 */
#include "WorkbookAdoption.h"

#include "CllCodec.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "EDatabaseError.h"
#include "EProjectError.h"
#include "KeyText.h"
#include "ParallelFor.h"
#include "ProjectFile.h"
#include "ReplaceFile.h"
#include "ScratchFolder.h"
#include "SketchFiles.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"
#include "WorkbookPath.h"
#include "WorkbookVerdict.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The extension of both the scratch copy and every worksheet's workbook in the working folder.
const QString CllSuffix = QStringLiteral(".cll");

// Used to put the kept workbook back over target; on failure error holds the system's text for
// errno.
bool renameOver(const QString &from, const QString &to, QString &error) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// A second name for the file at path, beside it (a link, else a copy).
bool keepCopy(const QString &path, const QString &copy) {
    // A hard link needs no data copied; where it cannot be made, a full unsynced copy serves as
    // the second name.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) == 0)
        return true;
    return ReplaceFile::Copy(path, copy, nullptr, ReplaceFile::Unsynced);
}

// Makes the table stand on record pt with its filter off.
bool locate(TTable *table, double pt) {
    // The table is opened on demand and its filter switched off so that a record the filter hides
    // is still found.
    if (!table->Active())
        table->Open();
    if (table->Filtered())
        table->SetFiltered(false);
    return table->FindKey({pt});
}

} // namespace

// Draws eight letters until no workbook of that name is in folder; the name is returned without
// extension.
QString FreshWorkbookName(const QString &folder) {
    QString name;
    do
        name = RandomLetters(8);
    while (QFileInfo::exists(folder + u'/' + name + CllSuffix));
    return name;
}

WorkbookAdoption::WorkbookAdoption(ProjectFile *target) : project_(target) {}

WorkbookAdoption::~WorkbookAdoption() = default;

void WorkbookAdoption::SetBatchMode(bool batch) {
    // A new batch, or leaving batch mode, forgets the previous batch's last worksheets and pending
    // syncs.
    batch_ = batch;
    lastWorksheet_.clear();
    moved_.clear();
    // Read once for the batch: it comes from the settings file.
    ownPassword_ = batch ? project_->GetWorksheetPassword() : QString();
}

// Tried in this order: source, target, the document password, then empty; duplicates are dropped,
// so equal source and target passwords give three tries.
QStringList WorkbookAdoption::Candidates(const QString &sourcePassword, const QString &targetPassword) {
    QStringList passwords;
    for (const QString &password : {sourcePassword, targetPassword, GetDocumentPassword(), QString()})
        if (!passwords.contains(password))
            passwords.append(password);
    return passwords;
}

// The scratch folder is made once and reused; on failure it is dropped so the next Prepare tries
// again.
bool WorkbookAdoption::Prepare() {
    error_.clear();
    if (!dir_) {
        dir_ = std::make_unique<ScratchFolder>(QStringLiteral("adopt-"));
        if (!dir_->isValid()) {
            error_ = dir_->errorString();
            dir_.reset();
            return false;
        }
    }
    file_ = dir_->filePath(QStringLiteral("workbook") + CllSuffix);
    // A copy left by an earlier check is removed so that a failed write below can never open stale
    // data.
    QFile::remove(file_);
    return true;
}

bool WorkbookAdoption::Check(const QByteArray &workbook, const QStringList &passwords) {
    return Prepare() && WriteAndOpen(workbook, passwords);
}

bool WorkbookAdoption::CheckFile(const QString &path, const QStringList &passwords) {
    if (!Prepare())
        return false;
    QFile in(path);
    QByteArray workbook;
    if (in.open(QIODevice::ReadOnly)) {
        // More than any workbook holds is not read in.
        if (in.size() > CllCodec::MaxFileSize) {
            error_ = QStringLiteral("非法文件格式");
            file_.clear();
            return false;
        }
        workbook = in.readAll();
    }
    // Covers both a file that did not open and a read that failed part way.
    if (!in.isOpen() || in.error() != QFileDevice::NoError) {
        error_ = path + u'\n' + in.errorString();
        file_.clear();
        return false;
    }
    return WriteAndOpen(workbook, passwords);
}

bool WorkbookAdoption::WriteAndOpen(const QByteArray &workbook, const QStringList &passwords) {
    // A private copy, checked before it goes into the working folder.
    if (!ReplaceFile::Write(file_, workbook, &error_, ReplaceFile::Unsynced)) {
        file_.clear();
        return false;
    }
    return Open(passwords);
}

bool WorkbookAdoption::Open(const QStringList &passwords) {
    const QString own = batch_ ? ownPassword_ : project_->GetWorksheetPassword();
    if (!cell_)
        cell_ = std::make_unique<TCell>();
    TCell &cell = *cell_;
    for (const QString &password : passwords) {
        // Any result other than 1 means this password did not open it, and the next is tried.
        if (cell.OpenFile(file_, password) != 1)
            continue;
        // Kept for Add and Replace, which write it to the record's Jj field.
        qualified_ = !WorkbookVerdict::HasFailedValue(cell.workbook());
        // A workbook opened with another password is saved under the project's own, so the project
        // can open it later.
        if (password != own) {
            cell.SetFilePassword(own);
            if (cell.SaveFile(file_, 0) <= 0) {
                error_ = QStringLiteral("不能保存工作表") + file_;
                cell.closefile();
                return false;
            }
        }
        cell.closefile();
        return true;
    }
    // No candidate opened it: the scratch copy is removed and file_ cleared, so Add and Replace
    // refuse.
    error_ = QStringLiteral("非法文件格式");
    QFile::remove(file_);
    file_.clear();
    return false;
}

// Forces the data of every copy moved in the batch to disk, several files at a time, then the
// working folder's entries; moved_ is emptied whether or not this succeeds.
bool WorkbookAdoption::SyncMoved() {
    if (moved_.empty())
        return true;
    // Several at once: the file system commits their metadata together.
    std::atomic<bool> ok{true};
    ParallelFor(int(moved_.size()), 8, [&](int i) {
        const int fd = ::open(QFile::encodeName(moved_[i]).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fdatasync(fd) != 0)
            ok = false;
        if (fd >= 0)
            ::close(fd);
    });
    moved_.clear();
    // The renames.
    return ReplaceFile::SyncFolder(project_->GetWorkFolder()) && ok;
}

// A template is matched first by the library key it came from (OriginPt), then by its own key; the
// result is the matching record's Pt.
std::optional<double> WorkbookAdoption::FindTemplateRecord(TTable *table, double libraryKey) {
    if (!table->Active())
        table->Open();
    if (table->Filtered())
        table->SetFiltered(false);
    if (table->Locate(QStringLiteral("Type;OriginPt"), QVariantList{int(ntTemplate), libraryKey}) ||
        table->Locate(QStringLiteral("Type;Pt"), QVariantList{int(ntTemplate), libraryKey}))
        return table->FieldByName(QStringLiteral("Pt"))->AsFloat();
    return std::nullopt;
}

// With replace false an existing target is refused and error_ holds just its path.
bool WorkbookAdoption::MoveTo(const QString &target, bool replace) {
    if (!replace && QFileInfo::exists(target)) {
        error_ = target;
        return false;
    }
    // In batch mode the copy is only started on its way to the disk here
    // and waited for in SyncMoved, together with the others.
    QString why;
    if (!ReplaceFile::Copy(file_, target, &why, batch_ ? ReplaceFile::Unsynced : ReplaceFile::Durable)) {
        error_ = target + u'\n' + why;
        return false;
    }
    // The scratch copy is gone and file_ cleared, so one check serves exactly one move.
    QFile::remove(file_);
    file_.clear();
    if (batch_) {
        // Starting write-back now lets the later fdatasync in SyncMoved find less left to do.
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            ::close(fd);
        }
        moved_.push_back(target);
    }
    return true;
}

// Copies the checked workbook into the working folder under a new name, then inserts a worksheet
// record under template templatePt and fills it; any failure undoes the record, the tree node and
// the copied file.
std::optional<double> WorkbookAdoption::Add(double templatePt, const QString &title, double originPt,
                                            const std::function<void(TTable &)> &fill) {
    error_.clear();
    if (file_.isEmpty()) {
        error_ = QStringLiteral("非法文件格式");
        return std::nullopt;
    }
    TTable *table = project_->table.get();
    QTreeWidget *tree = project_->treeView;
    const QString folder = project_->GetWorkFolder();
    const QString base = FreshWorkbookName(folder);
    const QString target = folder + u'/' + base + CllSuffix;
    if (!MoveTo(target, false))
        return std::nullopt;

    QTreeWidgetItem *node = nullptr;
    double pt = 0;
    try {
        // In batch mode the insert position comes from InsertAfterLastWorksheet rather than the
        // tree's current item.
        if (batch_) {
            pt = InsertAfterLastWorksheet(templatePt, title, originPt);
        } else if (QTreeWidgetItem *templateNode = FindNodeByKey(tree, templatePt)) {
            // After the template's last worksheet, so that the key order
            // is the order shown.
            const bool asChild = templateNode->childCount() == 0;
            // A template without worksheets takes the new one as its first child; otherwise the
            // current item becomes its last worksheet.
            tree->setCurrentItem(asChild ? templateNode : templateNode->child(templateNode->childCount() - 1));
            node = InsertNodeRecord(tree, table, asChild, QStringLiteral("Title"), title, pt, ntWorksheet, originPt,
                                    qualified_);
        } else {
            pt = InsertChildRecord(table, templatePt, QStringLiteral("Title"), title, ntWorksheet, originPt, qualified_);
        }
        // A pt of 0 means no record was inserted, so the message names the template's key instead.
        if (pt == 0 || !locate(table, pt))
            throw EProjectError(QStringLiteral("无法定位到") + KeyText::FromDouble(pt == 0 ? templatePt : pt));
        table->Edit();
        table->FieldByName(QStringLiteral("FileName"))->SetAsString(base);
        if (fill)
            fill(*table);
        // The workbook's own verdict, whatever the source recorded.
        table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(qualified_);
        table->Post();
    } catch (const std::exception &e) {
        error_ = QString::fromUtf8(e.what());
        try {
            if (table->State() == dsEdit || table->State() == dsInsert)
                table->Cancel();
            if (pt != 0 && locate(table, pt))
                table->Delete();
        } catch (const std::exception &) {
            // error_ already holds the failure; a record left behind has no
            // workbook and opens as a missing one, nothing of the clerk's is lost.
        }
        // The tree node is removed and the template made current again, as before the add.
        if (node) {
            DeleteNode(node);
            tree->setCurrentItem(FindNodeByKey(tree, templatePt));
        }
        QFile::remove(target);
        // The file no longer exists, so it must not be synced by SyncMoved.
        if (!moved_.empty() && moved_.back() == target)
            moved_.pop_back();
        return std::nullopt;
    }
    // The next add for this template in the batch goes after this worksheet.
    if (batch_)
        lastWorksheet_[templatePt] = pt;
    project_->SetModified(true);
    return pt;
}

// The first add for a template in a batch goes after its last worksheet in the tree, or after the
// template itself when it has none; later adds go after the worksheet the previous add created, as
// kept in lastWorksheet_.
double WorkbookAdoption::InsertAfterLastWorksheet(double templatePt, const QString &title, double originPt) {
    double after = templatePt;
    if (const auto last = lastWorksheet_.find(templatePt); last != lastWorksheet_.end()) {
        after = last->second;
    } else if (QTreeWidgetItem *templateNode = FindNodeByKey(project_->treeView, templatePt);
               templateNode && templateNode->childCount() > 0) {
        if (const NodeRec *rec = GetNodeRec(templateNode->child(templateNode->childCount() - 1)))
            after = rec->Pt;
    }
    return InsertRecordAfter(project_->table.get(), after, templatePt, QStringLiteral("Title"), title, ntWorksheet,
                             originPt, qualified_);
}

// Puts the checked workbook in place of worksheet pt's workbook, keeping its file name, or giving
// a fresh name when the record has none.
bool WorkbookAdoption::Replace(double pt, const std::function<void(TTable &)> &fill) {
    error_.clear();
    if (file_.isEmpty()) {
        error_ = QStringLiteral("非法文件格式");
        return false;
    }
    TTable *table = project_->table.get();
    const QString folder = project_->GetWorkFolder();
    QString target; // the worksheet's workbook
    QString kept;   // the workbook it had, until the record is written
    bool moved = false;
    try {
        if (!locate(table, pt)) {
            error_ = QStringLiteral("没有定位到节点。");
            return false;
        }
        QString base = table->FieldByName(QStringLiteral("FileName"))->AsString();
        const bool fresh = base.isEmpty(); // a worksheet without a file gets a new one
        if (fresh)
            base = FreshWorkbookName(folder);
        // An empty result means the stored name was refused, with the reason in error_.
        target = WorkbookPath::In(folder, base, &error_);
        if (target.isEmpty())
            return false;
        // Nor is the workbook of another worksheet that this record names too.
        if (const double owner = fresh ? 0 : project_->EarlierOwnerOfWorkbook(pt, base); owner != 0) {
            error_ = QStringLiteral("工作表的文件“%1”已经属于工作表“%2”，工程文件已损坏。")
                         .arg(base + QStringLiteral(".cll"), project_->WorksheetTitle(owner));
            return false;
        }
        // The current workbook gets a second name beside it first, so it can be restored if the
        // record cannot be written.
        if (!fresh && QFileInfo::exists(target)) {
            kept = SketchFiles::NameBeside(target, &error_);
            if (kept.isEmpty())
                return false;
            if (!keepCopy(target, kept)) {
                error_ = target;
                kept.clear();
                return false;
            }
        }
        // An existing workbook may be overwritten; a fresh name must still be free.
        if (!MoveTo(target, !fresh)) {
            if (!kept.isEmpty())
                QFile::remove(kept);
            return false;
        }
        moved = true;
        table->Edit();
        if (fresh)
            table->FieldByName(QStringLiteral("FileName"))->SetAsString(base);
        if (fill)
            fill(*table);
        table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(qualified_);
        table->Post();
    } catch (const std::exception &e) {
        error_ = QString::fromUtf8(e.what());
        try {
            if (table->State() == dsEdit || table->State() == dsInsert)
                table->Cancel();
        } catch (const std::exception &) {
            // error_ already holds the failure; the record was not posted.
        }
        // The worksheet keeps the workbook it had.
        if (moved) {
            QString reason;
            if (kept.isEmpty())
                QFile::remove(target);
            else if (!renameOver(kept, target, reason))
                error_ += u'\n' + kept + u'\n' + reason;
            if (!moved_.empty() && moved_.back() == target)
                moved_.pop_back();
        } else if (!kept.isEmpty()) {
            QFile::remove(kept);
        }
        return false;
    }
    // Once the record is posted the kept workbook is no longer needed.
    if (!kept.isEmpty())
        QFile::remove(kept);
    // The node shows the new verdict by its image, matching the Jj just written.
    if (QTreeWidgetItem *node = FindNodeByKey(project_->treeView, pt))
        if (NodeRec *rec = GetNodeRec(node)) {
            rec->Jj = qualified_;
            SetNodeImage(node, ImageIndexFor(rec->Type, rec->Jj, rec->Deleted));
        }
    project_->SetModified(true);
    return true;
}
