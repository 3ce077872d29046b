// TformDocument: the sample sheets of the window's template.

#include "TformDocument.h"

#include "DbTreeView.h"
#include "INavigator.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "TField.h"
#include "TFormSheetSample.h"
#include "TTable.h"
#include "Utility.h"

void TformDocument::btnViewSampleClick() {
    if (!projectFile || !LocateRecord())
        return;
    // The template's library key is the record's OriginPt for every kind; a
    // preview of a template shows the template node itself.
    TTable *table = projectFile->table.get();
    const double libraryKey = table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    const double templatePt = kind == 2 ? pt : table->FieldByName(QStringLiteral("Fpt"))->AsFloat();

    QString sampleFile;
    {
        TFormSheetSample dialog;
        dialog.LoadSheetSamples(libraryKey);
        if (Modal::exec(&dialog) != 1)
            return;
        sampleFile = dialog.GetSelectedSampleFile();
    }
    INavigator *navigator = ProgramGlobals::formContent();
    QTreeWidgetItem *templateNode = FindNodeByKey(projectFile->treeView, templatePt);
    if (!navigator || !templateNode) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("没有定位到节点。"), mkError, mbOK);
        return;
    }
    navigator->AddDocFromTemplateFile(projectFile->table.get(), projectFile->treeView, templateNode, libraryKey, 0, 0,
                                      sampleFile);
}
