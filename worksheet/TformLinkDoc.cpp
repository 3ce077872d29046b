/*
 * Picks an outside document to bring in. It offers a kind list, a path with a browse button, link
 * or embed radios in a button group whose ids are their positions, and a name. Browsing fills the
 * path, chooses the kind from the extension and fills an empty name. OK checks the name first,
 * then that the path is an existing file, and stays open on either failure.
 */
#include "TformLinkDoc.h"

#include "DialogButtons.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "Utility.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TformLinkDoc::TformLinkDoc(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformLinkDoc"));
    setWindowTitle(QStringLiteral("引入文档"));
    auto *layout = new QVBoxLayout(this);
    // The size of what it shows: a window a person cannot resize gets no
    // resize handle from the window manager under its bottom edge.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    lbl1 = new QLabel(QStringLiteral("请选择文档的类型："), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    imgcbbFileType = new QComboBox(this);
    imgcbbFileType->setObjectName(QStringLiteral("imgcbbFileType"));
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // The four kinds are added in the order FileTypeOfExtension numbers them, so its result is the
    // combo index.
    for (const QString &kind : {QStringLiteral("MSWord文档"), QStringLiteral("MSExcel文档"),
                                QStringLiteral("纯文本文档"), QStringLiteral("其他文档")})
        imgcbbFileType->addItem(icon, kind);
    imgcbbFileType->setCurrentIndex(0);
    layout->addWidget(lbl1);
    layout->addWidget(imgcbbFileType);

    layout->addWidget(new QLabel(QStringLiteral("请选择需引入的文档："), this));
    auto *fileRow = new QHBoxLayout;
    lbledtDocFile = new QLineEdit(this);
    lbledtDocFile->setObjectName(QStringLiteral("lbledtDocFile"));
    // Room for a path: the dialog keeps its size.
    lbledtDocFile->setMinimumWidth(320);
    btnBrowse = new QPushButton(QStringLiteral("浏览"), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    fileRow->addWidget(lbledtDocFile, 1);
    fileRow->addWidget(btnBrowse);
    layout->addLayout(fileRow);

    rgLinkType = new QGroupBox(QStringLiteral("引入方式"), this);
    rgLinkType->setObjectName(QStringLiteral("rgLinkType"));
    auto *radios = new QHBoxLayout(rgLinkType);
    linkTypes_ = new QButtonGroup(this);
    for (const QString &caption : {QStringLiteral("链接"), QStringLiteral("嵌入")}) {
        auto *radio = new QRadioButton(caption, rgLinkType);
        // The id is the number of buttons already in the group, so "链接" gets 0 and "嵌入" gets 1,
        // the values LinkType returns.
        linkTypes_->addButton(radio, linkTypes_->buttons().size());
        radios->addWidget(radio);
    }
    SetLinkType(0);
    layout->addWidget(rgLinkType);

    layout->addWidget(new QLabel(QStringLiteral("文档名称："), this));
    lbledtName = new QLineEdit(this);
    lbledtName->setObjectName(QStringLiteral("lbledtName"));
    layout->addWidget(lbledtName);

    OKBtn = DialogButton(this, "OKBtn", OkCaption, &TformLinkDoc::OKBtnClick, EnterKey::Default);
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, [this] { done(2); });
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}));

    connect(btnBrowse, &QPushButton::clicked, this, &TformLinkDoc::btnBrowseClick);
}

int TformLinkDoc::FileTypeOfExtension(const QString &suffix) {
    QString ext = suffix.toLower();
    // The dot is optional: ".DOC" and "doc" both become "doc" and give 0.
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    if (ext == QStringLiteral("doc"))
        return 0;
    if (ext == QStringLiteral("xls"))
        return 1;
    if (ext == QStringLiteral("txt"))
        return 2;
    // Only exact matches count: "docx" or "" gives 3.
    return 3;
}

// checkedId is -1 only while no radio is checked; the constructor checks one through SetLinkType.
int TformLinkDoc::LinkType() const { return linkTypes_->checkedId(); }

void TformLinkDoc::SetLinkType(int index) {
    // Any index other than 1, including negative ones, selects "链接".
    if (QAbstractButton *radio = linkTypes_->button(index == 1 ? 1 : 0))
        radio->setChecked(true);
}

void TformLinkDoc::btnBrowseClick() {
    const QString file = Modal::getOpenFileName(
        this, QStringLiteral("请选择文档"), lbledtDocFile->text(),
        QStringLiteral("所有文档(*.*)|*.*|MSWord文档(*.doc)|*.doc|MSExcel文档(*.xls)|*.xls|纯文本文档(*.txt)|*.txt"));
    // An empty result means the picker was cancelled; path, kind and name are left as they were.
    if (file.isEmpty())
        return;
    lbledtDocFile->setText(file);
    const QFileInfo info(file);
    imgcbbFileType->setCurrentIndex(FileTypeOfExtension(info.suffix()));
    // A name already typed is kept; the new one keeps its extension, e.g. "a.doc".
    if (lbledtName->text().isEmpty())
        lbledtName->setText(info.fileName());
}

void TformLinkDoc::OKBtnClick() {
    // Trimming refuses a name made only of spaces.
    if (lbledtName->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("工作表档名称不能为空。"), mkError, mbOK);
        // The result is reset while the dialog stays open, so a caller reading it sees no success.
        setResult(0);
        lbledtName->setFocus();
        return;
    }
    const QString file = lbledtDocFile->text();
    // isFile is false for a folder, a missing path and an empty field.
    if (QFileInfo(file).isFile()) {
        done(1);
        return;
    }
    ShowMessageBox(QStringLiteral("文件不存在"), u'"' + file + QStringLiteral("\"文件不存在！"), mkError, mbOK);
    setResult(0);
}
