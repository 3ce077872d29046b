#pragma once
// The project password ("Password" in a project's "sysProp" list): a gate
// the user types before a project opens, before its password changes and
// before worksheets are imported from it.
//
// It is stored as a salted hash, the standard form for a stored password:
// "pbkdf2-sha256$<iterations>$<salt>$<digest>" (salt and digest in
// base64), so the archive never holds the text the user typed. Archives
// written before hold the password as plain text; Matches still accepts
// them. Every check of a typed text goes through Matches.

#include <QString>

class ProjectPassword {
public:
    // The stored form of a password; empty for an empty password (none).
    static QString Hash(const QString &password);
    // Whether typed is the password of the stored value: compared with the
    // hash for a hashed value, character by character (letter case
    // included) for a plain-text one. An empty stored value (no password)
    // matches nothing.
    static bool Matches(const QString &stored, const QString &typed);
    // Whether a stored value is in the hashed form.
    static bool IsHashed(const QString &stored);
};
