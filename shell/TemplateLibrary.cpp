/*
 * Adds, removes and replaces templates across three tables and the workbook files in the library
 * folder. Add writes the workbook file first, then the library, pattern and project records,
 * counting the records written so a failure undoes exactly those. Remove deletes by SQL and
 * Replace edits the record the table stands on. KeyBefore and KeyAfter find free keys between
 * neighbours in Pt order, which OpenTable sets as the index.
 */
#include "TemplateLibrary.h"

#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "ReplaceFile.h"
#include "ScratchFolder.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TParams.h"
#include "TQuery.h"
#include "TTable.h"
#include "Utility.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <exception>

namespace TemplateLibrary {

namespace {

QString ErrorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Writes bytes as a new file, complete or not at all; never over a file.
bool WriteNewFile(const QString &path, const QByteArray &bytes, QString *error) {
    // Refuses before opening, and SetNoReplace makes the write itself refuse an existing target as
    // well.
    if (QFile::exists(path)) {
        *error = path + QStringLiteral(" exists");
        return false;
    }
    ReplaceFile file(path);
    file.SetNoReplace(true);
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Optional columns are set only when the table has them, so older table layouts still accept the
// record.
void SetIfPresent(TTable *table, const QString &field, const QVariant &value) {
    if (TField *f = table->FindField(field))
        f->SetValue(value);
}

// Appends a template record (library, pattern or project) and fills its
// tree columns; FileName only when fileName is given. Not yet posted.
void AppendTemplateRecord(TTable *table, double pt, double fpt, double originPt, const NewTemplate &t, qint16 type,
                          const QString &fileName) {
    table->Append();
    table->FieldByName(QStringLiteral("Pt"))->SetAsFloat(pt);
    table->FieldByName(QStringLiteral("Fpt"))->SetAsFloat(fpt);
    table->FieldByName(QStringLiteral("Title"))->SetAsString(t.title);
    table->FieldByName(QStringLiteral("Type"))->SetAsInteger(type);
    table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(t.jj);
    SetIfPresent(table, QStringLiteral("Deleted"), false);
    table->FieldByName(QStringLiteral("OriginPt"))->SetAsFloat(originPt);
    if (!fileName.isEmpty())
        SetIfPresent(table, QStringLiteral("FileName"), fileName);
}

// Deletes the record of key from a table, when there is one.
void DeleteKey(TTable *table, double key) {
    // The filter is switched off first so FindKey can reach records a filter would hide.
    table->SetFiltered(false);
    if (table->FindKey({key}))
        table->Delete();
}

} // namespace

QString Folder() { return AppFolder() + LibFolderName + u'/'; }

QString WorkbookPath(const QString &baseName) { return Folder() + baseName + QStringLiteral(".cll"); }

std::unique_ptr<TTable> OpenTable(const QString &tableName) {
    auto table = std::make_unique<TTable>();
    table->SetDatabaseName(Folder());
    table->SetTableName(tableName);
    // Indexing on Pt makes FindKey search by Pt and makes Prior and Next step through records in
    // key order.
    table->SetIndexFieldNames(QStringLiteral("Pt"));
    table->Open();
    return table;
}

// Any key that is not a whole number counts: 3 gives trunc(6/2) = 3, which is not custom, while
// 3.5 gives trunc(7/2) = 3, which differs and so is custom.
bool IsCustomKey(double key) { return std::trunc(std::trunc(key * 2) / 2) != key; }

namespace {

NewKey Between(double low, double high) {
    // For low 2 and high 3 the midpoint is 2.5. NoRoom results only when rounding puts the key on
    // or outside either bound.
    const double key = RoundKey((low + high) / 2);
    if (!(low < key && key < high))
        return {NewKey::NoRoom, 0};
    return {NewKey::Ok, key};
}

} // namespace

namespace {

// Makes the record of key current with the table's filter off.
bool FindUnfiltered(TTable *table, double key) {
    if (!table->Active())
        table->Open();
    table->SetFiltered(false);
    table->SetFilter(QString());
    return table->FindKey({key});
}

} // namespace

NewKey KeyBefore(TTable *table, double key) {
    // The default NewKey has status Missing.
    if (!FindUnfiltered(table, key))
        return {};
    table->Prior();
    // At the first record Prior reaches Bof, and the lower bound 0 makes the new key half of key.
    const double before = table->Bof() ? 0.0 : table->FieldByName(QStringLiteral("Pt"))->AsFloat();
    return Between(before, key);
}

NewKey KeyAfter(TTable *table, double key) {
    if (!FindUnfiltered(table, key))
        return {};
    table->Next();
    if (table->Eof()) {
        // At the last record there is no upper neighbour, so the new key is key plus 0.5, rejected
        // only when rounding does not leave it above key.
        const double after = RoundKey(key + 0.5);
        return after > key ? NewKey{NewKey::Ok, after} : NewKey{NewKey::NoRoom, 0};
    }
    return Between(key, table->FieldByName(QStringLiteral("Pt"))->AsFloat());
}

int OpenWorkbook(TCell &cell, const QString &path) {
    const int result = cell.OpenFile(path, GetDocumentPassword());
    // The retry with an empty password is returned whatever its result.
    return result > 0 ? result : cell.OpenFile(path, QString());
}

bool IsWorkbook(const QByteArray &bytes) {
    ScratchFolder folder(QStringLiteral("template-"));
    if (!folder.isValid() || bytes.isEmpty())
        return false;
    const QString path = folder.filePath(QStringLiteral("template.cll"));
    QString error;
    if (!WriteNewFile(path, bytes, &error))
        return false;
    TCell cell;
    // The workbook is closed whether or not it opened, before the scratch folder goes out of
    // scope.
    const bool opened = OpenWorkbook(cell, path) > 0;
    cell.closefile();
    return opened;
}

bool Add(TTable *project, const NewTemplate &added, QString *error) {
    const QString file = WorkbookPath(added.baseName);
    if (!WriteNewFile(file, added.workbook, error))
        return false;
    // written counts posted records: 1 after the library record, 2 after the pattern record.
    // Rollback deletes exactly those.
    int written = 0; // library, pattern, project
    try {
        std::unique_ptr<TTable> library = OpenTable(SysTemplateTable);
        AppendTemplateRecord(library.get(), added.libraryKey, added.libraryParent, added.libraryKey, added,
                             added.libraryType, added.baseName);
        if (auto *content = dynamic_cast<TBlobField *>(library->FindField(QStringLiteral("content"))))
            content->SetAsBytes(added.workbook);
        if (auto *tips = dynamic_cast<TBlobField *>(library->FindField(QStringLiteral("tips"))); tips && !added.tips.isEmpty())
            tips->SetAsBytes(added.tips);
        library->Post();
        ++written;
        // The library record always carries FileName, while the pattern and project records carry
        // it only when fileNameEverywhere is set.
        const QString otherFileName = added.fileNameEverywhere ? added.baseName : QString();
        std::unique_ptr<TTable> pattern = OpenTable(ProjectTableTemplate);
        AppendTemplateRecord(pattern.get(), added.libraryKey, added.libraryParent, added.libraryKey, added, ntTemplate,
                             otherFileName);
        pattern->Post();
        ++written;

        if (!project->Active())
            project->Open();
        // The filter is cleared so the appended record is not hidden.
        project->SetFiltered(false);
        project->SetFilter(QString());
        AppendTemplateRecord(project, added.projectKey, added.projectParent, added.libraryKey, added, ntTemplate,
                             otherFileName);
        project->Post();
        return true;
    } catch (const std::exception &e) {
        *error = ErrorText(e);
    }
    try {
        // Drops an unposted project record before the library-side records are deleted.
        if (project->State() != dsBrowse)
            project->Cancel();
        if (written >= 2)
            DeleteKey(OpenTable(ProjectTableTemplate).get(), added.libraryKey);
        if (written >= 1)
            DeleteKey(OpenTable(SysTemplateTable).get(), added.libraryKey);
    } catch (const std::exception &e) {
        *error += u'\n' + ErrorText(e);
    }
    // The workbook file is removed even when the rollback itself failed; those errors are appended
    // to *error.
    QFile::remove(file);
    return false;
}

bool Remove(double libraryKey, QString *error) {
    TQuery query;
    query.SetDatabaseName(Folder());
    try {
        // The pattern record is deleted before the library record, so a failure in between leaves
        // only a library record.
        for (const QString &table : {ProjectTableTemplate, SysTemplateTable}) {
            // The text is reset for each table, and the parameter is bound after it.
            query.SQL().SetText(QStringLiteral("delete from ") + table + QStringLiteral(" where Pt=:pt"));
            query.ParamByName(QStringLiteral("pt"))->SetAsFloat(libraryKey);
            query.ExecSQL();
        }
    } catch (const std::exception &e) {
        *error = ErrorText(e);
        return false;
    }
    return true;
}

bool Replace(TTable *library, const QString &title, const QByteArray &workbook, QString *error) {
    // The file name comes from the current record, so the table must already stand on the
    // template.
    const QString file = WorkbookPath(library->FieldByName(QStringLiteral("FileName"))->AsString());
    // The file is written before the record is edited; when the file write fails, the record is
    // left untouched.
    if (!ReplaceFile::Write(file, workbook, error))
        return false;
    try {
        library->Edit();
        library->FieldByName(QStringLiteral("Title"))->SetAsString(title);
        if (auto *content = dynamic_cast<TBlobField *>(library->FindField(QStringLiteral("content"))))
            content->SetAsBytes(workbook);
        library->Post();
    } catch (const std::exception &e) {
        // Cancels only an edit still pending, then returns the reason.
        if (library->State() != dsBrowse)
            library->Cancel();
        *error = ErrorText(e);
        return false;
    }
    return true;
}

} // namespace TemplateLibrary
