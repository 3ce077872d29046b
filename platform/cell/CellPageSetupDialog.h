#pragma once
// The page setup of the spreadsheet component: paper, orientation, margins
// (millimetres, kept in tenths of a millimetre), scale, centring on the
// page, printed grid lines and headings, manual page breaks and copies.
// OK refuses margins that leave no room to print on.

#include "PrintSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

class CellPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    // chinese: the dialog's own texts in Chinese, else in English.
    CellPageSetupDialog(const PrintSettings &settings, bool chinese, QWidget *parent = nullptr);

    // The settings as the dialog shows them.
    PrintSettings settings() const;

public slots:
    void accept() override;

private:
    QString text(const char *zh, const char *en) const;

    PrintSettings original_;
    bool chinese_;
    QComboBox *paper_ = nullptr;
    QRadioButton *portrait_ = nullptr;
    QRadioButton *landscape_ = nullptr;
    QDoubleSpinBox *margin_[4] = {}; // left, top, right, bottom
    QSpinBox *scale_ = nullptr;
    QSpinBox *copies_ = nullptr;
    QCheckBox *centerH_ = nullptr;
    QCheckBox *centerV_ = nullptr;
    QCheckBox *gridLines_ = nullptr;
    QCheckBox *headings_ = nullptr;
    QCheckBox *pageBreaks_ = nullptr;
};
