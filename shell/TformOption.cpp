/*
 * Builds the default-project-path dialog: a path edit with a browse button, a remember-last-path
 * box and OK/Cancel, and fills them from the settings file's "SysProperty" section. The browse
 * button changes the edit only when a folder is picked. OK and Cancel only close the dialog, so
 * the caller must call SaveOptions itself to write both values back. A failed write is reported in
 * a message box and does not propagate.
 */
#include "TformOption.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "MainSettings.h"
#include "Modal.h"
#include "TIniFile.h"
#include "Utility.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using MainSettings::SysProperty;
}

TformOption::TformOption(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formOption"));
    setWindowTitle(QStringLiteral("默认工程路径"));
    lbl1 = new QLabel(QStringLiteral("默认工程存放路径："), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    edtDefaultProjectPath = new QLineEdit(this);
    edtDefaultProjectPath->setObjectName(QStringLiteral("edtDefaultProjectPath"));
    edtDefaultProjectPath->setMinimumWidth(320);
    btnBrowser = new QToolButton(this);
    btnBrowser->setObjectName(QStringLiteral("btnBrowser"));
    btnBrowser->setText(QStringLiteral("..."));
    chkRememberLastPath = new QCheckBox(QStringLiteral("记住上次打开工程的位置(&R)"), this);
    chkRememberLastPath->setObjectName(QStringLiteral("chkRememberLastPath"));
    btnOK = DialogButton(this, "btnOK", OkCaption, &QDialog::accept, EnterKey::Default);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject);

    auto *path = new QHBoxLayout;
    // Stretch factor 1 gives the spare width to the edit, while the browse button keeps its own
    // size.
    path->addWidget(edtDefaultProjectPath, 1);
    path->addWidget(btnBrowser);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl1);
    layout->addLayout(path);
    layout->addWidget(chkRememberLastPath);
    layout->addLayout(ButtonRow({btnOK, btnCancel}));

    connect(btnBrowser, &QToolButton::clicked, this, &TformOption::btnBrowserClick);

    // The file is only read here. A missing key falls back to the "projects" folder under
    // AppFolder::path(), or to a ticked box.
    const TIniFile ini(AppFolder::settingsFile());
    edtDefaultProjectPath->setText(
        ini.ReadString(SysProperty, QStringLiteral("DefaultProjectPath"), AppFolder::path() + QStringLiteral("projects")));
    chkRememberLastPath->setChecked(ini.ReadBool(SysProperty, QStringLiteral("RememberLastPath"), true));
}

void TformOption::btnBrowserClick() {
    // The picker opens at the edit's current text. A cancelled pick returns an empty string, which
    // leaves the edit unchanged.
    const QString folder =
        Modal::getExistingDirectory(this, QStringLiteral("默认工程存放路径"), edtDefaultProjectPath->text());
    if (!folder.isEmpty())
        edtDefaultProjectPath->setText(QDir::toNativeSeparators(QDir(folder).absolutePath()));
}

void TformOption::SaveOptions() {
    try {
        TIniFile ini(AppFolder::settingsFile());
        // The text is stored exactly as typed, without checking that the folder exists.
        ini.WriteString(SysProperty, QStringLiteral("DefaultProjectPath"), edtDefaultProjectPath->text());
        ini.WriteBool(SysProperty, QStringLiteral("RememberLastPath"), chkRememberLastPath->isChecked());
    } catch (const EIniFileException &e) {
        ShowMessageBox(QString(), QStringLiteral("设置没有保存。\n") + e.message(), mkError, mbOK);
    }
}
