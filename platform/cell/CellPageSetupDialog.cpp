/*
 * Builds the page setup dialog from a PrintSettings value, shows its fields in a paper list, radio
 * buttons, spin boxes and check boxes, and rebuilds a PrintSettings from those widgets on request.
 * The original settings are kept, so settings() starts from that copy and overwrites only the
 * fields the dialog shows; other fields and the other sheetOpt bits pass through unchanged. Before
 * closing, accept() checks the margins against the chosen paper, so once OK has closed the dialog,
 * settings() returns margins that leave at least 20 mm each way.
 */
#include "CellPageSetupDialog.h"

#include "MessageBoxFlags.h"
#include "Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Pairs a workbook paper code with Qt's page size id and the name shown in the list. The id
// supplies both the size listed in millimetres and the size used by the margin check.
struct Paper {
    int code;
    QPageSize::PageSizeId id;
    const char *name;
};

// The papers the printer code knows, by the workbook's paper codes.
const Paper Papers[] = {
    {9, QPageSize::A4, "A4"},  {8, QPageSize::A3, "A3"},         {11, QPageSize::A5, "A5"},
    {12, QPageSize::B4, "B4"}, {13, QPageSize::B5, "B5"},        {1, QPageSize::Letter, "Letter"},
    {5, QPageSize::Legal, "Legal"},
};

} // namespace

// Picks the Chinese or the English form of a dialog text; both forms are UTF-8 literals.
QString CellPageSetupDialog::text(const char *zh, const char *en) const {
    return chinese_ ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

CellPageSetupDialog::CellPageSetupDialog(const PrintSettings &settings, bool chinese, QWidget *parent)
    : QDialog(parent), original_(settings), chinese_(chinese) {
    setObjectName(QStringLiteral("CellPageSetupDialog"));
    setWindowTitle(text("页面设置", "Page Setup"));

    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("cboPaper"));
    for (const Paper &p : Papers) {
        // Each entry shows the paper's size as Qt gives it, rounded to whole millimetres, and
        // stores the paper code as its item data.
        const QSizeF mm = QPageSize(p.id).size(QPageSize::Millimeter);
        paper_->addItem(QStringLiteral("%1 (%2 × %3 %4)")
                            .arg(QString::fromLatin1(p.name))
                            .arg(mm.width(), 0, 'f', 0)
                            .arg(mm.height(), 0, 'f', 0)
                            .arg(text("毫米", "mm")),
                        p.code);
    }
    // An unknown paper code selects the first entry, A4. settings() then returns code 9 rather
    // than the original code.
    const int paperIndex = paper_->findData(settings.paper);
    paper_->setCurrentIndex(paperIndex >= 0 ? paperIndex : 0);
    portrait_ = new QRadioButton(text("纵向(&T)", "Por&trait"), this);
    portrait_->setObjectName(QStringLiteral("rbPortrait"));
    landscape_ = new QRadioButton(text("横向(&L)", "&Landscape"), this);
    landscape_->setObjectName(QStringLiteral("rbLandscape"));
    (settings.orientation == 1 ? landscape_ : portrait_)->setChecked(true);

    auto *paperBox = new QGroupBox(text("纸张", "Paper"), this);
    auto *paperLayout = new QFormLayout(paperBox);
    paperLayout->addRow(text("纸张大小(&Z):", "Si&ze:"), paper_);
    auto *orient = new QHBoxLayout;
    orient->addWidget(portrait_);
    orient->addWidget(landscape_);
    orient->addStretch(1);
    paperLayout->addRow(text("方向:", "Orientation:"), orient);

    // The spin boxes follow the order of the margin array: left, top, right, bottom. The grid
    // below places them as a cross, not in that order.
    static const char *const names[4] = {"spnLeft", "spnTop", "spnRight", "spnBottom"};
    for (int i = 0; i < 4; ++i) {
        margin_[i] = new QDoubleSpinBox(this);
        margin_[i]->setObjectName(QString::fromLatin1(names[i]));
        margin_[i]->setRange(0, 200);
        margin_[i]->setDecimals(1);
        margin_[i]->setSingleStep(0.5);
        margin_[i]->setSuffix(text(" 毫米", " mm"));
        // Stored margins are in tenths of a millimetre and are clamped to 0..2000 to fit the
        // 0..200 mm range. For example, 254 shows as 25.4 mm.
        margin_[i]->setValue(std::clamp(settings.margin[size_t(i)], 0, 2000) / 10.0);
    }
    auto *marginBox = new QGroupBox(text("页边距", "Margins"), this);
    auto *marginLayout = new QGridLayout(marginBox);
    marginLayout->addWidget(new QLabel(text("上(&U):", "&Top:")), 0, 2);
    marginLayout->addWidget(margin_[1], 0, 3);
    marginLayout->addWidget(new QLabel(text("左(&F):", "Le&ft:")), 1, 0);
    marginLayout->addWidget(margin_[0], 1, 1);
    marginLayout->addWidget(new QLabel(text("右(&R):", "&Right:")), 1, 4);
    marginLayout->addWidget(margin_[2], 1, 5);
    marginLayout->addWidget(new QLabel(text("下(&B):", "&Bottom:")), 2, 2);
    marginLayout->addWidget(margin_[3], 2, 3);

    scale_ = new QSpinBox(this);
    scale_->setObjectName(QStringLiteral("spnScale"));
    scale_->setRange(10, 1000);
    scale_->setSuffix(QStringLiteral(" %"));
    // The scale is stored as a factor: 1.25 shows as 125 %. It is clamped to 0.1..10 to match the
    // spin box's 10..1000 % range.
    scale_->setValue(int(std::lround(std::clamp(settings.scale, 0.1, 10.0) * 100)));
    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("spnCopies"));
    copies_->setRange(1, 9999);
    copies_->setValue(std::clamp(settings.copies, 1, 9999));
    centerH_ = new QCheckBox(text("水平居中(&H)", "Center &horizontally"), this);
    centerH_->setObjectName(QStringLiteral("chkCenterH"));
    centerH_->setChecked(settings.alignH != 0);
    centerV_ = new QCheckBox(text("垂直居中(&V)", "Center &vertically"), this);
    centerV_->setObjectName(QStringLiteral("chkCenterV"));
    centerV_->setChecked(settings.alignV != 0);
    gridLines_ = new QCheckBox(text("打印网格线(&G)", "Print &grid lines"), this);
    gridLines_->setObjectName(QStringLiteral("chkGridLines"));
    // Grid lines and headings are stored as "no" bits, so each check box shows the inverse of its
    // bit.
    gridLines_->setChecked(!(settings.sheetOpt & PrintSettings::NoGridLines));
    headings_ = new QCheckBox(text("打印行号列标(&D)", "Print row and column &headings"), this);
    headings_->setObjectName(QStringLiteral("chkHeadings"));
    headings_->setChecked(!(settings.sheetOpt & PrintSettings::NoHeadings));
    pageBreaks_ = new QCheckBox(text("按分页符分页(&K)", "Use manual page brea&ks"), this);
    pageBreaks_->setObjectName(QStringLiteral("chkPageBreaks"));
    pageBreaks_->setChecked(settings.pageBreaks != 0);

    auto *sheetBox = new QGroupBox(text("打印", "Printing"), this);
    auto *sheetLayout = new QFormLayout(sheetBox);
    sheetLayout->addRow(text("缩放比例(&S):", "&Scale:"), scale_);
    sheetLayout->addRow(text("份数(&C):", "&Copies:"), copies_);
    sheetLayout->addRow(centerH_);
    sheetLayout->addRow(centerV_);
    sheetLayout->addRow(gridLines_);
    sheetLayout->addRow(headings_);
    sheetLayout->addRow(pageBreaks_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(text("确定", "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("取消", "Cancel"));
    // OK goes through the overridden accept(), which can refuse to close the dialog; Cancel closes
    // it directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &CellPageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(marginBox);
    layout->addWidget(sheetBox);
    layout->addWidget(buttons);
}

PrintSettings CellPageSetupDialog::settings() const {
    // Starting from the original copy keeps the values of every field the dialog does not show.
    PrintSettings s = original_;
    s.paper = paper_->currentData().toInt();
    s.orientation = landscape_->isChecked() ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        s.margin[size_t(i)] = int(std::lround(margin_[i]->value() * 10));
    s.scale = scale_->value() / 100.0;
    s.copies = copies_->value();
    s.alignH = centerH_->isChecked() ? 1 : 0;
    s.alignV = centerV_->isChecked() ? 1 : 0;
    // Only the two bits the dialog owns are replaced; every other sheetOpt bit keeps its original
    // value.
    s.sheetOpt = (original_.sheetOpt & ~(PrintSettings::NoGridLines | PrintSettings::NoHeadings)) |
                 (gridLines_->isChecked() ? 0 : PrintSettings::NoGridLines) |
                 (headings_->isChecked() ? 0 : PrintSettings::NoHeadings);
    s.pageBreaks = pageBreaks_->isChecked() ? 1 : 0;
    return s;
}

// Margins must leave at least 20 mm of the paper each way.
void CellPageSetupDialog::accept() {
    // Looks up the Qt size for the selected paper code, with A4 as the fallback.
    QPageSize::PageSizeId id = QPageSize::A4;
    for (const Paper &p : Papers)
        if (p.code == paper_->currentData().toInt())
            id = p.id;
    QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
    // In landscape, width and height are swapped before the margins are subtracted.
    if (landscape_->isChecked())
        mm.transpose();
    // Take A4 portrait, 210 × 297 mm, with left and right margins of 100 mm each. That leaves 10
    // mm across, which is under 20, so OK is refused.
    const double w = mm.width() - margin_[0]->value() - margin_[2]->value();
    const double h = mm.height() - margin_[1]->value() - margin_[3]->value();
    if (w < 20 || h < 20) {
        Modal::messageBox(this, text("页边距太大，纸上没有留下可以打印的地方。",
                                     "The margins are too large: no room is left on the paper to print on."),
                          windowTitle(), MB_OK | MB_ICONWARNING);
        // Returning without calling QDialog::accept() leaves the dialog open, so the margins can
        // be changed.
        return;
    }
    QDialog::accept();
}
