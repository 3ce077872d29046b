#pragma once
// What the project core and the worksheet library use of the navigator
// (TformContent): its pages (one per open project, in CenterController
// order), the speciality boxes and their library root keys, the tree-form
// toggle and the library table. The shell's navigator implements it and
// registers it in ProgramGlobals. All calls run on the user-interface thread.

#include <QString>

class IDocumentWindow;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TTable;

class INavigator {
public:
    virtual ~INavigator() = default;

    // Index of the active page (the active project's index in the
    // CenterController), -1 when there is no page.
    virtual int ActivePageIndex() const = 0;
    virtual int PageCount() const = 0;

    // Library key (Pt) of the speciality root of a mask bit (0x1 土建 ...
    // 0x80000 通病防治, see Specialities.h), -1 or 0 when the library has none.
    virtual int GetRootPt(unsigned bit) const = 0;
    // Whether the box of that bit is checked.
    virtual bool IsSpecialityChecked(unsigned bit) const = 0;
    // btnShowTreeToggle down: the project tree shows the table's hierarchy;
    // up: a flat list of the worksheets of the checked specialities.
    virtual bool IsTreeFormShown() const = 0;
    // Applies the active project's stored mask to the boxes.
    virtual void LoadCheckStatus() = 0;

    // A project's page (tab sheet): its caption, its image (0 clean,
    // 1 modified), its tab index. RemovePage takes a closing project's page
    // out of the page control and frees it (the project has deleted its tree
    // view by then).
    virtual void SetPageCaption(QWidget *page, const QString &caption) = 0;
    virtual void SetPageImage(QWidget *page, int imageIndex) = 0;
    virtual int PageIndexOf(QWidget *page) const = 0;
    // Puts a project's page in front, as a click on its tab does.
    virtual void BringPageForward(QWidget *page) { Q_UNUSED(page); }
    virtual void RemovePage(QWidget *page) = 0;

    // tblResource: the navigator's view of the template library table.
    virtual TTable *GetLibraryTable() = 0;

    // TformContent::OpenProject: opens a project file into a new page (with
    // its password and format checks), or shows its page when it is open
    // already; true when the project is open afterwards. The main window's
    // command line, recent projects and the recovery window open projects
    // through it. A navigator that cannot open projects answers false.
    virtual bool OpenProject(const QString &path) {
        Q_UNUSED(path);
        return false;
    }

    // TformContent::AddDocFromTemplateFile: a new worksheet under
    // templateNode of the project that owns table, from the template of
    // library key templatePt, its workbook copied from "lib/" + sourceName +
    // ".cll" (the template's own when empty); its window, or none. A
    // navigator that cannot add worksheets answers none.
    virtual IDocumentWindow *AddDocFromTemplateFile(TTable *table, QTreeWidget *tree, QTreeWidgetItem *templateNode,
                                                    double templatePt, int, int, const QString &sourceName) {
        Q_UNUSED(table);
        Q_UNUSED(tree);
        Q_UNUSED(templateNode);
        Q_UNUSED(templatePt);
        Q_UNUSED(sourceName);
        return nullptr;
    }
};
