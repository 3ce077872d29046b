/*
 * Lets the user drag a 4-pixel bar to resize the panel below it. A press records the pointer's
 * screen y and the panel's height. Each move turns the pointer's travel into a new fixed height,
 * clamped to the room left in the parent, and emits moved when the height changes. A release ends
 * the drag.
 */
#include "PanelSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

PanelSplitter::PanelSplitter(QWidget *below, QWidget *parent) : QWidget(parent), below_(below) {
    setFixedHeight(4);
    setCursor(Qt::SplitVCursor);
}

void PanelSplitter::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !below_)
        return;
    dragging_ = true;
    pressY_ = int(event->globalPosition().y());
    startHeight_ = below_->height();
}

void PanelSplitter::mouseMoveEvent(QMouseEvent *event) {
    if (!dragging_ || !below_)
        return;
    // The panels share the parent's height: the bar and the panel below
    // take what the panel above gives up.
    const int room = parentWidget() ? parentWidget()->height() - height() - minAbove : startHeight_;
    // Moving up grows the panel: with a start height of 200, a pointer 30 pixels higher gives 230.
    const int wanted = startHeight_ - (int(event->globalPosition().y()) - pressY_);
    const int h = qBound(0, wanted, qMax(0, room));
    if (h != below_->height()) {
        below_->setFixedHeight(h);
        emit moved(h);
    }
}

void PanelSplitter::mouseReleaseEvent(QMouseEvent *) { dragging_ = false; }

void PanelSplitter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}
