/*
 * Keeps the program's registered pointers in one function-local record that every getter and
 * setter reads and writes, owning none of them. activeProject is built from two of those pointers:
 * it asks the navigator for its active page and the controller for that page's project.
 */
#include "ProgramGlobals.h"

#include "CenterController.h"
#include "INavigator.h"

namespace {

struct Pointers {
    IMainWindow *main = nullptr;
    INavigator *navigator = nullptr;
    IDocumentWindow *preview = nullptr;
    IWorksheetFactory *factory = nullptr;
    CenterController *controller = nullptr;
};

// The record is a function-local static, built on first use. A setter called during another file's
// static initialisation therefore still finds it constructed.
Pointers &pointers() {
    static Pointers p;
    return p;
}

} // namespace

IMainWindow *ProgramGlobals::formMain() { return pointers().main; }
void ProgramGlobals::setFormMain(IMainWindow *window) { pointers().main = window; }

INavigator *ProgramGlobals::formContent() { return pointers().navigator; }
void ProgramGlobals::setFormContent(INavigator *navigator) { pointers().navigator = navigator; }

IDocumentWindow *ProgramGlobals::formDocumentPreview() { return pointers().preview; }
void ProgramGlobals::setFormDocumentPreview(IDocumentWindow *window) { pointers().preview = window; }

IWorksheetFactory *ProgramGlobals::worksheets() { return pointers().factory; }
void ProgramGlobals::setWorksheets(IWorksheetFactory *factory) { pointers().factory = factory; }

CenterController *ProgramGlobals::centerController() { return pointers().controller; }
void ProgramGlobals::setCenterController(CenterController *controller) { pointers().controller = controller; }

// Each step can stop with none: either pointer unregistered, or a negative page index (no page).
// Only after both checks pass is the controller asked for a project.
ProjectFile *ProgramGlobals::activeProject() {
    const Pointers &p = pointers();
    if (!p.navigator || !p.controller)
        return nullptr;
    const int page = p.navigator->ActivePageIndex();
    if (page < 0)
        return nullptr;
    return p.controller->GetProject(page);
}
