#pragma once
// The program's date-time number: days since 30 December 1899, the fraction
// of a day after the point (the form the key store, the settings and the
// recent lists keep). 1.25 is 31 December 1899 06:00; a negative number keeps
// its fraction as a positive time of day (-1.25 is 29 December 1899 06:00).
// Times are local wall-clock times without a time zone.

#include <QDateTime>

namespace DateTimeNumber {

// The number of a local date and time (millisecond precision).
double fromDateTime(const QDateTime &dateTime);

// The local date and time of a number; an invalid QDateTime for a value that
// is not finite or lies outside the years 1 to 9999.
QDateTime toDateTime(double value);

// The number of the present moment.
double now();

} // namespace DateTimeNumber
