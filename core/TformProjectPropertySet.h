#pragma once
// "工程属性": the main window's dialog that edits the active project's
// property list in a TframeProjProp. "确定(O)" closes with 1, "取消(&C)" and
// Escape with 2; the caller then saves through the frame (Execute does the
// whole command).

#include <QDialog>

class ProjectFile;
class QPushButton;
class TframeProjProp;

class TformProjectPropertySet : public QDialog {
    Q_OBJECT
public:
    explicit TformProjectPropertySet(QWidget *owner = nullptr);

    // Fills the frame from the project's property list.
    void LoadFromProject(ProjectFile *project);

    // The main window's command "工程属性" for project: the dialog, on OK
    // the list stored into the project's archive and working copy, then the
    // bound cells of every open editing worksheet window rewritten. True
    // when the properties were stored.
    static bool Execute(ProjectFile *project, QWidget *owner);

    TframeProjProp *frmProjProp = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void reject() override;
};
