#pragma once
// "引入文档": the outside file a project node links or embeds, its kind
// (0 Word, 1 Excel, 2 text, 3 other), link or embed, and the node's name.
// The caller fills the fields, shows the dialog modally and, after a result
// of 1, reads them back. OK closes it only with a name and an existing file.

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TformLinkDoc : public QDialog {
    Q_OBJECT
public:
    // Fills the kind list; "链接" is chosen.
    explicit TformLinkDoc(QWidget *owner = nullptr);

    // The file kind of an extension ("doc" or ".DOC"): compared in lower
    // case, .doc 0, .xls 1, .txt 2, anything else 3.
    static int FileTypeOfExtension(const QString &suffix);

    // rgLinkType's item index: 0 "链接", 1 "嵌入".
    int LinkType() const;
    void SetLinkType(int index);

    // "浏览": picks the file; its extension chooses the kind, and an empty
    // name becomes the file's name.
    void btnBrowseClick();
    // Closes with 1 when the name is not empty and the file exists; else
    // says why and stays open.
    void OKBtnClick();

    QLabel *lbl1 = nullptr;
    QComboBox *imgcbbFileType = nullptr;
    QLineEdit *lbledtDocFile = nullptr;
    QPushButton *btnBrowse = nullptr;
    QGroupBox *rgLinkType = nullptr;
    QLineEdit *lbledtName = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    QButtonGroup *linkTypes_ = nullptr;
};
