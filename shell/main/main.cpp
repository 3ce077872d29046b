// The program palven: everything it does starts in ProgramEntry::WinMain.

#include "ProgramEntry.h"

int main(int argc, char **argv) { return ProgramEntry::WinMain(argc, argv); }
