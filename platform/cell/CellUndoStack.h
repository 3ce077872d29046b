#pragma once
// Undo and redo of the changes made to a workbook's cells and sheet layouts.
//
// Before a change, its owner records what the change will touch: single
// cells, the layout of a sheet (column widths, row heights, merges, row
// breaks) or, before rows or columns move, the whole sheet. Records gather in
// one open step until closeStep(); the owner closes steps at the edges of
// what a person sees as one action, so that a command that formats every
// cell of a selection undoes as a whole. Undoing a step swaps the recorded
// states with the workbook's, in reverse order, so the same step redoes.
//
// Changes to the list of sheets are not undoable: the owner clears the
// history before them, as it does after loading a workbook. A step that would
// have to copy a sheet larger than MaxSnapshotCells gives up the history
// instead. Free of widget code.

#include "Cell.h"
#include "CellRange.h"

#include <QVector>

#include <deque>
#include <memory>
#include <set>
#include <vector>

class Sheet;
class Workbook;

class CellUndoStack {
public:
    static constexpr int MaxSteps = 100;
    static constexpr qint64 MaxSnapshotCells = 1 << 20;

    CellUndoStack();
    ~CellUndoStack();

    // Recording happens only while enabled; disabling forgets everything.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // Forgets every step, the open one included.
    void clear();

    // Records a cell, a block of cells, a sheet's layout or a whole sheet of
    // book before a change. Addresses outside the workbook are ignored.
    void recordCell(const Workbook &book, int s, int c, int r);
    void recordBlock(const Workbook &book, int s, const CellRange &block);
    void recordLayout(const Workbook &book, int s);
    void recordSheet(const Workbook &book, int s);

    // True while records gather in a step that is not closed yet.
    bool stepOpen() const { return open_ != nullptr; }
    // Ends the open step; a step without records is dropped.
    void closeStep();

    bool canUndo() const;
    bool canRedo() const;
    // Closes the open step, then takes back / repeats the last step. Answers
    // the sheet the step changed (-1 when there was nothing to do).
    int undo(Workbook &book);
    int redo(Workbook &book);

private:
    struct Record;
    struct Step;

    Step *step();
    static void apply(Workbook &book, Step &step, bool backwards);

    bool enabled_ = false;
    bool abandoned_ = false; // the open step gave up: nothing is recorded until it closes
    std::unique_ptr<Step> open_;
    std::deque<std::unique_ptr<Step>> undo_;
    std::vector<std::unique_ptr<Step>> redo_;
};
