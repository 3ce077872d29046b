#include "DocumentPassword.h"

#include "AppFolder.h"
#include "TIniFile.h"
#include "TRixEncryption.h"

#include <stdexcept>

namespace {

// Key of the stored constant; only ever used to decipher it.
const char kBuiltInKey[] = "Tv8$wN3q&Zr5Kp1x";
// The built-in password, enciphered under kBuiltInKey.
const char kStoredConstant[] = "5AF22D55A3A49AFE1B4DCB4BB1";

} // namespace

QString DefaultDocumentPasswordCipher() { return QString::fromLatin1(kStoredConstant); }

QString DecipherString(const QString &cipherText) {
    TRixEncryption rix;
    rix.SetInputString(cipherText);
    rix.SetAction(TRixEncryption::atDecryption);
    rix.SetKeyString(QString::fromLatin1(kBuiltInKey));
    rix.Execute();
    return rix.Output();
}

QString GetDocumentPassword() {
    const QString stored = TIniFile(AppFolder::settingsFile())
                               .ReadString(QStringLiteral("SysProperty"), QStringLiteral("DocumentPassword"),
                                           DefaultDocumentPasswordCipher());
    try {
        return DecipherString(stored);
    } catch (const std::invalid_argument &) {
        // A damaged setting must not lock every workbook away: fall back to
        // the built-in value.
        return DecipherString(DefaultDocumentPasswordCipher());
    }
}
