/*
 * Defines the Paradox tables of the library and a batch writer that fills them. Each create call
 * lists the columns, a unique primary index and any named secondary indexes, then makes the table
 * in the given folder. TableBatch opens a live query with cached updates over a whole table.
 * append posts rows into that cache, and commit applies them to the table and closes the query.
 */
#include "LibraryTables.h"

#include "TQuery.h"
#include "TTable.h"

namespace {

// size is the width of string columns and 0 for the other types.
struct Column {
    const char *name;
    TFieldType type;
    int size;
    bool required;
};

// primary and the secondary field lists name one field or several joined by ";". Each secondary
// pair gives an index name and its fields.
void create(const QString &folder, const QString &name, std::initializer_list<Column> columns,
            const QString &primary, std::initializer_list<std::pair<const char *, const char *>> secondary = {}) {
    TTable t;
    t.SetDatabaseName(folder);
    t.SetTableName(name);
    t.SetTableType(ttParadox);
    // Clearing first leaves exactly the listed columns and indexes.
    t.FieldDefs().Clear();
    for (const Column &c : columns)
        t.FieldDefs().Add(QString::fromLatin1(c.name), c.type, c.size, c.required);
    t.IndexDefs().Clear();
    t.IndexDefs().Add(QString(), primary, ixPrimary | ixUnique);
    for (const auto &[index, fields] : secondary)
        t.IndexDefs().Add(QString::fromLatin1(index), QString::fromLatin1(fields), TIndexOptions());
    t.CreateTable();
}

} // namespace

namespace LibraryTables {

// ByFpt lets rows be read grouped by Fpt and in Pt order within each group.
void createTemplateTable(const QString &folder, const QString &name) {
    create(folder, name,
           {{"Pt", ftFloat, 0, true},
            {"Fpt", ftFloat, 0, false},
            {"Title", ftString, 255, false},
            {"Type", ftSmallint, 0, false},
            {"Jj", ftBoolean, 0, false},
            {"Deleted", ftBoolean, 0, false},
            {"FileName", ftString, 64, false},
            {"OriginPt", ftFloat, 0, false},
            {"TempId", ftInteger, 0, false},
            {"content", ftBlob, 0, false},
            {"tips", ftBlob, 0, false}},
           QStringLiteral("Pt"), {{"ByFpt", "Fpt;Pt"}});
}

// Same keys and ByFpt index as the template table, plus creation and modification times and a
// LinkResource blob.
void createPatternTable(const QString &folder, const QString &name) {
    create(folder, name,
           {{"Pt", ftFloat, 0, true},
            {"Fpt", ftFloat, 0, false},
            {"Title", ftString, 255, false},
            {"Type", ftSmallint, 0, false},
            {"Jj", ftBoolean, 0, false},
            {"Deleted", ftBoolean, 0, false},
            {"OriginPt", ftFloat, 0, false},
            {"TempId", ftInteger, 0, false},
            {"CreateTime", ftDateTime, 0, false},
            {"ModifyTime", ftDateTime, 0, false},
            {"FileName", ftString, 64, false},
            {"Content", ftBlob, 0, false},
            {"LinkResource", ftBlob, 0, false}},
           QStringLiteral("Pt"), {{"ByFpt", "Fpt;Pt"}});
}

void createSysDocTable(const QString &folder) {
    create(folder, QStringLiteral("sysdoc.db"),
           {{"Pt", ftFloat, 0, true},
            {"Fpt", ftFloat, 0, false},
            {"title", ftString, 255, false},
            {"Type", ftSmallint, 0, false},
            {"Jj", ftBoolean, 0, false},
            {"TempId", ftInteger, 0, false},
            {"Content", ftBlob, 0, false}},
           QStringLiteral("Pt"));
}

void createTipsTable(const QString &folder) {
    create(folder, QStringLiteral("tips.db"),
           {{"Sn", ftInteger, 0, true}, {"Title", ftString, 255, false}, {"Content", ftMemo, 0, false}},
           QStringLiteral("Sn"));
}

// sn numbers rows by itself; ByCell finds the remarks stored for one template cell.
void createRemarkTable(const QString &folder) {
    create(folder, QStringLiteral("remark.db"),
           {{"sn", ftAutoInc, 0, true},
            {"remarks", ftString, 255, false},
            {"qualified", ftString, 10, false},
            {"type", ftSmallint, 0, false},
            {"templatePt", ftFloat, 0, false},
            {"col", ftInteger, 0, false},
            {"row", ftInteger, 0, false},
            {"LastUseTime", ftDateTime, 0, false},
            {"Frequency", ftInteger, 0, false}},
           QStringLiteral("sn"), {{"ByCell", "templatePt;col;row"}});
}

// Two tables: the sample texts, numbered by SampleId, and the links from a template cell to a
// sample. The link's primary key covers all five fields, so one sample can be linked to many cells
// but only once to the same cell; BySample finds the cells using a sample.
void createCellSampleTables(const QString &folder) {
    create(folder, QStringLiteral("CellSample.db"), {{"SampleId", ftAutoInc, 0, true}, {"Content", ftMemo, 0, false}},
           QStringLiteral("SampleId"));
    create(folder, QStringLiteral("CellSampleIndex.db"),
           {{"TemplateId", ftFloat, 0, true},
            {"Sheet", ftInteger, 0, true},
            {"Col", ftInteger, 0, true},
            {"Row", ftInteger, 0, true},
            {"SampleId", ftInteger, 0, true}},
           QStringLiteral("TemplateId;Sheet;Col;Row;SampleId"), {{"BySample", "SampleId"}});
}

// ByTemplate finds a template's sample workbooks.
void createSysSampleTable(const QString &folder) {
    create(folder, QStringLiteral("SysSample.db"),
           {{"Id", ftAutoInc, 0, true},
            {"TemplateId", ftFloat, 0, false},
            {"SampleId", ftFloat, 0, false},
            {"SampleFileName", ftString, 40, false}},
           QStringLiteral("Id"), {{"ByTemplate", "TemplateId"}});
}

} // namespace LibraryTables

// A live result is needed for rows to be appended. Cached updates keep the appended rows in memory
// until commit applies them.
TableBatch::TableBatch(const QString &folder, const QString &table) : query_(std::make_unique<TQuery>()) {
    query_->SetDatabaseName(folder);
    query_->SetRequestLive(true);
    query_->SetCachedUpdates(true);
    query_->SQL().Add(QStringLiteral("select * from ") + table);
    query_->Open();
}

TableBatch::~TableBatch() = default;

// Null values are skipped, so those fields, such as an autoincrement column, keep what the table
// gives them.
void TableBatch::append(const QVector<QPair<QString, QVariant>> &values) {
    query_->Append();
    for (const auto &[name, value] : values)
        if (!value.isNull())
            query_->FieldByName(name)->SetValue(value);
    query_->Post();
}

// Applying comes before closing so that the cached rows are written to the table.
void TableBatch::commit() {
    query_->ApplyUpdates();
    query_->Close();
}
