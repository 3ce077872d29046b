/*
 * Fills, places and shows the popup list of a drop-down cell, and turns a click or Enter into the
 * picked signal. popup() clears and refills the items on each call, so one list can serve any
 * cell. pick() hides the list before it emits, so a handler of picked finds the list already
 * closed.
 */
#include "CellDropList.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

CellDropList::CellDropList(QWidget *parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("cellDropList"));
    setWindowFlags(Qt::Popup);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, &CellDropList::pick);
}

void CellDropList::popup(const QStringList &items, const QString &current, const QRect &cell) {
    clear();
    addItems(items);
    const QList<QListWidgetItem *> same = findItems(current, Qt::MatchExactly);
    // If current is not an exact match for any item, the first row is highlighted instead.
    setCurrentRow(same.isEmpty() ? 0 : row(same.first()));
    // The row height falls back to the font height plus 2 whenever the list's own hint is smaller,
    // so an empty list still gets a usable row height.
    const int rowH = std::max(sizeHintForRow(0), fontMetrics().height() + 2);
    // The popup is between one and ten rows tall, and longer lists scroll: 25 items give a popup
    // ten rows high, and none give one row.
    const int shown = std::clamp(int(items.size()), 1, 10);
    const int width = std::max(cell.width(), sizeHintForColumn(0) + 2 * frameWidth() + 24);
    const int height = shown * rowH + 2 * frameWidth();
    QPoint at = cell.bottomLeft() + QPoint(0, 1);
    if (const QScreen *screen = QGuiApplication::screenAt(cell.center())) {
        const QRect avail = screen->availableGeometry();
        // The list flips above the cell only when it runs past the screen bottom and also fits
        // above. Otherwise it stays below, even if it is cut off.
        if (at.y() + height > avail.bottom() && cell.top() - height >= avail.top())
            at.setY(cell.top() - height);
        // This keeps the left edge on screen. When the list is wider than the screen, the max()
        // keeps the clamp range valid and pins the list to the left edge.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - width)));
    }
    setGeometry(QRect(at, QSize(width, height)));
    show();
    setFocus(Qt::PopupFocusReason);
}

void CellDropList::pick(QListWidgetItem *item) {
    if (!item)
        return;
    const QString text = item->text();
    hide();
    emit picked(text);
}

void CellDropList::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pick(currentItem());
        return;
    case Qt::Key_Escape:
        hide();
        return;
    default: break;
    }
    QListWidget::keyPressEvent(e);
}
