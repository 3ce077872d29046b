#pragma once
// The print preview of the spreadsheet component: the pages of some sheets
// of a workbook as they will print, one at a time, with paging, zoom and a
// print button that sends the job the way PrintSheet does (to a printer, or
// to a PDF file when PALVEN_PRINT_TO names a folder). The colours are those
// given at construction, so a host that prints read-only cells white sees
// them white here too.

#include "CellPrinter.h"
#include "CellRenderer.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class Workbook;

class CellPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // chinese: the dialog's own texts in Chinese, else in English.
    CellPreviewDialog(const Workbook &book, const QList<int> &sheets, const RenderOptions &options,
                      const QString &jobName, bool chinese, QWidget *parent = nullptr);

    int pageCount() const { return int(pages_.size()); }
    int currentPage() const { return current_; }
    void showPage(int index);
    // Zoom of the shown page (1 = the paper's size at 96 dpi).
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // One page as the preview paints it, at dpi, on white paper.
    QImage pageImage(int index, double dpi) const;
    // The pages printed from the dialog; 0 while nothing was printed.
    int printedPages() const { return printed_; }

public slots:
    // Prints every page as one job; closes the dialog when that worked and
    // says why not when it did not.
    void printAll();

private:
    void refresh();

    const Workbook &book_;
    QList<int> sheets_;
    RenderOptions options_;
    QString jobName_;
    bool chinese_;
    QVector<PrintPage> pages_;
    int current_ = 0;
    double zoom_ = 0.75;
    int printed_ = 0;

    QLabel *page_ = nullptr;
    QLabel *pageNumber_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *prev_ = nullptr;
    QPushButton *next_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
};
