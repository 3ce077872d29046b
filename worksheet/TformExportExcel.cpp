/*
 * A dialog that asks for the file an Excel copy is written to and completes the name typed in its
 * field. SetTargetFileName fills the field with a proposed path. The browse button replaces it
 * with a file chosen in a save dialog and records that file's folder under "LastExcelDir" in the
 * settings. OK refuses an empty or read-only target, completes the name in the field and closes
 * with 1; Cancel closes with 2. The caller then reads the finished path from lbledtTargetFile.
 */
#include "TformExportExcel.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "EIniFileException.h"
#include "FileServices.h"
#include "Modal.h"
#include "TIniFile.h"
#include "Utility.h"
#include "XlsxExport.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString SysProperty = QStringLiteral("SysProperty");

} // namespace

// The grid has three rows: the caption spans both columns of row 0, the field and the narrow
// browse button share row 1, and the button row spans row 2.
TformExportExcel::TformExportExcel(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformExportExcel"));
    setWindowTitle(QStringLiteral("导出为Excel"));
    auto *layout = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("目标文件名："), this);
    lbledtTargetFile = new QLineEdit(this);
    lbledtTargetFile->setObjectName(QStringLiteral("lbledtTargetFile"));
    lbledtTargetFile->setMinimumWidth(320);
    label->setBuddy(lbledtTargetFile);
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setFixedWidth(28);
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(lbledtTargetFile, 1, 0);
    layout->addWidget(btnBrowse, 1, 1);
    btnOK = DialogButton(this, "btnOK", OkCaption, &TformExportExcel::btnOKClick, EnterKey::Default);
    // Cancel ends with 2, the same result reject() gives in the other dialogs here, so callers
    // only test for 1.
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, [this] { done(2); });
    layout->addLayout(ButtonRow({btnOK, btnCancel}), 2, 0, 1, 2);
    connect(btnBrowse, &QPushButton::clicked, this, &TformExportExcel::btnBrowseClick);
}

namespace {

// The folder last exported to, else the given one, else the export folder.
QString FolderToPropose(const QString &folder) {
    const TIniFile ini(AppFolder::settingsFile());
    const QString last = ini.ReadString(SysProperty, QStringLiteral("LastExcelDir"), QString());
    // A remembered folder that no longer exists as a directory is passed over, and the given
    // folder is tried next.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QDir::cleanPath(last);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir::cleanPath(folder);
    // QDir::filePath returns an absolute setting as it stands and joins a relative one to the
    // program folder, so the default "excel" gives that folder's "excel" subfolder.
    return QDir::cleanPath(
        QDir(AppFolder()).filePath(ini.ReadString(SysProperty, QStringLiteral("默认Excel路径"), QStringLiteral("excel"))));
}

} // namespace

void TformExportExcel::SetTargetFileName(const QString &name, const QString &folder) {
    proposedName = name;
    // For example "2023/04 report" becomes "2023_04 report", so the name stays a single file name
    // inside the proposed folder.
    proposedName.replace(u'/', u'_').replace(u'\\', u'_');
    proposedFolder = FolderToPropose(folder);
    // A blank name leaves the field as it was, but the folder is still kept for the browse dialog
    // and for OK.
    if (!proposedName.trimmed().isEmpty())
        lbledtTargetFile->setText(
            QDir::toNativeSeparators(QDir(proposedFolder).filePath(proposedName + QStringLiteral(".xlsx"))));
}

void TformExportExcel::RememberFolder(const QString &file) {
    try {
        TIniFile(AppFolder::settingsFile())
            .WriteString(SysProperty, QStringLiteral("LastExcelDir"), QFileInfo(file).absolutePath());
    } catch (const EIniFileException &) {
        // the file is written; only its folder is not proposed next time
    }
}

void TformExportExcel::btnBrowseClick() {
    // proposedFolder stays empty until SetTargetFileName has run, so the folder is worked out here
    // instead.
    const QString file = Modal::getSaveFileName(this, QStringLiteral("导出为Excel"),
                                                QDir(proposedFolder.isEmpty() ? FolderToPropose(QString())
                                                                              : proposedFolder)
                                                    .filePath(proposedName + QStringLiteral(".xlsx")),
                                                QStringLiteral("Excel文件(*.xlsx)|*.xlsx|所有文件(*.*)|*.*"),
                                                QStringLiteral("xlsx"), true);
    if (file.isEmpty())
        return;
    lbledtTargetFile->setText(XlsxExport::targetPath(file));
    try {
        TIniFile(AppFolder::settingsFile())
            .WriteString(SysProperty, QStringLiteral("LastExcelDir"), QFileInfo(file).absolutePath());
    } catch (const EIniFileException &e) {
        // The chosen file stands; only the folder is not remembered.
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("导出文件夹没有记入设置。"), mkError, mbOK, e.message());
    }
}

void TformExportExcel::btnOKClick() {
    QString target = lbledtTargetFile->text().trimmed();
    if (target.isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("Excel目标文件名不能为空！"), mkError, mbOK);
        lbledtTargetFile->setFocus();
        return;
    }
    // Only a name with no suffix at all gets ".xlsx": "report" becomes "report.xlsx", while
    // "report.v2" keeps its suffix.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".xlsx");
    target = XlsxExport::targetPath(target); // the name of the file that will be written
    // A bare name such as "report.xlsx" gets the proposed folder in front of it. A name that has
    // any separator is kept as typed, relative or not.
    if (!target.contains(u'/') && !target.contains(u'\\')) {
        target = QDir(proposedFolder.isEmpty() ? FolderToPropose(QString()) : proposedFolder).filePath(target);
    }
    lbledtTargetFile->setText(target);
    // A file marked read-only is not replaced: the clerk names another.
    if (FileServices::IsReadOnlyFile(target)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("文件“%1”是只读文件，请指定其他文件名。").arg(target), mkError,
                       mbOK);
        lbledtTargetFile->setFocus();
        return;
    }
    done(1);
}
