#pragma once
// "查看资源库": one template of the template library shown read-only, with
// printing and print preview of the whole workbook. The caller gives the
// template's library key (SetTemplatePt), loads it (LoadTemplate) and shows
// the window modally; "关闭(&C)" ends the show.

#include <QDialog>

class QPushButton;
class QWidget;
class TCell;

class TformViewResource : public QDialog {
    Q_OBJECT
public:
    explicit TformViewResource(QWidget *owner = nullptr);

    void SetTemplatePt(double pt) { Pt = pt; }
    // Shows the template of the key: the caption becomes its title and the
    // control its workbook (the template's file, else the stored workbook),
    // read-only and without headings. A key without record, or a workbook
    // that does not open, leaves the control empty.
    void LoadTemplate();

    TCell *docCell = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    double Pt = 0;

public slots:
    // Print and preview the displayed workbook, read-only cells white
    // (nothing when no workbook was loaded).
    void BitBtn2Click();
    void BitBtn3Click();
    void reject() override;

private:
    bool loaded_ = false;
};
