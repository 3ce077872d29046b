#pragma once
// "默认工程路径": the default project folder and whether the open dialog
// starts in the folder of the last opened project.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TformOption : public QDialog {
    Q_OBJECT
public:
    // Reads "DefaultProjectPath" (default: the "projects" folder in the
    // application folder) and "RememberLastPath" (default on) of section
    // "SysProperty".
    explicit TformOption(QWidget *owner = nullptr);

    // Writes the edit's text as it stands and the box to "SysProperty".
    void SaveOptions();

    QLabel *lbl1 = nullptr;
    QToolButton *btnBrowser = nullptr;
    QLineEdit *edtDefaultProjectPath = nullptr;
    QCheckBox *chkRememberLastPath = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    // Picks a folder; a chosen folder's full path goes into the edit.
    void btnBrowserClick();
};
