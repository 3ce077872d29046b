/*
 * Shows one template from the template library read-only in a spreadsheet control, with print,
 * preview and close buttons below it. LoadTemplate looks the template up by Pt in the library
 * table, takes its title as the caption and loads its workbook into docCell, recording success in
 * loaded_. The print and preview slots do nothing until that flag is set. Read-only cells use a
 * screen colour, switched to a print colour only for the length of each print or preview.
 */
#include "TformViewResource.h"

#include "DialogPlacement.h"
#include "EDatabaseError.h"
#include "LibraryTemplateFile.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ScreenReadOnlyColor = 0xEEEEEE;
constexpr int PrintReadOnlyColor = 0xFFFFFF;

} // namespace

TformViewResource::TformViewResource(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formViewResource"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    resize(695, 536);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    docCell = new TCell(this);
    docCell->setObjectName(QStringLiteral("docCell"));
    layout->addWidget(docCell, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->addStretch(1);
    const auto button = [this, buttons](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, Panel1);
        b->setObjectName(name);
        // Without autoDefault, Enter does not press whichever button has focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("打印(&P)"));
    BitBtn3 = button(QStringLiteral("BitBtn3"), QStringLiteral("预览(&R)"));
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("关闭(&C)"));
    layout->addWidget(Panel1);

    connect(BitBtn2, &QPushButton::clicked, this, &TformViewResource::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TformViewResource::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TformViewResource::reject);
    CenterOnScreen(this);
}

void TformViewResource::LoadTemplate() {
    // Caption and flag are reset first, so a failed lookup leaves an untitled view that print and
    // preview ignore, instead of the state of an earlier load.
    setWindowTitle(QString());
    loaded_ = false;
    try {
        TTable library;
        library.SetDatabaseName(AppFolder() + LibFolderName);
        library.SetTableName(SysTemplateTable);
        library.SetIndexFieldNames(QStringLiteral("Pt"));
        library.SetReadOnly(true);
        library.Open();
        // A key with no record returns here and skips the display setup below.
        if (!library.FindKey({Pt}))
            return;
        if (TField *title = library.FindField(QStringLiteral("Title")))
            setWindowTitle(title->AsString());
        // loaded_ becomes true only when OpenLibraryTemplate reports a positive count. A database
        // error skips the setup below, just as a missing record does.
        loaded_ = OpenLibraryTemplate(library, *docCell) > 0;
    } catch (const EDatabaseError &) {
        // no library table: nothing to show
        return;
    }
    docCell->closefile();
    docCell->SetPrintTitle(windowTitle());

    docCell->SetWorkbookReadonly(1);
    // Screen scale follows the window width against a base of 800 pixels: at the initial width of
    // 695 the scale is 695/800, about 0.87.
    docCell->SetScreenScale(0, width() / 800.0);
    docCell->PrintSetScale(0.85);
    docCell->SetRdonlyCellColor(ScreenReadOnlyColor);
    docCell->SetBorder(1);
    // Sheet tabs and the top and side headings are switched off on every sheet, not only the
    // first.
    for (int s = 0; s < docCell->GetTotalSheets(); ++s) {
        docCell->ShowSheetLabel(0, s);
        docCell->ShowTopLabel(0, s);
        docCell->ShowSideLabel(0, s);
    }
    docCell->ShowPageBreak(0);
}

void TformViewResource::BitBtn2Click() {
    if (!loaded_)
        return;
    docCell->SetRdonlyCellColor(PrintReadOnlyColor);
    docCell->PrintSheet(0, 0);
    docCell->SetRdonlyCellColor(ScreenReadOnlyColor);
}

void TformViewResource::BitBtn3Click() {
    if (!loaded_)
        return;
    docCell->SetRdonlyCellColor(PrintReadOnlyColor);
    docCell->PrintPreview(1, 0);
    docCell->SetRdonlyCellColor(ScreenReadOnlyColor);
}

void TformViewResource::reject() { done(2); }
