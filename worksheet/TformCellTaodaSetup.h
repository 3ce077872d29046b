#pragma once
// "套打设置": the print state of every cell of a worksheet for printing
// onto pre-printed forms, shown on a read-only copy of the workbook. Each
// cell's note "PrintVisible" holds its state, shown as its background:
//
//   "0" always printed         white      0xFFFFFF   s1 "设为总是打印"
//   "1" hidden in overprinting light grey 0xEEEEEE   s2 "设为套打时隐藏"
//   "2" hidden when printing   yellow     0x00FFFF   s3 "设为打印时隐藏"
//   "3" never printed          dark grey  0x999999   s4 "设为总是隐藏"
//
// A cell without the note counts as "1" when read-only, else "0". A right
// click offers the states for the selected cells and a preview of them
// (N5 "打印选择区域"). The caller reads the states from cell after OK (1).

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TCell;

class TformCellTaodaSetup : public QDialog {
    Q_OBJECT
public:
    explicit TformCellTaodaSetup(QWidget *owner = nullptr);

    // Reads the workbook copy file with password into cell and releases the
    // file; the password also serves the previews. Answers an empty text,
    // or why the file could not be read.
    QString LoadSetupSheet(const QString &file, const QString &password);
    // Paints every cell with the colour of its state, then makes the
    // workbook read-only and hides headings and sheet tabs.
    void ShowPrintVisibility();
    // The state of sender (s1 to s4) goes into the note and the colour of
    // every selected cell of the current sheet.
    void s1Click(QObject *sender);
    // The mouse's right button released over the cells: pm1.
    void cellMouseRClick(int col, int row, int updn);
    // The print preview of the selected cells, as the worksheet window's
    // selected-range print gives it; a failure is reported.
    void N5Click();

    // The state ("0" to "3") a cell of cell shows: its note, else by its
    // input style.
    QString PrintState(int sheet, int col, int row) const;

    QLabel *lbl1 = nullptr;
    TCell *cell = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QMenu *pm1 = nullptr;
    QAction *s1 = nullptr;
    QAction *s2 = nullptr;
    QAction *s3 = nullptr;
    QAction *s4 = nullptr;
    QAction *N5 = nullptr;

private:
    // Opens pm1 at the mouse cursor through the modal seam: the question
    // "TformCellTaodaSetup.pm1" lists "name<TAB>caption" lines (a separator
    // has an empty caption); the answer's text names the item chosen.
    void PopupMenu();
    void PaintCell(int sheet, int col, int row, const QString &state);

    QString password_;
};
