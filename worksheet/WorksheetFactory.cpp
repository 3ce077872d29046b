/*
 * Provides the worksheet factory: it creates document windows and shows the worksheet dialogs on
 * request. While an object lives it is registered in ProgramGlobals, and an evaluation hook calls
 * AutoEvaluate on whichever project it is given. The hook that was installed before is kept and
 * put back when the object is destroyed. Each Exec function presets a dialog from its arguments,
 * runs it modally and copies the results back only when it answers 1. The content list and the
 * global print setup can also answer Cancelled on their own.
 */
#include "WorksheetFactory.h"

#include "EIniFileException.h"
#include "EvaluationHook.h"
#include "ProgramGlobals.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "TformAutoFillNumSetup.h"
#include "TformCellRefFields.h"
#include "TformContentList.h"
#include "TformDocument.h"
#include "TformFrequentWordsSetup.h"
#include "TformGlobalPrintSetup.h"
#include "TformLinkDoc.h"
#include "TformOLEDoc.h"
#include "TformPrintSelect.h"
#include "Utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Returned when the content list cannot be built or the print settings fail to save.
constexpr int Cancelled = 2;

} // namespace

WorksheetFactory::WorksheetFactory() {
    ProgramGlobals::setWorksheets(this);
    // Set returns the hook it replaces, which is kept so the destructor can reinstall it.
    previousEvaluation_ = EvaluationHook::Set([](ProjectFile *project) { project->AutoEvaluate(); });
}

WorksheetFactory::~WorksheetFactory() {
    // A factory registered later is left in place. The evaluation hook is restored in either case.
    if (ProgramGlobals::worksheets() == this)
        ProgramGlobals::setWorksheets(nullptr);
    EvaluationHook::Set(std::move(previousEvaluation_));
}

IDocumentWindow *WorksheetFactory::CreateDocument(QWidget *owner, quint8 kind, double pt, ProjectFile *project) {
    return new TformDocument(owner, kind, pt, project);
}

IOLEDocWindow *WorksheetFactory::CreateOLEDoc(QObject *owner) { return new TformOLEDoc(owner); }

int WorksheetFactory::ExecLinkDoc(LinkDocChoice &choice) {
    TformLinkDoc dialog;
    dialog.lbledtName->setText(choice.name);
    dialog.lbledtDocFile->setText(choice.file);
    // The stored file type is clamped to the combo's range 0 to 3, so 7 shows as 3 and -1 as 0.
    dialog.imgcbbFileType->setCurrentIndex(qBound(0, choice.fileType, 3));
    dialog.SetLinkType(choice.linkType);
    const int result = Modal::exec(&dialog);
    if (result == 1) {
        choice.name = dialog.lbledtName->text();
        choice.file = dialog.lbledtDocFile->text();
        choice.fileType = dialog.imgcbbFileType->currentIndex();
        choice.linkType = dialog.LinkType();
    }
    return result;
}

int WorksheetFactory::ExecContentList(bool all) {
    TformContentList form;
    // If the list cannot be built the form is never shown and the caller sees Cancelled.
    if (!form.BuildContentList(all))
        return Cancelled;
    return Modal::exec(&form);
}

int WorksheetFactory::ExecPrintSelect(TTable *table, double pt, bool includeAllTypes, PrintSelection &selection) {
    TformPrintSelect dialog;
    dialog.LoadPrintTree(table, pt);
    const int result = Modal::exec(&dialog);
    // Any result other than 1 returns before selection is touched, so the caller's earlier
    // selection survives a cancel.
    if (result != 1)
        return result;
    // checked is cleared first, so it holds only this run's checked documents and never
    // accumulates entries across calls.
    selection.checked.clear();
    for (const NodeRec *rec : dialog.GetCheckedDocuments(includeAllTypes))
        selection.checked.append(*rec);
    selection.exceptTemplate = dialog.chkExceptTemplate->isChecked();
    selection.copies = dialog.Copies();
    return result;
}

int WorksheetFactory::ExecFrequentWordsSetup(QWidget *owner, QStringList &words) {
    TformFrequentWordsSetup dialog(owner, words);
    const int result = Modal::exec(&dialog);
    if (result == 1)
        words = dialog.Words();
    return result;
}

int WorksheetFactory::ExecCellRefFields(QWidget *owner, QStringList &lines, bool &saveWhenExit) {
    TformCellRefFields dialog(owner, lines, saveWhenExit);
    const int result = Modal::exec(&dialog);
    if (result == 1) {
        lines = dialog.Lines();
        saveWhenExit = dialog.chkSaveWhenExit->isChecked();
    }
    return result;
}

// The two check boxes start from the caller's flags and are copied back only on 1.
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

int WorksheetFactory::ExecGlobalPrintSetup(QWidget *owner) {
    TformGlobalPrintSetup dialog(owner);
    const int result = Modal::exec(&dialog);
    if (result != 1)
        return result;
    // The settings are saved only after the dialog answers 1. A failed save shows the exception
    // text and returns Cancelled, so the caller treats an accepted dialog whose save failed as
    // cancelled.
    try {
        dialog.SaveGlobalPrintSetup();
    } catch (const EIniFileException &e) {
        ShowMessageBox(QString(), QStringLiteral("设置没有保存。\n") + e.message(), mkError, mbOK);
        return Cancelled;
    }
    return result;
}
