/*
 * Lays out the wizard's property page around a TframeProjProp and turns its buttons into result
 * codes. The frame itself does the loading, editing and exporting.
 */
#include "TformProjectProperty.h"

#include "DialogButtons.h"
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
    // Drops every connection from the frame's export button to the frame before connecting the
    // page's slot, so one click exports once, through the page.
    disconnect(frmProjProp->toolbtnExport, nullptr, frmProjProp, nullptr);
    connect(frmProjProp->toolbtnExport, &QToolButton::clicked, this,
            &TformProjectProperty::frmProjProptoolbtnExportClick);

    btnPreviewSetup = DialogButton(this, "btnPreviewSetup", QStringLiteral("上一步(&P)"), [this] { done(3); },
                                   EnterKey::Never);
    btnPreviewSetup->setGeometry(149, 273, 75, 25);

    btnOK = DialogButton(this, "btnOK", OkCaption, [this] {
        // Committing first brings a value still being edited into the rows that PropertyLines
        // reads afterwards.
        frmProjProp->CommitEdits();
        done(1);
    }, EnterKey::Default);
    btnOK->setGeometry(236, 273, 75, 25);

    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformProjectProperty::reject, EnterKey::Never);
    btnCancel->setGeometry(323, 273, 75, 25);
}

void TformProjectProperty::LoadPropertyDefinitions() { frmProjProp->LoadPropertyDefinitions(); }

QStringList TformProjectProperty::PropertyLines() const { return frmProjProp->Strings(); }

void TformProjectProperty::frmProjProptoolbtnExportClick() { frmProjProp->ExportPropertyFile(); }

void TformProjectProperty::reject() { done(2); }

void TformProjectProperty::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a parentless page is centered on the main window; an owned one keeps Qt's placement.
    if (!parentWidget())
        CenterOnMainWindow(this);
}
