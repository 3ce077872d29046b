#pragma once
// "设置单元格图片": a picture file chosen in a folder tree and file list,
// with a preview and the placement options. The caller reads, after the
// result 1: ChosenFile(), cbAutoSize, cbConstrainPorp, the placement
// (rbTile: "图片平铺"), horizontalPosition and verticalPosition.

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTreeView;

class TFormCellBgGraphic : public QDialog {
    Q_OBJECT
public:
    explicit TFormCellBgGraphic(QWidget *owner = nullptr);

    // The file list shows the pictures of folder (the tree follows).
    void SetFolder(const QString &folder);
    QString Folder() const { return folder_; }
    // Selects the list's item of that file name; false when there is none.
    bool SelectFile(const QString &fileName);
    // The current folder, "/" and the selected item's name; empty when
    // nothing is selected.
    QString ChosenFile() const;

    // The preview of a list item that became selected (or lost it): the
    // picture shrunk to fit the preview area, aspect kept, top left; "无预览图"
    // for a file that is no picture by its extension.
    void PTShellList1SelectItem(const QString &fileName, bool selected);
    // "保持图片长宽比一致" only with "自动调整图片大小"; the position choices only
    // without it.
    void cbAutoSizeClick();
    // Closes with 1 when the chosen file exists, else "请选择一个存在的文件。".
    void OKBtnClick();

    // What the preview shows, and where the picture lies in it.
    const QImage &PreviewImage() const { return preview_; }
    QRect PreviewRect() const { return previewRect_; }

    QTreeView *PTShellTree1 = nullptr;
    QListWidget *PTShellList1 = nullptr;
    QLabel *Image1 = nullptr;
    QCheckBox *cbAutoSize = nullptr;
    QCheckBox *cbConstrainPorp = nullptr;
    QRadioButton *rbPlace = nullptr;
    QRadioButton *rbTile = nullptr;
    QComboBox *horizontalPosition = nullptr;
    QComboBox *verticalPosition = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void FillList();
    void ShowPreview();

    QFileSystemModel *folders_ = nullptr;
    QString folder_;
    QImage preview_;
    QRect previewRect_;
};
