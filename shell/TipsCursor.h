#pragma once
// Moves through the tips table ("tips.db": Sn, Title, Content) the way the
// status bar and the tips window page through it.

class TTable;

namespace TipsCursor {

// Makes a random tip current: the key 1 + (random mod tipsCount), or 1 when
// tipsCount is 0, looked up in Sn; when no record has that key (a table with
// gaps, or fewer records than counted), a record drawn by position instead.
// False, with the position unchanged, only when the table is closed or
// empty, so the draw always ends.
bool GotoRandomTip(TTable *tips, int tipsCount);
// The next record, the first after the last; the previous record, the last
// before the first. Nothing happens on a closed or empty table.
void GotoNextTip(TTable *tips);
void GotoPriorTip(TTable *tips);

} // namespace TipsCursor
