#include "DateTimeNumber.h"

#include <cmath>

namespace {

constexpr double msPerDay = 86400000.0;

QDate epoch() { return QDate(1899, 12, 30); }

} // namespace

namespace DateTimeNumber {

// Whole days count from the epoch; the time of day is always added as a
// positive fraction and then carries the sign of the day count, as the
// number is defined.
double fromDateTime(const QDateTime &dateTime) {
    if (!dateTime.isValid())
        return 0.0;
    const qint64 days = epoch().daysTo(dateTime.date());
    const double frac = dateTime.time().msecsSinceStartOfDay() / msPerDay;
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime toDateTime(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return QDateTime();
    const double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    qint64 ms = std::llround(frac * msPerDay);
    qint64 days = qint64(whole);
    if (ms >= qint64(msPerDay)) { // rounding reached the next day
        ms -= qint64(msPerDay);
        days += value < 0 ? -1 : 1;
    }
    const QDate date = epoch().addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double now() { return fromDateTime(QDateTime::currentDateTime()); }

} // namespace DateTimeNumber
