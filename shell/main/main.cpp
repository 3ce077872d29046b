// The program palven: everything it does starts in ProgramEntry::WinMain.

#include "ProgramEntry.h"
#include "WorksheetFactory.h"

int main(int argc, char **argv) {
    // The worksheet library's windows, registered for the program's run.
    WorksheetFactory worksheets;
    return ProgramEntry::WinMain(argc, argv);
}
