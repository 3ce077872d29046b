#pragma once
// The shipped tables: their columns and keys as the program reads them, and
// a writer that fills a new table in one transaction.

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace LibraryTables {

// Creates each table file in folder (which must not hold it yet).
void createTemplateTable(const QString &folder, const QString &name); // "tarvelin.DB"
void createPatternTable(const QString &folder, const QString &name);  // "vivo.DB"
void createSysDocTable(const QString &folder);       // "sysdoc.db"
void createTipsTable(const QString &folder);         // "tips.db"
void createRemarkTable(const QString &folder);       // "remark.db"
void createCellSampleTables(const QString &folder);  // "CellSample.db", "CellSampleIndex.db"
void createSysSampleTable(const QString &folder);    // "SysSample.db"

} // namespace LibraryTables

class TQuery;

// Appends records to one table and writes them all in one transaction.
class TableBatch {
public:
    TableBatch(const QString &folder, const QString &table);
    ~TableBatch();
    TableBatch(const TableBatch &) = delete;
    TableBatch &operator=(const TableBatch &) = delete;

    // Appends a record: pairs of field name and value (null fields omitted).
    void append(const QVector<QPair<QString, QVariant>> &values);
    // Writes the appended records. Throws EDatabaseError on failure.
    void commit();

private:
    std::unique_ptr<TQuery> query_;
};
