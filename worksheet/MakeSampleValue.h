#pragma once
// Sample values for limit cells: a random number between a cell's limits,
// written the way measured values are written.

#include <QString>

// A value between minText and maxText (brackets and parentheses dropped;
// no lower limit is 0, no upper limit is twice a lower limit of 0 or more,
// else 0), inside the middle fraction range of the interval, in fixed
// notation with 6 significant digits and precision decimals (at most 18).
// A value that rounds to zero is written without a sign ("0", "0.0");
// another positive value gets "+" when signed ("+" and CR LF with
// signNewLine), another negative one with signNewLine gets its "-" on a
// line of its own. "" when a limit is not a number or the value is not
// finite.
QString MakeSampleValue(const QString &maxText, const QString &minText, double range, bool signed_,
                        bool signNewLine, int precision);
// The same with the random draw r (0 to 32767) given.
QString MakeSampleValue(const QString &maxText, const QString &minText, double range, bool signed_,
                        bool signNewLine, int precision, int r);
// Whether every value MakeSampleValue can make from these limits and band
// is finite (true when a limit is not a number: no value is made).
bool SampleValuesFinite(const QString &maxText, const QString &minText, double range);
