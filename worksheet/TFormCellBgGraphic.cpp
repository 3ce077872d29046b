/*
 * Picks a picture file for a cell's background. A folder tree drives a list of the picture files
 * in the chosen folder. Selecting a list item draws a shrunk preview into an image shown in a
 * label. cbAutoSizeClick makes the options enable one another. The current folder in folder_ and
 * the list's current item together make ChosenFile, which OK checks before closing with 1.
 */
#include "TFormCellBgGraphic.h"

#include "CellPicture.h"
#include "DialogButtons.h"
#include "MessageBoxFlags.h"
#include "Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Sets both the size of the preview image and the box that pictures are shrunk into.
constexpr int PreviewWidth = 323, PreviewHeight = 175;

// The extensions are lower case: they make the list's file patterns and are matched against a
// lower-cased suffix for the preview.
const QStringList &PictureExtensions() {
    static const QStringList extensions{QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpg"),
                                        QStringLiteral("wmf"), QStringLiteral("emf"), QStringLiteral("jpeg")};
    return extensions;
}

} // namespace

TFormCellBgGraphic::TFormCellBgGraphic(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormCellBgGraphic"));
    setWindowTitle(QStringLiteral("设置单元格图片"));
    setFixedSize(519, 476);

    folders_ = new QFileSystemModel(this);
    // The tree shows only folders and drives; files are shown in the list instead.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QDir::rootPath());
    PTShellTree1 = new QTreeView(this);
    PTShellTree1->setObjectName(QStringLiteral("PTShellTree1"));
    PTShellTree1->setModel(folders_);
    PTShellTree1->setHeaderHidden(true);
    // Columns after the name are hidden, leaving a plain folder tree.
    for (int column = 1; column < folders_->columnCount(); ++column)
        PTShellTree1->hideColumn(column);
    PTShellList1 = new QListWidget(this);
    PTShellList1->setObjectName(QStringLiteral("PTShellList1"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(PreviewWidth, PreviewHeight);
    Image1->setFrameShape(QFrame::Panel);
    Image1->setFrameShadow(QFrame::Sunken);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setText(QStringLiteral("图片预览区"));

    cbAutoSize = new QCheckBox(QStringLiteral("自动调整图片大小"), this);
    cbAutoSize->setObjectName(QStringLiteral("cbAutoSize"));
    cbConstrainPorp = new QCheckBox(QStringLiteral("保持图片长宽比一致"), this);
    cbConstrainPorp->setObjectName(QStringLiteral("cbConstrainPorp"));
    // Stays off until auto size is checked, as cbAutoSizeClick keeps it.
    cbConstrainPorp->setEnabled(false);
    auto *RadioGroup1 = new QGroupBox(QStringLiteral("图片位置"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    rbPlace = new QRadioButton(QStringLiteral("指定位置"), RadioGroup1);
    rbTile = new QRadioButton(QStringLiteral("图片平铺"), RadioGroup1);
    rbPlace->setChecked(true);
    auto *radioLayout = new QVBoxLayout(RadioGroup1);
    radioLayout->addWidget(rbPlace);
    radioLayout->addWidget(rbTile);
    horizontalPosition = new QComboBox(this);
    horizontalPosition->setObjectName(QStringLiteral("horizontalPosition"));
    horizontalPosition->addItems({QStringLiteral("水平居左"), QStringLiteral("水平居中"), QStringLiteral("水平居右")});
    horizontalPosition->setCurrentIndex(0);
    verticalPosition = new QComboBox(this);
    verticalPosition->setObjectName(QStringLiteral("verticalPosition"));
    verticalPosition->addItems({QStringLiteral("垂直居上"), QStringLiteral("垂直居中"), QStringLiteral("垂直居下")});
    // Vertical placement starts in the middle, horizontal placement on the left.
    verticalPosition->setCurrentIndex(1);

    // OK goes through OKBtnClick, which may keep the dialog open.
    OKBtn = DialogButton(this, "OKBtn", QStringLiteral("确定"), &TFormCellBgGraphic::OKBtnClick, EnterKey::Default);
    CancelBtn = DialogButton(this, "CancelBtn", QStringLiteral("取消"), [this] { done(2); });

    auto *layout = new QGridLayout(this);
    layout->addWidget(PTShellTree1, 0, 0);
    layout->addWidget(PTShellList1, 0, 1);
    layout->addWidget(Image1, 1, 0, 1, 2, Qt::AlignHCenter);
    auto *options = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    checks->addWidget(cbAutoSize);
    checks->addWidget(cbConstrainPorp);
    options->addLayout(checks);
    options->addWidget(RadioGroup1);
    auto *positions = new QVBoxLayout;
    positions->addWidget(horizontalPosition);
    positions->addWidget(verticalPosition);
    options->addLayout(positions);
    layout->addLayout(options, 2, 0, 1, 2);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}), 3, 0, 1, 2);

    connect(PTShellTree1, &QTreeView::clicked, this,
            [this](const QModelIndex &index) { SetFolder(folders_->filePath(index)); });
    connect(PTShellList1, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *current, QListWidgetItem *previous) {
                // When the selection is gone (no current item after one), the preview is blanked;
                // a new current item draws its picture.
                if (previous && !current)
                    PTShellList1SelectItem(previous->text(), false);
                if (current)
                    PTShellList1SelectItem(current->text(), true);
            });
    connect(cbAutoSize, &QCheckBox::toggled, this, &TFormCellBgGraphic::cbAutoSizeClick);

    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Starts in the user's pictures folder, or in the home folder when there is none.
    SetFolder(QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    // preview_ is still null here, so the label shows the placeholder text.
    ShowPreview();
}

void TFormCellBgGraphic::SetFolder(const QString &folder) {
    folder_ = QDir(folder).absolutePath();
    const QModelIndex index = folders_->index(folder_);
    // The tree only moves when the model knows the folder; the list is filled either way.
    if (index.isValid()) {
        PTShellTree1->setCurrentIndex(index);
        PTShellTree1->scrollTo(index);
    }
    FillList();
}

void TFormCellBgGraphic::FillList() {
    PTShellList1->clear();
    QStringList patterns;
    for (const QString &extension : PictureExtensions())
        patterns << QStringLiteral("*.") + extension;
    // Lists only readable files directly in the folder, sorted by name ignoring case.
    const QStringList files =
        QDir(folder_).entryList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    PTShellList1->addItems(files);
}

bool TFormCellBgGraphic::SelectFile(const QString &fileName) {
    const QList<QListWidgetItem *> found = PTShellList1->findItems(fileName, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    PTShellList1->setCurrentItem(found.first());
    return true;
}

QString TFormCellBgGraphic::ChosenFile() const {
    const QListWidgetItem *item = PTShellList1->currentItem();
    if (folder_.isEmpty() || !item)
        return QString();
    return QDir(folder_).filePath(item->text());
}

void TFormCellBgGraphic::PTShellList1SelectItem(const QString &fileName, bool selected) {
    // The preview is remade each time and filled with the window colour, so a deselected or
    // unreadable file shows a blank area, not the last picture.
    preview_ = QImage(PreviewWidth, PreviewHeight, QImage::Format_ARGB32_Premultiplied);
    preview_.fill(palette().color(QPalette::Window));
    previewRect_ = QRect();
    if (selected) {
        QPainter painter(&preview_);
        const QString extension = QFileInfo(fileName).suffix().toLower();
        if (PictureExtensions().contains(extension)) {
            // A file that cannot be read draws nothing.
            const CellPicture picture = CellPicture::fromFile(QDir(folder_).filePath(fileName));
            const QSizeF size = picture.naturalSize();
            if (!picture.isNull() && size.width() > 0 && size.height() > 0) {
                // The scale never exceeds 1, so small pictures keep their size. A 646 by 175
                // picture gives 0.5 and a 323 by 87 rectangle; a 200 by 100 picture stays as it
                // is.
                const double s = std::min({double(PreviewWidth) / size.width(), double(PreviewHeight) / size.height(), 1.0});
                previewRect_ = QRect(0, 0, int(size.width() * s), int(size.height() * s));
                picture.draw(painter, previewRect_);
            }
        } else {
            // Draws text near the centre of the area for a file that is no picture by its
            // extension.
            painter.drawText(PreviewWidth / 2 - 10, PreviewHeight / 2 - 10, QStringLiteral("无预览图"));
        }
    }
    ShowPreview();
}

void TFormCellBgGraphic::ShowPreview() {
    if (preview_.isNull()) {
        Image1->setText(QStringLiteral("图片预览区"));
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(preview_));
}

void TFormCellBgGraphic::cbAutoSizeClick() {
    const bool autoSize = cbAutoSize->isChecked();
    cbConstrainPorp->setEnabled(autoSize);
    // rbPlace's parent is the position group box, so both radio buttons are turned off with it.
    rbPlace->parentWidget()->setEnabled(!autoSize);
    horizontalPosition->setEnabled(!autoSize);
    verticalPosition->setEnabled(!autoSize);
}

void TFormCellBgGraphic::OKBtnClick() {
    const QString file = ChosenFile();
    // The file is checked again, as it may have gone since the list was filled.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        done(1);
        return;
    }
    // Without a usable file, the dialog stays open after the message.
    Modal::messageBox(this, QStringLiteral("请选择一个存在的文件。"), QString(), MB_OK | MB_ICONERROR);
}
