/*
 * Item delegate that edits a cell flagged by PickListRole with an editable combo box listing the
 * cell's ValuesRole strings, and any other cell with the default editor. The delegate filters
 * events of both the combo and its line edit. Enter in either commits the text to the model and
 * emits enterPressed.
 */
#include "PickListDelegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

PickListDelegate::PickListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QWidget *PickListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const {
    if (!index.data(PickListRole).toBool())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    // NoInsert keeps typed text out of the list, and setModelData reads currentText, so free text
    // still reaches the model.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(index.data(ValuesRole).toStringList());
    // const_cast is needed because createEditor is const while the filter must be a non-const
    // object.
    combo->installEventFilter(const_cast<PickListDelegate *>(this));
    if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(const_cast<PickListDelegate *>(this));
    return combo;
}

void PickListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // setEditText shows the cell's value even when it is not among the listed values.
        combo->setEditText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PickListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool PickListDelegate::eventFilter(QObject *object, QEvent *event) {
    // The combo box's line edit has the focus while a pick list is edited;
    // only its Enter key is ours, the rest goes on as usual.
    QWidget *editor = qobject_cast<QWidget *>(object);
    const bool comboLine = editor && qobject_cast<QComboBox *>(editor->parentWidget()) &&
                           qobject_cast<QLineEdit *>(editor);
    // Events of the line edit are treated as the combo's, so commitData names the editor the view
    // created.
    if (comboLine)
        editor = editor->parentWidget();
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit enterPressed();
            // Returning true stops the Enter key from reaching the editor itself.
            return true;
        }
    }
    // The line edit's other events bypass the base filter and go to the line edit as usual.
    if (comboLine)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}
