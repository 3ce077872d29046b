#pragma once
// The proxy password ("Pwd" of the update settings' section "Proxy") kept as
// a secret of the user: not in the shared settings file beside the program
// but in a file of its own in the user's configuration folder (beside the
// key store), created with mode 0600 so only its owner can read it, as Unix
// programs keep such secrets.

#include <QString>

class ProxySecret {
public:
    // The file that holds the password.
    static QString FileName();
    // The stored password; empty when there is none or the file cannot be
    // read.
    static QString Read();
    // Stores the password (an empty one removes the file). The new file is
    // written under a temporary name with mode 0600 and renamed over the old
    // one. False when it cannot be written, with the reason in *why
    // ("没有写入的权限，不能写入“…”。").
    static bool Write(const QString &password, QString *why = nullptr);
    // Moves a password found in the settings file ("Pwd" in "Proxy", left by
    // an older copy) into the secret file and deletes it there.
    static void MoveFromSettings();
};
