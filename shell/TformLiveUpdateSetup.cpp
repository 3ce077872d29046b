/*
 * Edits the update-check and proxy settings. The constructor builds the form, calls
 * ProxySecret::MoveFromSettings, loads the values and then syncs the proxy edits' enabled state.
 * OKBtnClick validates the port before accepting. Saving is a separate SaveSettings call made
 * after OK: it writes the ini values and the password on separate paths, so each failure is
 * reported on its own.
 */
#include "TformLiveUpdateSetup.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "MainSettings.h"
#include "ProxySecret.h"
#include "TIniFile.h"
#include "Utility.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Section name shared by all the proxy keys in the settings file.
const QString Proxy = QStringLiteral("Proxy");
using MainSettings::SysProperty;
} // namespace

TformLiveUpdateSetup::TformLiveUpdateSetup(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formLiveUpdateSetup"));
    setWindowTitle(QStringLiteral("在线更新设置"));
    chkAutoCheckUpdate = new QCheckBox(QStringLiteral("启动软件时自动检查有没有更新程序"), this);
    chkAutoCheckUpdate->setObjectName(QStringLiteral("chkAutoCheckUpdate"));
    grpProxy = new QGroupBox(QStringLiteral("代理服务器"), this);
    grpProxy->setObjectName(QStringLiteral("grpProxy"));
    chkUseProxy = new QCheckBox(QStringLiteral("使用代理服务器"), grpProxy);
    chkUseProxy->setObjectName(QStringLiteral("chkUseProxy"));
    // The edits are parented to the group box so that they sit inside it.
    const auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(grpProxy);
        e->setObjectName(name);
        return e;
    };
    lbledtProxyHost = edit(QStringLiteral("lbledtProxyHost"));
    lbledtPort = edit(QStringLiteral("lbledtPort"));
    lbledtUserName = edit(QStringLiteral("lbledtUserName"));
    lbledtPwd = edit(QStringLiteral("lbledtPwd"));
    lbledtPwd->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(grpProxy);
    form->addRow(chkUseProxy);
    form->addRow(QStringLiteral("代理服务器："), lbledtProxyHost);
    form->addRow(QStringLiteral("端口："), lbledtPort);
    form->addRow(QStringLiteral("用户名："), lbledtUserName);
    form->addRow(QStringLiteral("密码："), lbledtPwd);

    // OK goes through port validation, while Cancel rejects directly.
    OKBtn = DialogButton(this, "OKBtn", OkCaption, &TformLiveUpdateSetup::OKBtnClick, EnterKey::Default);
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chkAutoCheckUpdate);
    layout->addWidget(grpProxy);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}));

    // clicked fires only on user clicks, not on setChecked, so the constructor applies the state
    // itself below.
    connect(chkUseProxy, &QCheckBox::clicked, this, &TformLiveUpdateSetup::chkUseProxyClick);

    ProxySecret::MoveFromSettings();
    const TIniFile ini(AppFolder::settingsFile());
    // Missing keys give auto-check on, proxy off and empty texts.
    chkAutoCheckUpdate->setChecked(ini.ReadBool(SysProperty, QStringLiteral("AutoCheckUpdate"), true));
    chkUseProxy->setChecked(ini.ReadBool(Proxy, QStringLiteral("Enable"), false));
    lbledtProxyHost->setText(ini.ReadString(Proxy, QStringLiteral("Host"), QString()));
    lbledtPort->setText(ini.ReadString(Proxy, QStringLiteral("Port"), QString()));
    lbledtUserName->setText(ini.ReadString(Proxy, QStringLiteral("User"), QString()));
    lbledtPwd->setText(ProxySecret::Read());
    // Applies the loaded check state to the edits.
    chkUseProxyClick();
}

void TformLiveUpdateSetup::chkUseProxyClick() {
    for (QLineEdit *e : {lbledtProxyHost, lbledtPort, lbledtUserName, lbledtPwd})
        e->setEnabled(chkUseProxy->isChecked());
}

void TformLiveUpdateSetup::OKBtnClick() {
    // With the proxy off, the port text is not checked at all.
    if (chkUseProxy->isChecked()) {
        bool ok = false;
        // Surrounding spaces are allowed, so " 8080 " gives 8080; "80a" fails toInt, and "0" or
        // "-1" fails the range test.
        const int port = lbledtPort->text().trimmed().toInt(&ok);
        if (!ok || port <= 0) {
            // The detail names which test failed and quotes the text as typed.
            const QString detail = !ok ? QStringLiteral("“%1”不是有效的整数。").arg(lbledtPort->text())
                                       : QStringLiteral("端口号不大于0");
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("错误的端口号，端口号应当是一个大于0的数字！"), mkError,
                           mbOK, detail);
            // The dialog stays open with the focus on the port.
            lbledtPort->setFocus();
            return;
        }
    }
    accept();
}

void TformLiveUpdateSetup::SaveSettings() {
    // All five ini writes share one handler; a failure skips the rest of them but not the password
    // write below.
    try {
        TIniFile ini(AppFolder::settingsFile());
        ini.WriteBool(SysProperty, QStringLiteral("AutoCheckUpdate"), chkAutoCheckUpdate->isChecked());
        ini.WriteBool(Proxy, QStringLiteral("Enable"), chkUseProxy->isChecked());
        ini.WriteString(Proxy, QStringLiteral("Host"), lbledtProxyHost->text());
        // The port is stored as typed, and it was not validated if the proxy is off.
        ini.WriteString(Proxy, QStringLiteral("Port"), lbledtPort->text());
        ini.WriteString(Proxy, QStringLiteral("User"), lbledtUserName->text());
    } catch (const EIniFileException &e) {
        ShowMessageBox(QString(), QStringLiteral("设置没有保存。\n") + e.message(), mkError, mbOK);
    }
    // Attempted even after an ini failure; why receives the reason when Write returns false.
    if (QString why; !ProxySecret::Write(lbledtPwd->text(), &why))
        ShowMessageBox(QString(), QStringLiteral("代理服务器密码没有保存。\n") + why, mkError, mbOK);
}
