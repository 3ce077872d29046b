#pragma once
// The built-in worksheet password: library template workbooks, and the
// worksheets of projects marked "HasPassword=y", are stored with it.
//
// It is kept enciphered in the settings file (section "SysProperty", key
// "DocumentPassword"); when the key is absent the program's built-in value
// is used, so an installation that never sets it reads every shipped
// workbook.

#include <QString>

// The built-in worksheet password, deciphered afresh at every call.
QString GetDocumentPassword();

// The plain text of a cipher text under the built-in key. Raises
// std::invalid_argument when the text is no cipher text.
QString DecipherString(const QString &cipherText);

// The cipher text used when the settings file has none.
QString DefaultDocumentPasswordCipher();
