// TformDocument: loading the tree record and its workbook, the template's
// tips, the evaluation marks, the bound property cells and the cell-sample
// table.

#include "TformDocument.h"

#include "AppFolder.h"
#include "CllCodec.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "EDatabaseError.h"
#include "EvaluationHook.h"
#include "FileLook.h"
#include "IMainWindow.h"
#include "INavigator.h"
#include "KARStreamIO.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "PanelSplitter.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "RichTextReader.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "TTable.h"
#include "Utility.h"
#include "WorkbookPath.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <optional>

namespace {

// The workbooks of this run that could not be read for what they hold: the
// preview and then the window of a worksheet would each read a damaged file
// (seconds for a large one), and tell the clerk twice. A failure is kept by
// the file's look when that was settled (FileLook); a look taken within the
// step of the clock of the file's last change says nothing alone, and the
// failure is kept then by the CRC of the bytes that failed as well.
struct KeptFailure {
    FileLook look;
    std::optional<quint32> crc; // for a look not settled
    int result;
};
QHash<QString, KeptFailure> keptFailures;

// The CRC-32 of the bytes of the file at path; none when it cannot be read.
std::optional<quint32> bytesCrc(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    KARRunningCrc seen;
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = file.read(buf.data(), buf.size())) != 0;) {
        if (n < 0)
            return std::nullopt;
        seen.add(buf.constData(), n);
    }
    return seen.crc;
}

// Opens the workbook at path into cell, unless it failed so before and is
// unchanged since: then nothing is read, cell is left as by a failed open,
// and told is set (the failure was reported when it was read).
int OpenOnce(TCell *cell, const QString &path, const QString &password, bool &told) {
    told = false;
    const qint64 takenAt = FileLook::Now();
    const std::optional<FileLook> before = FileLook::At(path);
    const auto kept = keptFailures.constFind(path);
    if (before && kept != keptFailures.constEnd() && kept->look == *before &&
        (!kept->crc || bytesCrc(path) == kept->crc)) {
        told = true;
        cell->OpenFile(QString(), QString());  // an empty name reads nothing
        return kept->result;
    }
    const bool settled = before && before->SettledBefore(takenAt);
    const std::optional<quint32> crc = before && !settled ? bytesCrc(path) : std::nullopt;
    const int result = cell->OpenFile(path, password);
    switch (result) {
    case CllCodec::NotWorkbook:
    case CllCodec::Damaged:
    case CllCodec::TooLarge:
    case CllCodec::NewerVersion:
        // Kept only when the bytes read are the bytes looked at.
        if (settled)
            keptFailures.insert(path, {*before, std::nullopt, result});
        else if (crc && FileLook::At(path) == before && bytesCrc(path) == crc)
            keptFailures.insert(path, {*before, crc, result});
        else
            keptFailures.remove(path);
        break;
    default: keptFailures.remove(path); break;
    }
    return result;
}

} // namespace

std::optional<double> TformDocument::TemplateKey() const {
    const QTreeWidgetItem *node = OwnTreeNode();
    const NodeRec *rec = node && node->parent() ? GetNodeRec(node->parent()) : nullptr;
    return rec ? std::optional<double>(rec->Pt) : std::nullopt;
}

QString TformDocument::WorksheetPassword() const {
    // A worksheet belongs to its own project, whichever page is active.
    return projectFile ? projectFile->GetWorksheetPassword() : GetActiveDocumentPassword();
}

bool TformDocument::LocateRecord() {
    TTable *table = projectFile ? projectFile->table.get() : nullptr;
    if (!table || table->TableName().isEmpty())
        return false;
    if (!table->Active())
        table->Open();
    // The navigator leaves the table filtered on the folder it read last.
    if (table->Filtered())
        table->SetFiltered(false);
    return table->FindKey({pt});
}

TTable *TformDocument::LibraryTable() {
    INavigator *navigator = ProgramGlobals::formContent();
    TTable *table = navigator ? navigator->GetLibraryTable() : nullptr;
    if (!table) {
        // Without a navigator the window reads the library table itself.
        if (!ownLibraryTable_) {
            ownLibraryTable_ = std::make_unique<TTable>();
            ownLibraryTable_->SetDatabaseName(AppFolder() + LibFolderName);
            ownLibraryTable_->SetTableName(SysTemplateTable);
            ownLibraryTable_->SetIndexFieldNames(QStringLiteral("Pt"));
        }
        table = ownLibraryTable_.get();
    }
    if (!table->Active())
        table->Open();
    table->SetFilter(QString());
    table->SetFiltered(false);
    return table;
}

void TformDocument::LoadTips(double originPt, QString &templateFile) {
    TTable *library = nullptr;
    bool found = false;
    try {
        library = LibraryTable();
        found = library->FindKey({originPt});
    } catch (const EDatabaseError &) {
        found = false;
    }
    if (!found) {
        Modal::messageBox(this, QStringLiteral("没有找到模板"), QString(), MB_OK | MB_ICONINFORMATION | MB_DEFBUTTON2);
        // A template preview without its record has no workbook to show.
        templateFile.clear();
        return;
    }
    templateFile = library->FieldByName(QStringLiteral("FileName"))->AsString();
    const QByteArray tips = static_cast<TBlobField *>(library->FieldByName(QStringLiteral("tips")))->AsBytes();
    if (!tips.isEmpty()) {
        RichTextReader::load(tips, redtTips->document());
        pnlBottom->setFixedHeight(100);
    } else {
        redtTips->setPlainText(QStringLiteral("（没有提示）"));
        pnlBottom->setFixedHeight(20);
    }
    IMainWindow *main = ProgramGlobals::formMain();
    if (main && !main->IsTipsShown())
        pnlBottom->setFixedHeight(0);
}

void TformDocument::Retitle(const QString &newTitle) {
    ShowTitle(newTitle);
    docCell->SetPrintTitle(newTitle);
    editTitle->setText(newTitle);
}

bool TformDocument::LoadDocument() {
    // Messages below let events run; the window is not freed meanwhile, and
    // loading stops when it was taken off its project.
    HandlerScope scope(this);
    docCell->setCursor(Qt::ArrowCursor);
    if (!docCell->GetFileName().isEmpty())
        docCell->closefile();
    // What is in the folder now is the worksheet as saved.
    savedFiles_.Accept();
    // The window's own filling below is no step a person could undo.
    docCell->EnableUndo(0);

    double originPt = 0;
    bool found = false;
    try {
        found = LocateRecord();
    } catch (const EDatabaseError &) {
        found = false;
    }
    IMainWindow *main = ProgramGlobals::formMain();
    if (found) {
        TTable *table = projectFile->table.get();
        title = table->FieldByName(QStringLiteral("Title"))->AsString();
        setWindowTitle(title);
        docCell->SetPrintTitle(title);
        editTitle->setText(title);
        deleted = table->FieldByName(QStringLiteral("Deleted"))->AsBoolean();
        createTime = table->FieldByName(QStringLiteral("CreateTime"))->AsDateTime();
        modifyTime = table->FieldByName(QStringLiteral("ModifyTime"))->AsDateTime();
        originPt = table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
        const bool recordJj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
        const QString fileName = table->FieldByName(QStringLiteral("FileName"))->AsString();

        QString templateFile;
        LoadTips(originPt, templateFile);
        if (tornDown_)
            return false;

        QString openedPath;
        int opened = CllCodec::Ok;
        // Taken before the read: a write meanwhile makes the preview read again.
        const auto noteRead = [this](const QString &path) {
            readPath_ = path;
            readLook_ = FileLook::At(path);
        };
        bool told = false;
        if (kind == 1 || kind == 3) {
            qualified = recordJj;
            // A name that would lead outside the working folder is never
            // opened, so never saved there either.
            QString refusal;
            documentPath = WorkbookPath::In(databaseName, fileName, &refusal);
            // Nor is the workbook of another worksheet, which a second
            // record naming it would share.
            if (const double owner = projectFile ? projectFile->EarlierOwnerOfWorkbook(pt, fileName) : 0;
                !documentPath.isEmpty() && owner != 0) {
                refusal = QStringLiteral("它的文件“%1”已经属于工作表“%2”，工程文件已损坏。")
                              .arg(fileName + QStringLiteral(".cll"), projectFile->WorksheetTitle(owner));
                documentPath.clear();
            }
            if (documentPath.isEmpty()) {
                ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能打开工作表“%1”：").arg(title) + refusal,
                               mkError, mbOK);
                docCell->EnableUndo(0);
                UpdateUndoRedo();
                return false;
            }
            openedPath = documentPath;
            noteRead(openedPath);
            opened = OpenOnce(docCell, documentPath, WorksheetPassword(), told);
            if (kind == 3)
                docCell->closefile();
        } else if (kind == 2) {
            openedPath = templateFile.isEmpty() ? QString() : AppFolder() + LibFolderName + u'/' + templateFile +
                                                                   QStringLiteral(".cll");
            noteRead(openedPath);
            opened = OpenOnce(docCell, openedPath, GetDocumentPassword(), told);
            docCell->closefile();
        }
        if (opened != CllCodec::Ok) {
            // Nothing of an unreadable workbook is shown, judged or saved:
            // the file stays as it is. A template without its library record
            // has been reported already. A failure kept from an earlier read
            // is told again when the clerk asks for the worksheet's window,
            // not when a preview shows it again.
            if (!openedPath.isEmpty() && (!told || kind == 1))
                ReportOpenFailure(opened, openedPath);
            docCell->EnableUndo(0);
            UpdateUndoRedo();
            return false;
        }

        screenZoom = 1.0;
        docCell->SetScreenScale(docCell->GetCurSheet(), screenZoom);
        printZoom = 1.0;
        docCell->PrintSetScale(1.0);
        docCell->SetRdonlyCellColor(ReadOnlyCellColor);
        docCell->SetBorder(1);
        docCell->MoveToCell(-1, -1);
        docCell->SetCurCellMoveDir(2);
        docCell->SetNumCellColor(0);
        docCell->SetFormulaCellColor(0);

        // A mark recorded as no picture (older files) counts as missing.
        bool circleKnown = false, triangleKnown = false;
        circleImageIndex = GetCellNoteValue(docCell, 0, 0, 0, QStringLiteral("ImageIndexCircle")).toInt(&circleKnown);
        triangleImageIndex =
            GetCellNoteValue(docCell, 0, 0, 0, QStringLiteral("ImageIndexTrangle")).toInt(&triangleKnown);
        if (!circleKnown || !triangleKnown || circleImageIndex < 0 || triangleImageIndex < 0)
            InstallEvaluationMarks();
        if (tornDown_)
            return false;

        for (int s = 0; s < docCell->GetTotalSheets(); ++s)
            if (docCell->GetSheetLabel(s).isEmpty())
                docCell->SetSheetLabel(s, Sheet::PageLabel(s));

        const bool headings = main && main->IsFullEdit() && kind == 1;
        for (int s = 0; s < docCell->GetTotalSheets(); ++s) {
            docCell->ShowTopLabel(headings ? 1 : 0, s);
            docCell->ShowSideLabel(headings ? 1 : 0, s);
        }

        docCell->SetAllowDragdrop(0);
        docCell->ShowPageBreak(0);

        if (kind == 1) {
            CenterController *controller = ProgramGlobals::centerController();
            if (controller && !windowButton)
                controller->AddWindowButton(this);
            SetDocModified(false);
            if (TemplateKey() == EvaluationHook::ScoreSheetTemplate)
                EvaluationHook::Run(projectFile);
        }
        if (kind == 1 || kind == 3)
            RefreshPropertyCells();
        if (kind == 2 || kind == 3) {
            docSaveAction->setEnabled(false);
            PaintAllCells(docCell->RdonlyCellColor());
        }
        if (kind == 1) {
            ResetSampleFlags();
            LoadSampleFlags();
        }
        if ((main && !main->IsFullEdit()) || kind != 1)
            HideSheetHeadings();
        else
            ShowSheetHeadings();
        // A window opened in full editing offers its row, column and merge
        // commands at once, as the edit-mode switch does for open windows.
        for (QAction *item : GetStructureMenuItems())
            item->setVisible(kind == 1 && main && main->IsFullEdit());
        if (kind == 2 || kind == 3)
            SetWorkbookReadOnly(true);

        if (CenterController *controller = ProgramGlobals::centerController())
            controller->NotifyActiveWindow(this, 1);
        query->Close();
        query->SetDatabaseName(databaseName);
        query->SQL().Clear();
        loaded = true;
    }
    // Previews are read-only: nothing there for a person to take back.
    docCell->EnableUndo(kind == 1 ? 1 : 0);
    UpdateUndoRedo();
    UpdateSampleButtons(originPt);
    return true;
}

QString TformDocument::OpenFailureReason(int result, const QString &path) {
    switch (result) {
    case CllCodec::NotFound: return QStringLiteral("工作表文件不存在。");
    case CllCodec::WrongPassword: return QStringLiteral("工作表文件的密码不正确。");
    case CllCodec::NewerVersion: return QStringLiteral("工作表文件是由较新版本的程序保存的，请升级程序后再打开。");
    case CllCodec::ReadError: return QStringLiteral("工作表文件不能读取。");
    case CllCodec::TooLarge:
        return QStringLiteral("工作表文件有 %1，它或其中的内容大于 %2 MB，不能读取。")
            .arg(CllCodec::sizeText(QFileInfo(path).size()))
            .arg(CllCodec::MaxPayload >> 20);
    default: return QStringLiteral("工作表文件已经损坏。");
    }
}

void TformDocument::ReportOpenFailure(int result, const QString &path) {
    ShowMessageBox(QStringLiteral("错误"),
                   QStringLiteral("不能打开工作表“%1”：").arg(title) + OpenFailureReason(result, path), mkError, mbOK,
                   QStringLiteral("errorcode=") + QString::number(result) + QStringLiteral("\r\nfilename=") + path);
}

void TformDocument::PaintAllCells(int rgb) {
    const int index = docCell->FindColorIndex(rgb, 1);
    for (int s = 0; s < docCell->GetTotalSheets(); ++s)
        for (int c = 0; c < docCell->GetCols(s); ++c)
            for (int r = 0; r < docCell->GetRows(s); ++r)
                docCell->SetCellBackColor(c, r, s, index);
}

void TformDocument::LoadSampleFlags() {
    double templatePt = 0;
    try {
        if (!LocateRecord())
            return;
        templatePt = projectFile->table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
        TQuery samples;
        samples.SetDatabaseName(AppFolder() + LibFolderName);
        samples.SQL().Add(QStringLiteral("select Sheet,Col,Row from CellSampleIndex.db where templateId=:templateId"));
        samples.ParamByName(QStringLiteral("templateId"))->SetAsFloat(templatePt);
        samples.Open();
        for (samples.First(); !samples.Eof(); samples.Next()) {
            const int s = samples.FieldByName(QStringLiteral("Sheet"))->AsInteger();
            const int c = samples.FieldByName(QStringLiteral("Col"))->AsInteger();
            const int r = samples.FieldByName(QStringLiteral("Row"))->AsInteger();
            if (s >= 0 && c >= 0 && r >= 0 && s < docCell->GetTotalSheets() && c < docCell->GetCols(s) &&
                r < docCell->GetRows(s))
                sampleFlags.insert({s, c, r});
        }
        samples.Close();
    } catch (const EDatabaseError &) {
        // A library without its sample index offers no cell samples.
    }
}

void TformDocument::UpdateSampleButtons(double templatePt) {
    btnSaveAsSample->setEnabled(kind == 1);
    bool exists = false;
    if (kind >= 1 && kind <= 3) {
        for (const QString &name : {QStringLiteral("SysSample.db"), QStringLiteral("UserSample.db")}) {
            TTable samples;
            samples.SetDatabaseName(AppFolder() + LibFolderName);
            samples.SetTableName(name);
            if (!samples.Exists())
                continue;
            try {
                samples.Open();
                exists = samples.Locate(QStringLiteral("TemplateId"), templatePt);
                samples.Close();
            } catch (const EDatabaseError &) {
                exists = false;
            }
            if (exists)
                break;
        }
    }
    btnViewSample->setEnabled(exists);
}

void TformDocument::ResetSampleFlags() { sampleFlags.clear(); }

bool TformDocument::ShowsWorkbookAsOnDisk() const {
    return readPath_.isEmpty() || FileLook::At(readPath_) == readLook_;
}

bool TformDocument::SampleFlag(int s, int c, int r) const { return sampleFlags.count({s, c, r}) != 0; }

void TformDocument::SetWorkbookReadOnly(bool readOnly) {
    docCell->SetWorkbookReadonly(readOnly ? 1 : 0);
    if (IMainWindow *main = ProgramGlobals::formMain())
        main->SetCellInputToolBarEnabled(!readOnly && !sheetHidden_);
}

void TformDocument::RefreshPropertyCells() {
    for (int s = 0; s < docCell->GetTotalSheets(); ++s)
        for (int c = 0; c < docCell->GetCols(s); ++c)
            for (int r = 0; r < docCell->GetRows(s); ++r) {
                if (docCell->GetCellNote(c, r, s).isEmpty())
                    continue;
                const QString name = GetCellTypeAttr(docCell, s, c, r);
                if (name.isEmpty() || IsCellLocked(docCell, s, c, r))
                    continue;
                docCell->S(c, r, s, projectFile ? projectFile->GetProperty(name) : QString());
            }
    docCell->ReDraw();
    docCell->CalculateAll();
}
