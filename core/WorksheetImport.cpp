#include "WorksheetImport.h"

#include "CllCodec.h"
#include "CllCrypto.h"
#include "IMainWindow.h"
#include "NodeRec.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "SketchFiles.h"
#include "SketchIndex.h"
#include "TBlobField.h"
#include "TField.h"
#include "TTable.h"
#include "WorkbookAdoption.h"
#include "WorkbookPath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QVariant>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// The columns a worksheet takes over from its source record.
const char *const TakenColumns[] = {"Jj", "Deleted", "CreateTime", "ModifyTime", "Type", "OriginPt"};

struct SourceRecord {
    double key = 0;
    bool worksheet = false; // false: passed over, or skipped for skipReason
    QString skipReason;
    QString title;
    QString fileName;
    QByteArray content;
    double originPt = 0;
    QList<QVariant> values; // TakenColumns, in order
};

// Empty, with the reason in *why, for a name that would lead outside folder.
QString workbookPath(const QString &folder, const SourceRecord &record, QString *why = nullptr) {
    return WorkbookPath::In(folder, record.fileName, why);
}

// Records are read a batch at a time, and the keys of their workbooks are
// derived together, on several threads, before the first is opened.
constexpr int BatchSize = CllCrypto::KeyCacheSize / 2;

SourceRecord readRecord(TTable &source, double key) {
    SourceRecord record;
    record.key = key;
    try {
        if (!source.FindKey({key})) {
            record.title = QString::number(key);
            record.skipReason = QStringLiteral("没有定位到工作表节点。");
            return record;
        }
        if (source.FieldByName(QStringLiteral("Type"))->AsInteger() != ntWorksheet)
            return record;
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
        record.worksheet = true;
    } catch (const std::exception &e) {
        record = SourceRecord();
        record.title = QString::number(key);
        record.skipReason = QString::fromUtf8(e.what());
    }
    return record;
}

// Derives the keys the first password that needs them will try.
void deriveKeysAhead(const std::vector<SourceRecord> &batch, const QString &folder, const QStringList &passwords) {
    const auto password = std::find_if(passwords.begin(), passwords.end(), [](const QString &p) { return !p.isEmpty(); });
    if (password == passwords.end())
        return;
    QList<CllCrypto::KeyParams> params;
    for (const SourceRecord &record : batch) {
        CllCrypto::KeyParams p;
        const QString file = record.fileName.isEmpty() ? QString() : workbookPath(folder, record);
        if (record.worksheet && (record.fileName.isEmpty() ? CllCodec::keyParams(record.content, p)
                                                            : !file.isEmpty() && CllCodec::fileKeyParams(file, p)))
            params.append(p);
    }
    CllCrypto::deriveAhead(*password, params);
}

} // namespace

WorksheetImportResult ImportWorksheets(ProjectFile *target, TTable &source, const QString &sourcePassword,
                                       const QList<double> &keys) {
    WorksheetImportResult result;
    // The workbook keys derived for the import are kept until it ends.
    const CllCrypto::KeyRun keyRun;
    IMainWindow *main = ProgramGlobals::formMain();
    const QString folder = source.DatabaseName();
    const QStringList passwords = WorkbookAdoption::Candidates(sourcePassword, target->GetWorksheetPassword());
    if (source.Filtered())
        source.SetFiltered(false);
    // One transaction for the whole run: a commit per record would cost
    // more than the rest of the import.
    TTable *table = target->table.get();
    if (!table->Active())
        table->Open();
    const bool ownTransaction = !table->InTransaction();
    if (ownTransaction)
        table->StartTransaction();
    WorkbookAdoption adoption(target);
    // Records alone, the tree rebuilt once at the end.
    adoption.SetBatchMode(true);
    // Templates by library key: the run adds no templates.
    std::map<double, std::optional<double>> templates;
    QElapsedTimer sinceShown;
    const int n = keys.size();
    std::vector<SourceRecord> batch;
    QStringList placedSketches;
    // The sketch files of both folders, listed once for the whole run.
    const SketchIndex sourceSketches(folder);
    SketchIndex targetSketches(target->GetWorkFolder());
    for (int first = 0; first < n; first += BatchSize) {
        const int count = std::min(BatchSize, n - first);
        batch.clear();
        for (int j = 0; j < count; ++j)
            batch.push_back(readRecord(source, keys[first + j]));
        deriveKeysAhead(batch, folder, passwords);
        for (int j = 0; j < count; ++j) {
            const SourceRecord &record = batch[j];
            const auto skip = [&](const QString &reason) {
                result.skipped.append(record.title + QStringLiteral("：") + reason);
            };
            if (!record.worksheet) {
                if (!record.skipReason.isEmpty())
                    skip(record.skipReason);
                continue;
            }
            // The status bar lets messages run: ten times a second is enough.
            if (main && (!sinceShown.isValid() || sinceShown.elapsed() >= 100)) {
                sinceShown.start();
                const int percent = (first + j) * 100 / n;
                main->ShowStatusProgress(percent, QStringLiteral("正在导入") + record.title);
            }

            std::optional<double> templatePt;
            if (const auto known = templates.find(record.originPt); known != templates.end()) {
                templatePt = known->second;
            } else {
                try {
                    templatePt = WorkbookAdoption::FindTemplateRecord(target->table.get(), record.originPt);
                    templates.emplace(record.originPt, templatePt);
                } catch (const std::exception &) {
                }
            }
            if (!templatePt) {
                skip(QStringLiteral("本工程中没有这个工作表的模板。"));
                continue;
            }
            QString refusal;
            const QString file = record.fileName.isEmpty() ? QString() : workbookPath(folder, record, &refusal);
            if (!refusal.isEmpty()) {
                skip(refusal);
                continue;
            }
            const bool checked = record.fileName.isEmpty() ? adoption.Check(record.content, passwords)
                                                           : adoption.CheckFile(file, passwords);
            if (!checked) {
                skip(adoption.ErrorText());
                continue;
            }
            // The worksheet's drawings come along under its new key.
            SketchFiles::Staged sketches(target->GetWorkFolder());
            if (!sketches.AddFilesOf(sourceSketches, record.key)) {
                skip(sketches.Error());
                continue;
            }
            const auto fill = [&record](TTable &table) {
                for (int c = 0; c < int(std::size(TakenColumns)); ++c)
                    if (TField *field = table.FindField(QLatin1String(TakenColumns[c])))
                        field->SetValue(record.values[c]);
            };
            const std::optional<double> added = adoption.Add(*templatePt, record.title, record.originPt, fill);
            if (!added) {
                skip(adoption.ErrorText());
                continue;
            }
            ++result.imported;
            if (sketches.Place(*added, targetSketches))
                placedSketches << sketches.Placed();
            else
                result.sketchesLeft.append(record.title + QStringLiteral("：") + sketches.Error());
        }
    }
    // The workbooks are on the disk before their records are. A file system
    // that cannot sync does not stop the import.
    adoption.SyncMoved();
    if (ownTransaction) {
        try {
            table->Commit();
        } catch (const std::exception &e) {
            // Nothing of the run was kept.
            result.imported = 0;
            for (const QString &file : std::as_const(placedSketches))
                QFile::remove(file);
            result.skipped.append(QString::fromUtf8(e.what()));
        }
    }
    if (result.imported > 0)
        target->SetModified(true);
    target->RefreshTree();
    return result;
}
