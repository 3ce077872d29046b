#pragma once
// "关于岚衡施工资料管理": the program's picture, name, version and the maker's
// web site and e-mail address (both open in the desktop's programs).

#include <QDialog>

class QLabel;
class QPushButton;

class TformAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TformAboutBox(QWidget *owner = nullptr);

    // The program's version as the build records it.
    static QString FileVersion();

    QWidget *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblWebsite = nullptr;
    QLabel *lblURL = nullptr;
    QLabel *lblEMail = nullptr;
    QLabel *lblWriteEmail = nullptr;
    QPushButton *OKButton = nullptr;

public slots:
    void lblURLClick();
    void lblWriteEmailClick();
};
