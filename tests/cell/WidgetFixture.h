#pragma once
// Shared pieces of the spreadsheet widget tests: a shown TCell of a fixed
// size and font, a log of its events in the order they came, and mouse and
// key helpers that aim at cells.

#include "TCell.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace WidgetFixture {

// Writes every event of t into a list of lines such as "AllowEdit 2,3",
// "EditFinish 'abc'", "Change 2,3 'abc'", "Sel 1,1>2,1". The answers the
// host gives are set through the members before the events come.
class EventLog {
public:
    explicit EventLog(TCell &t);

    QStringList lines;
    int allowEdit = 1;
    int allowDelete = 1;
    int editFinishApprove = 1;
    // When set, OnEditFinish replaces the text with what this returns.
    std::function<QString(const QString &)> rewrite;
    // Called inside OnMenuStart to add items.
    std::function<void(TCell &, int col, int row, int area)> onMenuStart;
    // Only the lines whose first word is one of kinds.
    QStringList only(const QStringList &kinds) const;
    void clear() { lines.clear(); }

private:
    TCell &t_;
};

// A TCell in a top-level window of the given size, shown, with the bundled
// WenQuanYi font for its own texts so pictures of it are stable.
std::unique_ptr<TCell> shownCell(int width = 640, int height = 400);

// The centre of cell (c, r) of the current sheet in widget coordinates.
QPoint centre(const TCell &t, int c, int r);

void click(TCell &t, int c, int r, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton);
void clickAt(TCell &t, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton);
void doubleClick(TCell &t, int c, int r);
// Types text into whatever has the focus inside t (the grid or its editor).
void type(TCell &t, const QString &text);
void key(TCell &t, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier);
// The widget that receives keys now: the editor while one is open, else t.
QWidget *keyTarget(TCell &t);

// Fills t with a small inspection sheet: a merged title, labels, numbers, a
// wrapped remark, a read-only label column, a check box, a drop-down cell,
// borders, colours and a picture written into dir.
void fillSampleSheet(TCell &t, const QString &dir);

} // namespace WidgetFixture
