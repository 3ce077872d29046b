#include "WorksheetFactory.h"

#include "ProgramGlobals.h"
#include "Modal.h"
#include "TformAutoFillNumSetup.h"
#include "TformDocument.h"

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

int WorksheetFactory::ExecPrintSelect(TTable *, double, bool, PrintSelection &) { return Cancelled; }

int WorksheetFactory::ExecFrequentWordsSetup(QWidget *, QStringList &) { return Cancelled; }

int WorksheetFactory::ExecCellRefFields(QWidget *, QStringList &, bool &) { return Cancelled; }

int WorksheetFactory::ExecAutoFillNumSetup(QWidget *owner, bool &addSign, bool &numNewLine) {
    TformAutoFillNumSetup form(owner);
    form.chkAddSign->setChecked(addSign);
    form.chkNumNewLine->setChecked(numNewLine);
    const int result = Modal::exec(&form);
    if (result == 1) {
        addSign = form.chkAddSign->isChecked();
        numNewLine = form.chkNumNewLine->isChecked();
    }
    return result;
}

int WorksheetFactory::ExecGlobalPrintSetup(QWidget *) { return Cancelled; }
