/*
 * Edits the query's statement lines and reports each edit to the change handler, except a Clear of
 * lines already empty.
 */
#include "TSqlStrings.h"

void TSqlStrings::Add(const QString &line) {
    lines_.append(line);
    Changed();
}

void TSqlStrings::Clear() {
    if (lines_.isEmpty())
        return;
    lines_.clear();
    Changed();
}

void TSqlStrings::SetText(const QString &text) {
    // Empty text gives no lines at all rather than one empty line.
    lines_ = text.isEmpty() ? QStringList() : text.split(u'\n');
    Changed();
}

void TSqlStrings::Changed() {
    if (onChange_)
        onChange_();
}
