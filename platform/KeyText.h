#pragma once
// Text form of the program's double keys (Pt, Fpt, OriginPt).

#include <QString>

#include <optional>

namespace KeyText {

// The shortest decimal text that reads back to exactly the same double, with
// "." as decimal separator whatever the locale: 3203.5 -> "3203.5",
// 12 -> "12", 0.1 -> "0.1". Very small or large values use an exponent
// ("1e-07"). Filters and statements built from this text find the key again.
QString FromDouble(double key);

// Reads a key text back: a plain decimal number with optional sign, fraction
// and exponent, "." as separator, surrounding blanks allowed. Anything else
// (empty text, a comma separator, trailing garbage, nan, inf) gives nothing.
std::optional<double> ToDouble(const QString &text);

} // namespace KeyText
