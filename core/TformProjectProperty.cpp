#include "TformProjectProperty.h"

#include "DialogPlacement.h"
#include "TValueListEditor.h"
#include "TframeProjProp.h"

#include <QPushButton>
#include <QToolButton>

TformProjectProperty::TformProjectProperty(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formProjectProperty"));
    setWindowTitle(QStringLiteral("工程属性"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(408, 305);

    frmProjProp = new TframeProjProp(this);
    frmProjProp->setGeometry(0, 0, 408, 265);
    disconnect(frmProjProp->toolbtnExport, nullptr, frmProjProp, nullptr);
    connect(frmProjProp->toolbtnExport, &QToolButton::clicked, this,
            &TformProjectProperty::frmProjProptoolbtnExportClick);

    btnPreviewSetup = new QPushButton(QStringLiteral("上一步(&P)"), this);
    btnPreviewSetup->setObjectName(QStringLiteral("btnPreviewSetup"));
    btnPreviewSetup->setGeometry(149, 273, 75, 25);
    btnPreviewSetup->setAutoDefault(false);
    connect(btnPreviewSetup, &QPushButton::clicked, this, [this] { done(3); });

    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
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
    connect(btnCancel, &QPushButton::clicked, this, &TformProjectProperty::reject);
}

void TformProjectProperty::LoadPropertyDefinitions() { frmProjProp->LoadPropertyDefinitions(); }

QStringList TformProjectProperty::PropertyLines() const { return frmProjProp->Strings(); }

void TformProjectProperty::frmProjProptoolbtnExportClick() { frmProjProp->ExportPropertyFile(); }

void TformProjectProperty::reject() { done(2); }

void TformProjectProperty::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!parentWidget())
        CenterOnMainWindow(this);
}
