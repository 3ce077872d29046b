#pragma once
// What the core uses of the outside-document window (TformOLEDoc), which
// shows a linked or embedded outside file of a project. The worksheet
// library implements it; the core creates it through IWorksheetFactory.

#include "IEditWindow.h"

class TTable;

class IOLEDocWindow : public IEditWindow {
public:
    // Loads the outside file of the record with key pt in table (the linked
    // path, or the stored contents of LinkResource) and creates the window's
    // bar button (CenterController::AddWindowButton).
    virtual void OpenLinkedDocument(TTable *table, double pt) = 0;
};
