#pragma once
// Builds the shipped template library from its sources: every template's
// workbook, the sample sheets, the library and pattern tables with their
// regional variants, the tips, remark, sample and reference-text tables, the
// table-of-contents and empty workbooks, and the evaluation mark pictures.

#include "FormGrid.h"
#include "LibrarySource.h"

#include <QHash>
#include <QString>

class TCell;

class LibraryBuilder {
public:
    struct Counts {
        int templates = 0, folders = 0, sheetSamples = 0, cellSamples = 0, remarks = 0, tips = 0, docs = 0;
    };

    // password protects every template and sample workbook.
    LibraryBuilder(const LibrarySource &source, const QString &password);

    // Writes lib/ and img/ under outDir. Both are made in fresh folders
    // beside the old ones and swapped in only when complete, so a failed
    // build leaves the previous library as it was; a "UserSample.db" the
    // program made in the old lib/ is carried over. Throws
    // std::runtime_error (or EDatabaseError) naming what failed.
    void build(const QString &outDir);

    // Writes the library's files into libDir and imgDir, which must exist and
    // be empty.
    void writeInto(const QString &libDir, const QString &imgDir);

    const Counts &counts() const { return counts_; }

private:
    void writeTemplates(TCell &cell, const QString &libDir);
    void writeSamples(TCell &cell, const QString &libDir);
    void writeTreeTables(const QString &libDir, bool yx);
    void writeRemarks(const QString &libDir);
    void writeCellSamples(const QString &libDir);
    void writeTips(const QString &libDir);
    void writeSysDocs(const QString &libDir);
    void writeFixedWorkbooks(TCell &cell, const QString &libDir);
    // The remark cells of a template in sheet, row, column order.
    QVector<QPair<int, GridCell>> remarkCells(int node) const;
    // A cell address of a template from a label ("D12", "Sheet2!D12") or a
    // remark cell ("@remark1"); throws when it names none.
    void resolveCell(int node, const QString &label, int &sheet, int &col, int &row) const;

    const LibrarySource &src_;
    QString password_;
    QHash<int, QVector<FormGrid>> grids_;   // node -> its sheets
    QHash<int, QByteArray> contents_;       // node -> workbook file bytes
    Counts counts_;
};
