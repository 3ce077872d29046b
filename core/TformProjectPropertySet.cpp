#include "TformProjectPropertySet.h"

#include "CenterController.h"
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

    btnOK = new QPushButton(QStringLiteral("确定(O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(236, 273, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        frmProjProp->CommitEdits();
        done(1);
    });

    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(323, 273, 75, 25);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TformProjectPropertySet::reject);
}

void TformProjectPropertySet::LoadFromProject(ProjectFile *project) { frmProjProp->LoadFromProject(project); }

void TformProjectPropertySet::reject() { done(2); }

bool TformProjectPropertySet::Execute(ProjectFile *project, QWidget *owner) {
    if (!project)
        return false;
    TformProjectPropertySet form(owner);
    form.LoadFromProject(project);
    if (Modal::exec(&form) != 1)
        return false;
    if (!form.frmProjProp->SaveToProject(project))
        return false;
    if (CenterController *controller = ProgramGlobals::centerController()) {
        for (ProjectFile *open : controller->projects)
            for (IEditWindow *window : open->documents)
                if (IDocumentWindow *document = window ? window->AsDocument() : nullptr;
                    document && document->GetDocKind() == 1)
                    document->RefreshPropertyCells();
    }
    return true;
}
