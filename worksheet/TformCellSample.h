#pragma once
// "单元格示范": the sample texts linked to one cell of a template, one
// numbered tab each, and a "新建" tab for a new text. Texts are written,
// edited, removed and taken from the library here; each save or removal
// changes the library tables at once. After a result of 1 the caller puts
// Text() into the cell.
//
// The texts live in "CellSample.db" (SampleId, Content), their links to
// template cells in "CellSampleIndex.db" (TemplateId = the template's
// library key, Sheet, Col, Row, SampleId). Values reach the statements only
// as parameters. A new text takes the number its insert assigns and is
// linked right after; when the link cannot be written the text row is
// deleted again.

#include <QDialog>
#include <QList>
#include <QStringList>

class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class TQuery;

class TformCellSample : public QDialog {
    Q_OBJECT
public:
    explicit TformCellSample(QWidget *owner = nullptr);
    ~TformCellSample() override;

    // Fills the tabs with the texts linked to cell (col, row) of sheet of
    // the template with library key templateId, then the tab "新建".
    void LoadCellSamples(double templateId, int sheet, int col, int row);
    // The memo's text with CR LF line breaks, as cells keep them.
    QString Text() const;

    // Handlers. tbc1Changing asks about unsaved typing when the user leaves
    // the current tab: false keeps the tab.
    bool tbc1Changing();
    void tbc1Change();
    void mnuAppendClick();
    void mnuImportFromLibClick();
    void mnuRemoveClick();
    void btnEditClick();
    // Stores the current tab's text; false when nothing was stored
    // (cancelled, or a failure that was reported).
    bool btnSaveClick();
    void mmo1Change();
    void btnSelectExitClick();
    void btn1Click();

    QTabBar *tbc1 = nullptr;
    QPlainTextEdit *mmo1 = nullptr;
    QPushButton *btnAppend = nullptr;
    QPushButton *btnAppendFromLib = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnSelectExit = nullptr;
    QPushButton *btn1 = nullptr;
    TQuery *qry1 = nullptr;
    QMenu *pm1 = nullptr;
    QAction *mnuAppend = nullptr;
    QAction *mnuImportFromLib = nullptr;
    QAction *mnuRemove = nullptr;

    // Per stored tab, in tab order: the text, its SampleId, and the
    // SampleId it was loaded with (while the tab was loaded).
    QStringList contents;
    QList<int> sampleIds;
    QList<int> loadedIds;
    double templateId = 0;
    int col = 0, row = 0, sheet = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Saves tab t's text; see btnSaveClick.
    bool SaveTab(int t);
    // The save question for the shown tab: false on Cancel (or a save that
    // did not complete).
    bool AskToSave();
    // A tab "新建" at the end, current, with an empty memo.
    void AppendNewTab(bool editable);
    // Shows tab t's text; the last tab editable, the others read-only.
    void ShowTab(int t);
    void SetMemo(const QString &text);
    bool HasUnsavedTab() const;
    void ShowUnsavedTabError();

    // Statements on the library tables.
    TQuery &Statement(const QString &sql);
    int CountLinks(int sampleId);
    bool CellLinked(int sampleId);
    void LinkCell(int sampleId);
    void UnlinkCell(int sampleId);
    void UpdateText(int sampleId, const QString &text);
    // Adds text as a new row linked to this cell; its number.
    int AddLinkedText(const QString &text);
    void DeleteText(int sampleId);

    int shown_ = -1;
    bool settingMemo_ = false;
};
