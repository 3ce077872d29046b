// TformContent: single worksheets in and out of a project as ".kwt"
// exchange archives ("导出工作表(&E)...", "导入工作表(&I)...").

#include "TformContent.h"

#include "AppFolder.h"
#include "BaseArchiver.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "EIniFileException.h"
#include "EProjectError.h"
#include "ExchangeArchive.h"
#include "FileBytes.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "MainSettings.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ScratchFolder.h"
#include "SketchFiles.h"
#include "SketchNames.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TTable.h"
#include "Utility.h"
#include "WorkbookAdoption.h"
#include "WorkbookPath.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

using MainSettings::SysProperty;
const QString LastExportDir = QStringLiteral("LastExportDir");
const QString CellFilter = QStringLiteral("工作表文件(*.kwt)|*.kwt|所有文件(*.*)|*.*");
const QString IllegalFormat = QStringLiteral("非法文件格式");
// The largest workbook an exchange archive carries: the import reads no
// larger entry into memory.
constexpr qint64 MaxWorkbookBytes = qint64(TBaseArchiver::MaxInMemoryEntry);

// The folder the exchange dialogs start in: "LastExportDir", else the
// command's own default-folder key, else the application's "工作表".
QString StartFolder(const QString &defaultKey) {
    const TIniFile ini(AppFolder::settingsFile());
    const QString fallback = ini.ReadString(SysProperty, defaultKey, AppFolder() + QStringLiteral("工作表"));
    return ini.ReadString(SysProperty, LastExportDir, fallback);
}

// Remembering the folder is never worth failing the command for.
void RememberFolder(const QString &file) {
    try {
        TIniFile(AppFolder::settingsFile())
            .WriteString(SysProperty, LastExportDir, QFileInfo(file).absolutePath() + u'/');
    } catch (const EIniFileException &) {
        // the dialogs start in the old folder next time
    }
}

// The worksheet window open on node pt of project, if any.
IDocumentWindow *OpenWorksheetWindow(ProjectFile *project, double pt) {
    CenterController *controller = ProgramGlobals::centerController();
    IEditWindow *window = controller ? controller->FindDocumentWindow(project->GetFileName(), pt) : nullptr;
    IDocumentWindow *document = window ? window->AsDocument() : nullptr;
    return document && document->GetDocKind() == 1 && document->GetDocCell() ? document : nullptr;
}

bool LocateRecord(TTable *table, double pt) {
    if (!table->Active())
        table->Open();
    if (table->Filtered())
        table->SetFiltered(false);
    return table->FindKey({pt});
}

// Whether key names a record of the template library.
bool IsLibraryKey(TTable *library, double key) {
    if (!library || key == 0)
        return false;
    try {
        if (!library->Active())
            library->Open();
        if (library->Filtered())
            library->SetFiltered(false);
        return library->FindKey({key});
    } catch (const std::exception &) {
        return false;
    }
}

void ReportExportFailure(const QString &detail, const QString &cause = QString()) {
    ShowMessageBox(QStringLiteral("错误"),
                   QStringLiteral("导出工作表失败。") + (cause.isEmpty() ? QString() : u'\n' + cause), mkError, mbOK,
                   detail);
}

} // namespace

void TformContent::mnuExportCellClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidgetItem *node = SelectedNode();
    const NodeRec *rec = GetNodeRec(node);
    if (!project || !project->table || !rec || rec->Type != ntWorksheet)
        return;
    const ProjectFile::BusyScope busy(project);
    const double pt = rec->Pt;
    const ExchangeProperty property{rec->Fpt, rec->OriginPt, node->text(0)};

    const QString chosen =
        Modal::getSaveFileName(this, QStringLiteral("选择导出的文件"),
                               QDir(StartFolder(QStringLiteral("默认工作表目录"))).filePath(property.title + QStringLiteral(".kwt")),
                               CellFilter, QStringLiteral("kwt"), false);
    if (chosen.isEmpty())
        return;
    RememberFolder(chosen);
    // The name the archive gets, asked about when it exists.
    QString target = chosen;
    if (QFileInfo(target).suffix().toLower() != QStringLiteral("kwt"))
        target += QStringLiteral(".kwt");
    if (QFileInfo::exists(target) &&
        ShowMessageBox(QStringLiteral("确认"), QStringLiteral("文件\"") + target + QStringLiteral("\"已经存在，是否覆盖？"),
                       mkQuestion, mbYes | mbNo) != mrYes)
        return;

    // The workbook: the open window's content (its unsaved edits included),
    // else the worksheet's file. Nothing is read beyond what an import of
    // the archive takes, and a file that cannot be read whole stops the
    // export: no archive is written with a part of it.
    ScratchFolder temp(QStringLiteral("export-"));
    const QString entry = QFileInfo(MakeTempFileName(QStringLiteral("cll"))).fileName();
    QByteArray workbook;
    QString error;
    if (IDocumentWindow *window = OpenWorksheetWindow(project, pt)) {
        const QString copy = temp.filePath(entry);
        TCell *cell = window->GetDocCell();
        const int saved = temp.isValid() ? cell->SaveFile(copy, 1) : 0;
        const QString why = saved <= 0 ? cell->SaveErrorText() : QString();
        cell->closefile();
        if (saved <= 0) {
            ReportExportFailure(copy, why);
            return;
        }
        if (!FileBytes::Read(copy, MaxWorkbookBytes, workbook, &error)) {
            ReportExportFailure(copy, error);
            return;
        }
    } else {
        QString base;
        try {
            if (LocateRecord(project->table.get(), pt))
                base = project->table->FieldByName(QStringLiteral("FileName"))->AsString();
        } catch (const std::exception &) {
            // Told below as a node that cannot be found; nothing was written.
        }
        if (base.isEmpty()) {
            ShowMessageBox(QString(), QStringLiteral("没有定位到节点。"), mkQuestion, mbIgnore | mbCancel);
            return;
        }
        QString refusal;
        const QString path = WorkbookPath::In(project->GetWorkFolder(), base, &refusal);
        if (path.isEmpty()) {
            ReportExportFailure(base, refusal);
            return;
        }
        if (!FileBytes::Read(path, MaxWorkbookBytes, workbook, &error)) {
            ReportExportFailure(path, error);
            return;
        }
    }

    // The worksheet's drawings go along, so that its sketches can be edited
    // where it is imported. The archive is weighed as its import weighs it.
    ExchangeArchive::Sketches sketches;
    ExchangeArchive::Weight weight;
    const auto tooLarge = [](const QString &file) {
        ReportExportFailure(file, QStringLiteral("工作表和它的草图共大于 %1 MB，导出后不能再导入。")
                                      .arg(ExchangeArchive::ReadBudget / (1024 * 1024)));
    };
    if (!weight.Add(quint64(workbook.size())) ||
        !weight.Add(quint64(ExchangeArchive::PropertyBytes(property).size()))) {
        tooLarge(target);
        return;
    }
    for (const QString &part : SketchFiles::CellPartsOf(project->GetWorkFolder(), pt)) {
        const QString file = project->GetWorkFolder() + u'/' + SketchNames::FileName(pt, part);
        if (!FileBytes::Read(file, SketchFiles::MaxFileSize, sketches[part], &error)) {
            ReportExportFailure(file, error);
            return;
        }
        if (!weight.Add(quint64(sketches[part].size()))) {
            tooLarge(file);
            return;
        }
    }

    try {
        ExchangeArchive::Write(target, entry, workbook, property, sketches);
    } catch (const std::exception &e) {
        ReportExportFailure(target + u'\n' + QString::fromUtf8(e.what()), WriteFailureCause(e));
        return;
    }
    ShowMessageBox(QStringLiteral("成功"), QStringLiteral("成功导出工作表。"), mkInformation, mbOK);
}

void TformContent::mnuImportCellClick() {
    ProjectFile *project = ActiveProject();
    const NodeRec *rec = GetNodeRec(SelectedNode());
    if (!project || !project->table || !project->treeView || !rec ||
        (rec->Type != ntWorksheet && rec->Type != ntTemplate))
        return;
    const ProjectFile::BusyScope busy(project);
    const double pt = rec->Pt;
    const int type = rec->Type;

    const QString file = Modal::getOpenFileName(this, QStringLiteral("选择导入的文件"),
                                                StartFolder(QStringLiteral("默认工作表表目录")), CellFilter);
    if (file.isEmpty())
        return;
    RememberFolder(file);
    QTreeWidget *tree = project->treeView;
    QTreeWidgetItem *node = FindNodeByKey(tree, pt);
    if (!node)
        return;
    tree->setCurrentItem(node);
    // The questions below let events run: the node's values are kept here.
    const double nodeOrigin = GetNodeRec(node)->OriginPt;

    QByteArray workbook;
    ExchangeProperty property;
    ExchangeArchive::Sketches sketchBytes;
    bool read = false;
    QString detail;
    try {
        read = ExchangeArchive::Read(file, ExchangeArchive::WorksheetMask, workbook, property, &sketchBytes);
    } catch (const EProjectError &e) {
        ShowMessageBox(QStringLiteral("警告"), e.Message(), mkWarning, mbOK, file);
        return;
    } catch (const std::exception &e) {
        detail = file + u'\n' + QString::fromUtf8(e.what());
    }
    if (!read) {
        ShowMessageBox(QStringLiteral("警告"), IllegalFormat, mkWarning, mbOK, detail);
        return;
    }
    const QString ask = QStringLiteral("警告确认");
    // The archive's origin counts only when it names a template of the library.
    const bool originKnown = IsLibraryKey(GetLibraryTable(), property.origin);
    const QString password = project->GetWorksheetPassword();
    WorkbookAdoption adoption(project);
    // The archive's drawings (none from an archive that carries none)
    // become the worksheet's.
    SketchFiles::Staged sketches(project->GetWorkFolder());
    bool sketchesPlaced = true;
    for (const auto &[part, bytes] : sketchBytes)
        if (!sketches.Add(part, bytes)) {
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("导入工作表失败。"), mkError, mbOK, sketches.Error());
            return;
        }

    if (type == ntWorksheet) {
        if (nodeOrigin != property.origin &&
            ShowMessageBox(ask, QStringLiteral("导入工作表的和当前节点的工作表并不是同一个工作表，确定导入到当前工作表？"),
                           mkWarning, mbYes | mbNo) != mrYes)
            return;
        if (ShowMessageBox(ask, QStringLiteral("确定替换当前工作表内容？"), mkWarning, mbYes | mbNo) != mrYes)
            return;
        if (!adoption.Check(workbook, WorkbookAdoption::Candidates(password, password))) {
            ShowMessageBox(QStringLiteral("警告"), IllegalFormat, mkWarning, mbOK);
            return;
        }
        bool found = false;
        try {
            found = LocateRecord(project->table.get(), pt);
        } catch (const std::exception &) {
            // Told below as a node that cannot be found; nothing was written.
        }
        if (!found) {
            Modal::messageBox(this, QStringLiteral("没有定位到节点。"), QString(), MB_OK | MB_ICONERROR);
            return;
        }
        // Workbook and record change together: a record that cannot be
        // written leaves the worksheet with the workbook it had.
        const auto fill = [&](TTable &table) {
            table.FieldByName(QStringLiteral("Title"))->SetAsString(property.title);
            if (originKnown)
                table.FieldByName(QStringLiteral("OriginPt"))->SetAsFloat(property.origin);
        };
        if (!adoption.Replace(pt, fill)) {
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("导入工作表失败。"), mkError, mbOK, adoption.ErrorText());
            return;
        }
        sketchesPlaced = sketches.Place(pt);
        if (QTreeWidgetItem *target = FindNodeByKey(tree, pt)) {
            target->setText(0, property.title);
            if (NodeRec *targetRec = GetNodeRec(target); targetRec && originKnown)
                targetRec->OriginPt = property.origin;
        }
        if (IDocumentWindow *window = OpenWorksheetWindow(project, pt)) {
            window->LoadDocument();
            window->SetDocModified(true);
        }
    } else {
        if (property.parent != pt &&
            ShowMessageBox(ask, QStringLiteral("导入工作表的父节点并不是当前节点，确定作为当前节点的子节点导入？"),
                           mkWarning, mbYes | mbNo) != mrYes)
            return;
        const double origin = originKnown ? property.origin : nodeOrigin;
        if (!adoption.Check(workbook, WorkbookAdoption::Candidates(password, password))) {
            ShowMessageBox(QStringLiteral("警告"), IllegalFormat, mkWarning, mbOK);
            return;
        }
        const std::optional<double> added = adoption.Add(pt, property.title, origin);
        if (!added) {
            ShowMessageBox(QStringLiteral("错误"), adoption.ErrorText(), mkError, mbOK);
            return;
        }
        sketchesPlaced = sketches.Place(*added);
    }
    if (!sketchesPlaced) {
        ShowMessageBox(QStringLiteral("警告"), QStringLiteral("成功导入工作表，但是工作表的草图没有导入。"), mkWarning, mbOK,
                       sketches.Error());
        return;
    }
    ShowMessageBox(QStringLiteral("信息"), QStringLiteral("成功导入工作表"), mkInformation, mbOK);
}
