/*
 * Shows a project's properties in a TframeProjProp. In Execute, a confirmed edit is carried back
 * into the project and out to every open worksheet of document kind 1. The project name is read
 * before saving, so a renamed project can recaption its page.
 */
#include "TformProjectPropertySet.h"

#include "CenterController.h"
#include "DialogButtons.h"
#include "IDocumentWindow.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "TValueListEditor.h"
#include "TframeProjProp.h"

#include <QPushButton>

TformProjectPropertySet::TformProjectPropertySet(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formProjectPropertySet"));
    setWindowTitle(QStringLiteral("工程属性"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(408, 305);

    frmProjProp = new TframeProjProp(this);
    frmProjProp->setGeometry(0, 0, 408, 265);

    btnOK = DialogButton(this, "btnOK", QStringLiteral("确定(O)"), [this] {
        frmProjProp->CommitEdits();
        done(1);
    }, EnterKey::Default);
    btnOK->setGeometry(236, 273, 75, 25);

    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformProjectPropertySet::reject, EnterKey::Never);
    btnCancel->setGeometry(323, 273, 75, 25);
}

void TformProjectPropertySet::LoadFromProject(ProjectFile *project) { frmProjProp->LoadFromProject(project); }

void TformProjectPropertySet::reject() { done(2); }

bool TformProjectPropertySet::Execute(ProjectFile *project, QWidget *owner) {
    // A null project gives false without showing the dialog.
    if (!project)
        return false;
    TformProjectPropertySet form(owner);
    form.LoadFromProject(project);
    // Any result but 1 (Cancel, Escape and closing give 2) returns false with the project
    // untouched.
    if (Modal::exec(&form) != 1)
        return false;
    const QString name = project->GetProperty(QStringLiteral("工程名称"));
    // A failed save stops here, before the caption or any worksheet is touched.
    if (!form.frmProjProp->SaveToProject(project))
        return false;
    // The page is called by the project's name: a new name is counted among
    // its namesakes afresh.
    if (project->GetProperty(QStringLiteral("工程名称")) != name) {
        project->namesake = 0;
        project->ApplyPageCaption();
    }
    if (CenterController *controller = ProgramGlobals::centerController()) {
        // Walks every open project, not only the edited one, passing over null entries and windows
        // that are not documents.
        for (ProjectFile *open : controller->Projects())
            for (IEditWindow *window : open->documents)
                if (IDocumentWindow *document = window ? window->AsDocument() : nullptr;
                    document && document->GetDocKind() == 1)
                    document->RefreshPropertyCells();
    }
    return true;
}
