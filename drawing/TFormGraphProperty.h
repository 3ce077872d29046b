#pragma once
// "图形属性": the colour and line width of the selected shapes.

#include <QDialog>

class QPushButton;
class QRadioButton;

class TFormGraphProperty : public QDialog {
    Q_OBJECT
public:
    explicit TFormGraphProperty(QWidget *parent = nullptr);

    // The panel's colour; its caption stays readable in the opposite colour.
    void SetLineColor(quint32 color);
    quint32 LineColor() const { return lineColor_; }
    // 1..4 checks that width; anything else checks none.
    void SetLineWidth(int width);
    // The checked width, 0 when none is checked.
    int LineWidth() const;
    void pnlLineColorClick();

    QPushButton *pnlLineColor;
    QRadioButton *rbWidth[4];
    QPushButton *btnOk, *btnCancel;

private:
    quint32 lineColor_ = 0;
};
