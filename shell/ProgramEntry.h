#pragma once
// The program entry (WinMain) and its parts: the single-copy check, the
// application set-up and the run of the main window.

#include <QString>

class QApplication;

class ProgramEntry {
public:
    // The atom a running copy adds.
    static const QString HookAtom;

    // Another copy counts as running only when the atom "TarvelinHook" is
    // held by a running copy and some top-level window is titled
    // TformMain::RunningCopyCaption; the atom alone (also one a run that
    // ended abnormally left behind) refuses nothing.
    static bool IsAnotherCopyRunning();

    // The family for the program's texts (ProgramFont::Family): "宋体" (or
    // SimSun) when installed, else an installed CJK family that draws every
    // symbol construction records use, else the default family.
    static QString CjkFontFamily();
    // Qt's own Chinese translations (qtbase_zh_CN from the folder Qt
    // reports) with the few texts they lack, installed once for the
    // application; false when the translations are not there.
    static bool LoadQtTranslations();
    // The Chinese locale as every widget's default, Qt's Chinese
    // translations, menu font at 10 points, the application's title and
    // version.
    static void SetupApplication(QApplication &app);

    // The whole program: 1 when no private temporary folder can be made
    // (after saying why; nothing is touched), -1 when another copy runs
    // (after "程序已经运行！"), else 0 once the main window has closed. With the environment variable
    // PALVEN_EXIT_WHEN_SHOWN set, the program prints "shown" on its standard
    // output and ends as soon as the main window is on the screen with the
    // project of the command line open (for start-up measurements).
    static int WinMain(int argc, char **argv);
};
