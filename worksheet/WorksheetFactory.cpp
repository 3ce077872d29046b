#include "WorksheetFactory.h"

#include "ProgramGlobals.h"
#include "TformDocument.h"
#include "TformPrintSelect.h"

#include "Modal.h"

#include <QCheckBox>

namespace {

constexpr int Cancelled = 2;

} // namespace

WorksheetFactory::WorksheetFactory() { ProgramGlobals::setWorksheets(this); }

WorksheetFactory::~WorksheetFactory() {
    if (ProgramGlobals::worksheets() == this)
        ProgramGlobals::setWorksheets(nullptr);
}

IDocumentWindow *WorksheetFactory::CreateDocument(QWidget *owner, quint8 kind, double pt, ProjectFile *project) {
    return new TformDocument(owner, kind, pt, project);
}

IOLEDocWindow *WorksheetFactory::CreateOLEDoc(QObject *) { return nullptr; }

int WorksheetFactory::ExecLinkDoc(LinkDocChoice &) { return Cancelled; }

int WorksheetFactory::ExecContentList(bool) { return Cancelled; }

int WorksheetFactory::ExecPrintSelect(TTable *table, double pt, bool includeAllTypes, PrintSelection &selection) {
    TformPrintSelect dialog;
    dialog.LoadPrintTree(table, pt);
    const int result = Modal::exec(&dialog);
    if (result != 1)
        return result;
    selection.checked.clear();
    for (const NodeRec *rec : dialog.GetCheckedDocuments(includeAllTypes))
        selection.checked.append(*rec);
    selection.exceptTemplate = dialog.chkExceptTemplate->isChecked();
    selection.copies = dialog.Copies();
    return result;
}

int WorksheetFactory::ExecFrequentWordsSetup(QWidget *, QStringList &) { return Cancelled; }

int WorksheetFactory::ExecCellRefFields(QWidget *, QStringList &, bool &) { return Cancelled; }

int WorksheetFactory::ExecAutoFillNumSetup(QWidget *, bool &, bool &) { return Cancelled; }

int WorksheetFactory::ExecGlobalPrintSetup(QWidget *) { return Cancelled; }
