#pragma once
// "导出为Excel": asks for the file an Excel copy of a worksheet is written
// to. The caller proposes a name (SetTargetFileName) and, after the result
// 1, reads the target from lbledtTargetFile, which OK has completed to the
// name of the file that will be written: ".xlsx" added to a name without
// extension, ".xls" turned into ".xlsx", and a name without folder placed in
// the proposed folder.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TformExportExcel : public QDialog {
    Q_OBJECT
public:
    explicit TformExportExcel(QWidget *owner = nullptr);

    // The name proposed (without extension, a worksheet's title): the
    // target starts as its full path with ".xlsx" in a folder the clerk
    // knows: the one last exported to ("LastExcelDir"), else folder (the
    // project's), else the export folder ("SysProperty" / "默认Excel路径",
    // default the program folder's "excel"; a relative setting lies below
    // the program folder). The browse dialog proposes it. A folder
    // separator in the name becomes "_", so the name never points into
    // another folder.
    void SetTargetFileName(const QString &name, const QString &folder = QString());
    // Remembers the folder of a file written as the last one exported to.
    static void RememberFolder(const QString &file);

    // The save dialog: starts in "LastExcelDir" (default the export folder),
    // proposes proposedName + ".xlsx"; the chosen file's folder becomes
    // "LastExcelDir" at once and the file the target.
    void btnBrowseClick();
    // An empty target is refused ("Excel目标文件名不能为空！"), and so is one
    // marked read-only; otherwise the target is completed and the dialog
    // closes with 1.
    void btnOKClick();

    QLineEdit *lbledtTargetFile = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QString proposedName;
    QString proposedFolder;
};
