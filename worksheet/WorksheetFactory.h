#pragma once
// The worksheet library's IWorksheetFactory: worksheet windows
// (TformDocument) for the project core, the main window and the navigator.
// While an object lives it is the program's factory (ProgramGlobals) and
// the project's quality evaluation is installed (EvaluationHook); the main
// window keeps one for the program's run.
//
// The outside-document window and the library's other dialogs are not part
// of this library yet: CreateOLEDoc answers none, and the dialog functions
// other than the print selection, the phrase and reference-content editors,
// the sample-number format and the global print settings answer 2
// (cancelled) without showing anything.

#include "EvaluationHook.h"
#include "IWorksheetFactory.h"

class WorksheetFactory : public IWorksheetFactory {
public:
    // Registers itself in ProgramGlobals.
    WorksheetFactory();
    // Unregisters itself when it is still the registered factory.
    ~WorksheetFactory() override;
    WorksheetFactory(const WorksheetFactory &) = delete;
    WorksheetFactory &operator=(const WorksheetFactory &) = delete;

    IDocumentWindow *CreateDocument(QWidget *owner, quint8 kind, double pt, ProjectFile *project) override;
    IOLEDocWindow *CreateOLEDoc(QObject *owner) override;
    int ExecLinkDoc(LinkDocChoice &choice) override;
    int ExecContentList(bool all) override;
    int ExecPrintSelect(TTable *table, double pt, bool includeAllTypes, PrintSelection &selection) override;
    int ExecFrequentWordsSetup(QWidget *owner, QStringList &words) override;
    int ExecCellRefFields(QWidget *owner, QStringList &lines, bool &saveWhenExit) override;
    int ExecAutoFillNumSetup(QWidget *owner, bool &addSign, bool &numNewLine) override;
    int ExecGlobalPrintSetup(QWidget *owner) override;

private:
    EvaluationHook::Function previousEvaluation_;
};
