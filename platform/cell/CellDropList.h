#pragma once
// The list a drop-down cell offers: a popup under the cell with the cell's
// items. A click on an item, or Enter on the highlighted one, picks it;
// Escape or a click elsewhere closes the list without a pick.

#include <QListWidget>

class CellDropList : public QListWidget {
    Q_OBJECT
public:
    explicit CellDropList(QWidget *parent = nullptr);

    // Shows items below (or, without room, above) the cell rectangle given in
    // global coordinates, with current highlighted when it is among them.
    void popup(const QStringList &items, const QString &current, const QRect &cellGlobal);

signals:
    void picked(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(QListWidgetItem *item);
};
