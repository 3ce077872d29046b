#pragma once
// The application folder: the folder that holds "lib/", "img/", "project/",
// the settings file and "CustomDropDownList.ini".
//
// It is $PALVEN_HOME when that is set (tests give every case its own), else
// the executable's folder when the user may write there, else (an installed
// copy) the per-user folder "palven" under the XDG data home, which is seeded
// on first use with copies of the installed "lib/" and "img/". The
// environment is read at every call, so a test can switch folders.

#include <QString>

class AppFolder {
public:
    // The application folder with a trailing "/".
    static QString path();

    // The program's settings file, "palven.INI" in the application folder.
    static QString settingsFile();

    // The per-user data folder (with a trailing "/"), made when missing and
    // given copies of installFolder's "lib/" and "img/" where it lacks them.
    // A copy is made under a temporary name and renamed when complete, so an
    // interrupted copy is made again at the next start.
    static QString seededDataFolder(const QString &installFolder);
};
