// ProjectFile: turning a project of the first format (workbooks and outside
// files stored in the tree table's "Content" column) into a present-format
// archive with one ".cll" file per worksheet.

#include "ProjectFile.h"

#include "DocumentPassword.h"
#include "EProjectError.h"
#include "IMainWindow.h"
#include "KeyText.h"
#include "KArchiver.h"
#include "NameValueLines.h"
#include "NodeRec.h"
#include "ProgramGlobals.h"
#include "ProjectLock.h"
#include "ReplaceFile.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"
#include "WaitCursor.h"
#include "WorkbookAdoption.h"
#include "WorkbookVerdict.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>



namespace {

// The columns every carried-over record keeps as they are.
const char *const KeptColumns[] = {"Pt", "Fpt", "TempId", "Jj", "Title", "Deleted", "Type", "OriginPt"};

void copyKeptColumns(TTable &from, TTable &to) {
    for (const char *name : KeptColumns) {
        TField *source = from.FindField(QLatin1String(name));
        TField *target = to.FindField(QLatin1String(name));
        if (source && target)
            target->SetValue(source->Value());
    }
}

void copyValue(TTable &from, const char *fromName, TTable &to, const char *toName) {
    TField *source = from.FindField(QLatin1String(fromName));
    TField *target = to.FindField(QLatin1String(toName));
    if (source && target)
        target->SetValue(source->Value());
}

QByteArray blobBytes(TTable &table, const char *name) {
    auto *field = dynamic_cast<TBlobField *>(table.FindField(QLatin1String(name)));
    return field && !field->IsNull() ? field->AsBytes() : QByteArray();
}

bool blobIsNull(TTable &table, const char *name) {
    TField *field = table.FindField(QLatin1String(name));
    return !field || field->IsNull();
}

// Reads a converted workbook file: its verdict (none when it opens neither
// without a password nor with password), and, with reprotect, a plain one is
// saved again protected with password. A workbook that does not open
// without a password (already protected, or damaged) keeps its bytes.
std::optional<bool> prepareWorkbook(TCell &cell, const QString &path, bool reprotect, const QString &password) {
    std::optional<bool> qualified;
    if (cell.OpenFile(path, QString()) == 1) {
        qualified = !WorkbookVerdict::HasFailedValue(cell.workbook());
        if (reprotect) {
            cell.SetFilePassword(password);
            cell.SaveFile(path, 0);
        }
    } else if (cell.OpenFile(path, password) == 1) {
        qualified = !WorkbookVerdict::HasFailedValue(cell.workbook());
    }
    cell.closefile();
    return qualified;
}

// "正在转换...45.00%"
QString progressText(int percent) {
    return QStringLiteral("正在转换...") + QString::number(percent, 'f', 2) + u'%';
}

} // namespace

bool ProjectFile::ConvertFromVersion1(const QString &target) {
    // The target is marked as this copy's before anything is written to it;
    // the open that follows keeps the mark.
    std::unique_ptr<ProjectLock> claimed;
    if (!claim_.Claim(target, &claimed))
        return false;
    BusyScope busy(this);
    IMainWindow *main = ProgramGlobals::formMain();
    const QString source = fileName;
    QString conversionFolder;
    bool progressRunning = false;
    bool writing = false; // the walk is done; what fails now is the target's write

    // Whatever happens, no folder of project data stays behind.
    const auto cleanUp = [&] {
        if (table->Active())
            table->Close();
        if (lookupTable->Active())
            lookupTable->Close();
        DiscardWorkFolder();
        if (!conversionFolder.isEmpty())
            DeleteFolderTree(conversionFolder);
        if (progressRunning && main)
            main->StopBusyProgress(QString());
    };

    try {
        ReadProperties();
        if (!ExtractArchive()) {
            cleanUp();
            return false;
        }
        // Read through the recovery scan: the worksheets whose workbook
        // does not come out are told when the converted file opens.
        const bool damaged = claim_.WasDamaged();
        QList<double> lost;
        // The lists as they were read: messages run during the walk.
        QStringList props = properties;
        QStringList sys = sysProperties;

        WaitCursor wait;
        const QString marker = QStringLiteral("HasPassword");
        const bool reprotect =
            NameValueLines::IndexOf(props, marker) < 0 && NameValueLines::IndexOf(sys, marker) < 0;

        const QString parent = GetTempFolder() + ProjectsFolderName;
        QDir().mkpath(parent);
        do
            conversionFolder = parent + u'/' + RandomLetters(8);
        while (QFileInfo::exists(conversionFolder) || QFileInfo(conversionFolder).isSymLink());
        if (!QDir().mkpath(conversionFolder))
            throw EProjectError(QStringLiteral("不能建立文件夹：%1").arg(conversionFolder));

        const QString tableName = RandomLetters(8) + QStringLiteral(".DB");
        CopyTablePattern(conversionFolder, tableName);

        TTable converted;
        converted.SetDatabaseName(conversionFolder);
        converted.SetTableName(tableName);
        converted.SetIndexFieldNames(QStringLiteral("Pt"));
        converted.Open();

        table->SetFiltered(false);
        table->Refresh();
        table->First();

        if (main)
            main->StartBusyProgress(QStringLiteral("正在转换"));
        progressRunning = true;
        const QString password = GetDocumentPassword();
        const int total = table->RecordCount();
        TCell cell;
        converted.StartTransaction();
        for (int number = 1; !table->Eof(); ++number) {
            TField *typeField = table->FindField(QStringLiteral("Type"));
            const bool typed = typeField && !typeField->IsNull();
            const int type = typed ? typeField->AsInteger() : -1;
            const double pt = table->FieldByName("Pt")->AsFloat();
            if (typed && type == ntWorksheet) {
                const QString name = FreshWorkbookName(conversionFolder);
                const QString path = conversionFolder + u'/' + name + QStringLiteral(".cll");
                // A copy in the conversion's own folder, packed below.
                QString why;
                if (!ReplaceFile::Write(path, blobBytes(*table, "Content"), &why, ReplaceFile::Unsynced))
                    throw EProjectError(QStringLiteral("不能写入文件：%1").arg(path), why);
                const std::optional<bool> qualified = prepareWorkbook(cell, path, reprotect, password);
                if (damaged && !qualified)
                    lost.append(pt);
                converted.Append();
                copyKeptColumns(*table, converted);
                copyValue(*table, "ModifyTime", converted, "CreateTime");
                converted.FieldByName("FileName")->SetAsString(name);
                // The worksheet's verdict is its workbook's.
                if (qualified)
                    converted.FieldByName("Jj")->SetAsBoolean(*qualified);
                converted.Post();
            } else if (typed && type >= ntOutsideFirst) {
                converted.Append();
                copyKeptColumns(*table, converted);
                copyValue(*table, "ModifyTime", converted, "CreateTime");
                // An embedded file's bytes, or a linked file's path.
                auto *link = static_cast<TBlobField *>(converted.FieldByName("LinkResource"));
                if (!blobIsNull(*table, "Content"))
                    link->SetAsBytes(blobBytes(*table, "Content"));
                else if (!blobIsNull(*table, "LinkResource"))
                    link->SetAsBytes(blobBytes(*table, "LinkResource"));
                converted.Post();
            } else if (typed && (type == ntFolder || type == ntTemplate || type == ntOutsideFolder) &&
                       !converted.FindKey({pt})) {
                // A folder of the user's, or a template today's pattern lacks:
                // the records below it keep their parent.
                converted.Append();
                copyKeptColumns(*table, converted);
                copyValue(*table, "CreateTime", converted, "CreateTime");
                copyValue(*table, "ModifyTime", converted, "ModifyTime");
                converted.Post();
            }
            table->Next();
            const int percent = std::min(number + 1, total) * 100 / total;
            if (main)
                main->ShowStatusProgress(percent, progressText(percent));
        }
        converted.Commit();

        // Every parent must be there, or the tree would not build.
        QSet<double> keys;
        for (converted.First(); !converted.Eof(); converted.Next())
            keys.insert(converted.FieldByName("Pt")->AsFloat());
        for (converted.First(); !converted.Eof(); converted.Next()) {
            const double fpt = converted.FieldByName("Fpt")->AsFloat();
            if (fpt != 0 && !keys.contains(fpt)) {
                const QString record = QStringLiteral("“%1”（%2）的上级 %3 不存在。")
                                           .arg(converted.FieldByName("Title")->AsString(),
                                                KeyText::FromDouble(converted.FieldByName("Pt")->AsFloat()),
                                                KeyText::FromDouble(fpt));
                throw EProjectError(record);
            }
        }
        converted.FlushBuffers();
        converted.Close();
        if (main)
            main->StopBusyProgress(QStringLiteral("转换完成"));
        progressRunning = false;

        NameValueLines::Remove(props, marker);
        NameValueLines::Set(sys, QStringLiteral("version"), QStringLiteral("2"));
        sys.append(QStringLiteral("HasPassword=y"));

        // The archive replaces the target whole, once it is complete.
        writing = true;
        {
            TKArchiver archive;
            archive.FileName = target;
            archive.BaseDir = conversionFolder + u'/';
            archive.OpenArchive(KAR::fmCreate);
            archive.BeginUpdate();
            archive.AddFiles(QStringLiteral("*.*"), AllFiles, QString());
            archive.AddFromString(QStringLiteral("properties"), NameValueLines::ToBytes(props), 0x20);
            archive.AddFromString(QStringLiteral("sysProp"), NameValueLines::ToBytes(sys), 0x20);
            archive.EndUpdate();
            archive.CloseArchive();
        }

        properties = props;
        sysProperties = sys;
        damagedSource_.clear();
        convertedLost_.clear();
        if (damaged) {
            damagedSource_ = source;
            for (const double pt : std::as_const(lost))
                convertedLost_.append(NamedWorksheet(pt));
        }
        cleanUp();
        SetFileName(target);
        claim_.Adopt(std::move(claimed));
        return true;
    } catch (const std::exception &e) {
        cleanUp();
        const QString reason = QString::fromUtf8(e.what());
        if (writing)
            ShowMessageBox(QStringLiteral("错误"),
                           WithWriteFailureCause(QStringLiteral("工程文件格式转换失败，原来的文件没有改变。"), e), mkError,
                           mbOK, target + u'\n' + reason);
        else
            ReportUnreadable(source, reason);
        return false;
    }
}
