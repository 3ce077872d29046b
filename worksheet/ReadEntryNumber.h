#pragma once
// Whether a person's entry in a worksheet cell is a number, by the
// calculator's text-to-number rule.

#include <QString>

// True, with the value, when text is a plain decimal number (optional sign,
// digits, optional fraction and exponent) or one in the signed form
// "+\r\n5" / "-\r\n5" that sign formatting leaves. Blanks around it, a
// leading "'" or anything else make it text.
bool ReadEntryNumber(const QString &text, double &value);
