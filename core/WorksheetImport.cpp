#include "WorksheetImport.h"

#include "IMainWindow.h"
#include "NodeRec.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "TBlobField.h"
#include "TField.h"
#include "TTable.h"
#include "WorkbookAdoption.h"

#include <QVariant>

namespace {

// The columns a worksheet takes over from its source record.
const char *const TakenColumns[] = {"Jj", "Deleted", "CreateTime", "ModifyTime", "Type", "OriginPt"};

struct SourceRecord {
    QString title;
    QString fileName;
    QByteArray content;
    double originPt = 0;
    QList<QVariant> values; // TakenColumns, in order
};

SourceRecord readRecord(TTable &source) {
    SourceRecord record;
    record.title = source.FieldByName(QStringLiteral("Title"))->AsString();
    if (TField *name = source.FindField(QStringLiteral("FileName")))
        record.fileName = name->AsString();
    if (auto *content = dynamic_cast<TBlobField *>(source.FindField(QStringLiteral("Content")));
        content && !content->IsNull())
        record.content = content->AsBytes();
    record.originPt = source.FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    for (const char *column : TakenColumns) {
        TField *field = source.FindField(QLatin1String(column));
        record.values.append(field ? field->Value() : QVariant());
    }
    return record;
}

} // namespace

WorksheetImportResult ImportWorksheets(ProjectFile *target, TTable &source, const QString &sourcePassword,
                                       const QList<double> &keys) {
    WorksheetImportResult result;
    IMainWindow *main = ProgramGlobals::formMain();
    const QString folder = source.DatabaseName();
    const QStringList passwords = WorkbookAdoption::Candidates(sourcePassword, target->GetWorksheetPassword());
    if (source.Filtered())
        source.SetFiltered(false);
    // One transaction for the whole run: a commit per record would cost
    // more than the rest of the import.
    TTable *table = target->table;
    if (!table->Active())
        table->Open();
    const bool ownTransaction = !table->InTransaction();
    if (ownTransaction)
        table->StartTransaction();
    WorkbookAdoption adoption(target);
    int shownPercent = -1;
    const int n = keys.size();
    for (int i = 0; i < n; ++i) {
        const auto skip = [&](const QString &title, const QString &reason) {
            result.skipped.append(title + QStringLiteral("：") + reason);
        };
        SourceRecord record;
        try {
            if (!source.FindKey({keys[i]})) {
                skip(QString::number(keys[i]), QStringLiteral("没有定位到工作表节点。"));
                continue;
            }
            if (source.FieldByName(QStringLiteral("Type"))->AsInteger() != ntWorksheet)
                continue;
            record = readRecord(source);
        } catch (const std::exception &e) {
            skip(QString::number(keys[i]), QString::fromUtf8(e.what()));
            continue;
        }
        // The status bar lets messages run: once per percent is enough.
        if (const int percent = i * 100 / n; main && percent != shownPercent) {
            shownPercent = percent;
            main->ShowStatusProgress(percent, QStringLiteral("正在导入") + record.title);
        }

        std::optional<double> templatePt;
        try {
            templatePt = WorkbookAdoption::FindTemplateRecord(target->table, record.originPt);
        } catch (const std::exception &) {
        }
        if (!templatePt) {
            skip(record.title, QStringLiteral("本工程中没有这个工作表的模板。"));
            continue;
        }
        const bool checked = record.fileName.isEmpty()
                                 ? adoption.Check(record.content, passwords)
                                 : adoption.CheckFile(folder + u'/' + record.fileName + QStringLiteral(".cll"),
                                                      passwords);
        if (!checked) {
            skip(record.title, adoption.ErrorText());
            continue;
        }
        const auto fill = [&record](TTable &table) {
            for (int c = 0; c < int(std::size(TakenColumns)); ++c)
                if (TField *field = table.FindField(QLatin1String(TakenColumns[c])))
                    field->SetValue(record.values[c]);
        };
        if (!adoption.Add(*templatePt, record.title, record.originPt, fill)) {
            skip(record.title, adoption.ErrorText());
            continue;
        }
        ++result.imported;
    }
    if (ownTransaction) {
        try {
            table->Commit();
        } catch (const std::exception &e) {
            // Nothing of the run was kept.
            result.imported = 0;
            result.skipped.append(QString::fromUtf8(e.what()));
        }
    }
    if (result.imported > 0)
        target->SetModified(true);
    target->RefreshTree();
    return result;
}
