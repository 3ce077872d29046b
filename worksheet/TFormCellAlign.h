#pragma once
// "设置对齐方式": four lists for the horizontal and vertical alignment, the
// text display and the text direction, each on item 0 at start. The caller
// presets and reads their current indexes.

#include <QDialog>

class QComboBox;
class QPushButton;

class TFormCellAlign : public QDialog {
    Q_OBJECT
public:
    explicit TFormCellAlign(QWidget *owner = nullptr);

    QComboBox *comboHorizontalAlign = nullptr;
    QComboBox *comboVerticalAlign = nullptr;
    QComboBox *comboWordWrap = nullptr;
    QComboBox *comboWordDirection = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
