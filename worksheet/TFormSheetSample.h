#pragma once
// "范例": the sample sheets of one template, one tab "示例N" each (those of
// "SysSample.db" first, then those of "UserSample.db"), shown read-only with
// the cells bound to project properties filled from the active project.
// "依范例创建表格" closes with 1; the caller then makes a worksheet from
// GetSelectedSampleFile().

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTabBar;
class QWidget;
class TCell;

class TFormSheetSample : public QDialog {
    Q_OBJECT
public:
    explicit TFormSheetSample(QWidget *owner = nullptr);
    ~TFormSheetSample() override;

    // Fills the tabs with the samples whose TemplateId is templateKey (a
    // library key) and shows the first. A sample table that is missing or
    // unreadable adds no tabs.
    void LoadSheetSamples(double templateKey);
    // The SampleFileName of the current tab; "" without one.
    QString GetSelectedSampleFile() const;

    // Shows the current tab's sample: the workbook "lib/" + name + ".cll"
    // opened as a library workbook, its unlocked bound cells filled from the
    // active project ("" for a property the project lacks; as the sample
    // has them when no project is open), recalculated and disabled. A sample
    // that does not open shows nothing and cannot be taken.
    void tbc1Change();

    QTabBar *tbc1 = nullptr;
    TCell *cell2 = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnCreateDoc = nullptr;
    QPushButton *btnCancel = nullptr;

    // The SampleFileName of each tab, in tab order.
    QStringList sampleFiles;
};
