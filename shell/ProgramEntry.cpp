#include "ProgramEntry.h"

#include "AppFolder.h"
#include "ArchivePrompter.h"
#include "FolderRemoval.h"
#include "FreedMemory.h"
#include "MessageBoxFlags.h"
#include "MissingQtTexts.h"
#include "Modal.h"
#include "ProgramFont.h"
#include "ProgramInstances.h"
#include "ShellIcons.h"
#include "TApplication.h"
#include "TSession.h"
#include "TempFolder.h"
#include "TformMain.h"
#include "TformRecoveryProject.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

#ifndef PALVEN_VERSION
#define PALVEN_VERSION "0"
#endif

const QString ProgramEntry::HookAtom = QStringLiteral("TarvelinHook");

bool ProgramEntry::IsAnotherCopyRunning() {
    return ProgramInstances::GlobalFindAtom(HookAtom) != 0 &&
           ProgramInstances::FindWindow(TformMain::RunningCopyCaption);
}

QString ProgramEntry::CjkFontFamily() { return ProgramFont::Family(); }

bool ProgramEntry::LoadQtTranslations() {
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    // Asked after the translation, for what it leaves in English.
    static QTranslator *missing = nullptr;
    if (!missing) {
        missing = new MissingQtTexts(QCoreApplication::instance());
        QCoreApplication::installTranslator(missing);
    }
    auto qtbase = std::make_unique<QTranslator>();
    if (!qtbase->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator = qtbase.release();
    translator->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator);
    return true;
}

void ProgramEntry::SetupApplication(QApplication &app) {
    QCoreApplication::setApplicationName(QStringLiteral("palven"));
    // The program is Chinese whatever the system's locale: dates, month and
    // day names, file types. The standard dialogs, menus and buttons speak
    // Chinese too, as the program's own texts (without the translations the
    // program still runs, with Qt's English).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    LoadQtTranslations();
    QCoreApplication::setApplicationVersion(QStringLiteral(PALVEN_VERSION));
    QGuiApplication::setApplicationDisplayName(TformMain::Caption);
    // Every window without its own icon (worksheet windows, dialogs) shows the program's.
    QApplication::setWindowIcon(ShellIcons::Get(QStringLiteral("program")));
    const QString family = CjkFontFamily();
    if (family.isEmpty())
        return;
    // The windows' own "宋体" texts are drawn in the chosen family too.
    for (const QString &named : {QStringLiteral("宋体"), QStringLiteral("SimSun")})
        if (named.compare(family, Qt::CaseInsensitive) != 0)
            QFont::insertSubstitution(named, family);
    QFont font = app.font();
    font.setFamilies({family});
    font.setPixelSize(12);
    QApplication::setFont(font);
    QFont menu(family);
    menu.setPointSize(10);
    QApplication::setFont(menu, "QMenu");
    QApplication::setFont(menu, "QMenuBar");
}

int ProgramEntry::WinMain(int argc, char **argv) {
    FreedMemory::KeepForReuse();
    TApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(TformMain::Caption);
    // Without a private temporary folder the program would unpack projects
    // where others can read them and sweep folders that are not its own.
    if (const QString failure = TempFolder::Failure(); !failure.isEmpty()) {
        Modal::messageBox(nullptr, QStringLiteral("不能建立程序自己的临时文件夹，程序不能运行。\n") + failure, QString(),
                          MB_OK | MB_ICONERROR);
        return 1;
    }
    if (IsAnotherCopyRunning()) {
        Modal::messageBox(nullptr, QStringLiteral("程序已经运行！"), QString(), MB_OK | MB_ICONERROR);
        return -1;
    }
    const quint16 atom = ProgramInstances::GlobalAddAtom(HookAtom);
    ProgramInstances::WatchTopLevelWindows();
    int result = 0;
    try {
        SetupApplication(app);
        ArchivePrompter::Install();
        Session().SetNetFileDir(AppFolder::path());
        Session().SetActive(true);

        auto formMain = std::make_unique<TformMain>();
        auto *recovery = new TformRecoveryProject(formMain.get(), formMain.get());
        formMain->SetRecoveryWindow(recovery);
        formMain->show();
        // Showing the window opens the project of the command line, which
        // may run the event loop; the report waits until the show is over,
        // and its exit ends the main loop, not one inside the open.
        if (qEnvironmentVariableIsSet("PALVEN_EXIT_WHEN_SHOWN")) {
            QTimer::singleShot(0, formMain.get(), [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        result = app.exec();
        formMain.reset();
    } catch (const std::exception &e) {
        TApplication::ShowException(e);
    } catch (...) {
        TApplication::ShowException(QString());
    }
    Q_UNUSED(result);
    if (atom != 0)
        ProgramInstances::GlobalDeleteAtom(atom);
    // The windows are gone; working folders still being removed get a few
    // seconds, and what is left then is swept by the next start.
    FolderRemoval::Wait(5000);
    return 0;
}
