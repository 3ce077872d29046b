#pragma once
// "在线更新设置": whether the program checks for updates at start and the
// proxy the update client uses. The program stores and shows these values;
// the update client acts on them. The proxy password is shown masked and
// kept in the user's secret file (ProxySecret), not in the settings file.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TformLiveUpdateSetup : public QDialog {
    Q_OBJECT
public:
    // Reads "AutoCheckUpdate" ("SysProperty", default on) and "Enable",
    // "Host", "Port", "User" ("Proxy") and the stored password.
    explicit TformLiveUpdateSetup(QWidget *owner = nullptr);

    // What the menu command stores on OK: the six values, the password into
    // the secret file.
    void SaveSettings();

    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QCheckBox *chkAutoCheckUpdate = nullptr;
    QGroupBox *grpProxy = nullptr;
    QCheckBox *chkUseProxy = nullptr;
    QLineEdit *lbledtProxyHost = nullptr;
    QLineEdit *lbledtPort = nullptr;
    QLineEdit *lbledtUserName = nullptr;
    QLineEdit *lbledtPwd = nullptr;

public slots:
    // The four proxy edits are enabled exactly with the box.
    void chkUseProxyClick();
    // With the proxy on, the port must be a whole number above 0.
    void OKBtnClick();
};
