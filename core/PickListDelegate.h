#pragma once
// Edits the value cells of a TValueListEditor: a row with the pick-list edit
// style gets an editable combo box offering the row's value list, other rows
// a line edit. Enter commits the text and is reported (enterPressed) instead
// of closing the editor, so the grid can move on to the next row.

#include <QStyledItemDelegate>

class PickListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Item data roles of a value cell: whether the row has the pick-list
    // style (bool) and its value list (QStringList).
    static constexpr int PickListRole = Qt::UserRole + 1;
    static constexpr int ValuesRole = Qt::UserRole + 2;

    explicit PickListDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    void enterPressed();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
