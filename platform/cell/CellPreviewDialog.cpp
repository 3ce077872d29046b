/*
 * Shows the pages of the chosen sheets one at a time as images inside a scroll area, with paging,
 * zoom and a print button. The sheets are paginated once, in the constructor, and those pages are
 * what the dialog shows. The buttons and the zoom box lead into showPage and setZoom, which change
 * state and call refresh only when the value really changes. refresh paints the current page
 * through pageImage and updates the controls. printAll hands the same sheets and options to
 * CellPrinter::print, which paginates again on its own. book_ is held by reference, so the
 * workbook must outlive the dialog.
 */
#include "CellPreviewDialog.h"

#include "MessageBoxFlags.h"
#include "Modal.h"
#include "Workbook.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

CellPreviewDialog::CellPreviewDialog(const Workbook &book, const QList<int> &sheets, const RenderOptions &options,
                                     const QString &jobName, bool chinese, QWidget *parent)
    : QDialog(parent), book_(book), sheets_(sheets), options_(options), jobName_(jobName), chinese_(chinese) {
    setObjectName(QStringLiteral("CellPreviewDialog"));
    // Each text is chosen once, from chinese_ as it stands at construction.
    auto tr2 = [this](const char *zh, const char *en) {
        return chinese_ ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    };
    setWindowTitle(tr2("打印预览", "Print Preview"));
    // pages_ is filled only here, so the dialog keeps the pages the workbook had when it was
    // built.
    for (int s : sheets_)
        pages_ += CellPrinter::paginate(book_, s);

    print_ = new QPushButton(tr2("打印(&P)...", "&Print..."), this);
    print_->setObjectName(QStringLiteral("btnPrint"));
    prev_ = new QPushButton(tr2("上一页(&U)", "Pre&vious"), this);
    prev_->setObjectName(QStringLiteral("btnPrev"));
    next_ = new QPushButton(tr2("下一页(&N)", "&Next"), this);
    next_->setObjectName(QStringLiteral("btnNext"));
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("cboZoom"));
    // The item data holds the factor that the zoom connection reads back, for example 150 gives
    // 1.5.
    for (int percent : {50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 1 is 75%, which matches zoom_'s default of 0.75; the change signal is connected
    // further down, so this call reaches no setZoom.
    zoomBox_->setCurrentIndex(1);
    pageNumber_ = new QLabel(this);
    pageNumber_->setObjectName(QStringLiteral("lblPage"));
    auto *close = new QPushButton(tr2("关闭(&C)", "&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(print_);
    bar->addSpacing(12);
    bar->addWidget(prev_);
    bar->addWidget(next_);
    bar->addWidget(pageNumber_);
    bar->addSpacing(12);
    bar->addWidget(zoomBox_);
    bar->addStretch(1);
    bar->addWidget(close);

    // The label gets no parent here; setWidget hands it to the scroll area.
    page_ = new QLabel;
    page_->setAlignment(Qt::AlignCenter);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(page_);
    // The label grows to fill the viewport, so a page smaller than the view stays centred.
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
    resize(900, 700);

    connect(print_, &QPushButton::clicked, this, &CellPreviewDialog::printAll);
    // showPage clamps the index, so a click past either end changes nothing.
    connect(prev_, &QPushButton::clicked, this, [this] { showPage(current_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(current_ + 1); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
    // The first paint happens here, because showPage and setZoom refresh only when something
    // changes.
    refresh();
}

void CellPreviewDialog::showPage(int index) {
    if (pages_.isEmpty())
        return;
    // The early return above is needed, because with no pages the upper bound would be -1, below
    // the lower bound. For example, with 5 pages an index of 7 becomes 4.
    const int clamped = std::clamp(index, 0, int(pages_.size()) - 1);
    if (clamped == current_)
        return;
    current_ = clamped;
    refresh();
}

void CellPreviewDialog::setZoom(double zoom) {
    // This rejects NaN, infinity, values at or below 0.05, values above 8 and the current zoom.
    if (!std::isfinite(zoom) || zoom <= 0.05 || zoom > 8 || zoom == zoom_)
        return;
    zoom_ = zoom;
    refresh();
}

QImage CellPreviewDialog::pageImage(int index, double dpi) const {
    if (index < 0 || index >= pages_.size() || dpi <= 0)
        return QImage();
    // Paper size with no margins; for example A4's 210 mm at 96 dpi gives lround(793.7), which is
    // 794 px.
    const QSizeF mm = CellPrinter::pageLayout(book_).fullRect(QPageLayout::Millimeter).size();
    const QSize px(std::max(1, int(std::lround(mm.width() / 25.4 * dpi))),
                   std::max(1, int(std::lround(mm.height() / 25.4 * dpi))));
    QImage img(px, QImage::Format_RGB32);
    // The image must report dpi as its logical DPI, because paintPage derives its scale from
    // logicalDpiX. For 96 dpi this gives lround(3779.5), which is 3780.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    CellPrinter::paintPage(p, book_, pages_[index], options_);
    return img;
}

// Shows the current page at the current zoom and updates the controls.
void CellPreviewDialog::refresh() {
    const int n = int(pages_.size());
    print_->setEnabled(n > 0);
    prev_->setEnabled(current_ > 0);
    next_->setEnabled(current_ + 1 < n);
    // An empty preview reads "Page 0 of 0".
    pageNumber_->setText(chinese_ ? QStringLiteral("第 %1 页，共 %2 页").arg(n ? current_ + 1 : 0).arg(n)
                                  : QStringLiteral("Page %1 of %2").arg(n ? current_ + 1 : 0).arg(n));
    if (n == 0) {
        page_->setPixmap(QPixmap());
        page_->setText(chinese_ ? QStringLiteral("没有可打印的内容。") : QStringLiteral("Nothing to print."));
        return;
    }
    // At the default zoom of 0.75 the page renders at 72 dpi.
    QImage img = pageImage(current_, 96.0 * zoom_);
    QPainter p(&img);
    p.setPen(QColor(0x60, 0x60, 0x60));
    // Shrinking the rect by one pixel keeps the grey frame's right and bottom edges inside the
    // image.
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    // The painter ends before the image is copied into a pixmap.
    p.end();
    page_->setPixmap(QPixmap::fromImage(img));
}

void CellPreviewDialog::printAll() {
    if (pages_.isEmpty())
        return;
    const int n = CellPrinter::print(book_, sheets_, options_, jobName_);
    if (n > 0) {
        // This count is what printedPages reports after the dialog was accepted.
        printed_ = n;
        accept();
        return;
    }
    // On failure the dialog stays open.
    Modal::messageBox(this,
                      chinese_ ? QStringLiteral("打印失败：没有可用的打印机，或打印文件无法写入。")
                               : QStringLiteral("Printing failed: no printer is available, or the print file "
                                                "cannot be written."),
                      windowTitle(), MB_OK | MB_ICONERROR);
}
