#pragma once
// The program's global pointers, in one place: the main window (formMain),
// the navigator (formContent), the shared preview window
// (formDocumentPreview), the worksheet library's factory and the one
// CenterController. The shell and the worksheet library register what they
// implement; the core reads them here. Any of them may be none (before the
// window exists, or in a test that does without it); readers check.
//
// Nothing here owns what it points to: whoever registers a pointer clears it
// before the object goes away.

class CenterController;
class IDocumentWindow;
class IMainWindow;
class INavigator;
class IWorksheetFactory;
class ProjectFile;

class ProgramGlobals {
public:
    static IMainWindow *formMain();
    static void setFormMain(IMainWindow *window);

    static INavigator *formContent();
    static void setFormContent(INavigator *navigator);

    static IDocumentWindow *formDocumentPreview();
    static void setFormDocumentPreview(IDocumentWindow *window);

    static IWorksheetFactory *worksheets();
    static void setWorksheets(IWorksheetFactory *factory);

    static CenterController *centerController();
    static void setCenterController(CenterController *controller);

    // The project on the navigator's active page, none when there is no page
    // (or no navigator or controller).
    static ProjectFile *activeProject();
};
