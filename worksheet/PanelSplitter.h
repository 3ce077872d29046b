#pragma once
// A thin horizontal bar between two stacked panels of a layout: dragging it
// up or down gives the panel below it a new fixed height, within the room
// the layout has (the panel above keeps at least minAbove pixels).

#include <QPointer>
#include <QWidget>

class PanelSplitter : public QWidget {
    Q_OBJECT
public:
    // below: the panel whose height the bar sets.
    PanelSplitter(QWidget *below, QWidget *parent = nullptr);

    int minAbove = 40;

signals:
    // After a drag changed the panel's height.
    void moved(int height);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> below_;
    int pressY_ = 0;
    int startHeight_ = 0;
    bool dragging_ = false;
};
