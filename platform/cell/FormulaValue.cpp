/*
 * Turns a formula value into the text its cell shows: numbers with up to 15 significant digits,
 * truth values as TRUE or FALSE, empty as no text.
 */
#include "FormulaValue.h"

#include <cmath>

QString FormulaValue::formatNumber(double v) {
    // Negative zero also compares equal to 0 and shows as "0"; infinity or NaN shows the #NUM!
    // error text instead of a number.
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? QStringLiteral("0") : FormulaError::Num;
    return QString::number(v, 'g', 15);
}

QString FormulaValue::display() const {
    switch (type) {
    case Number:
        return formatNumber(num);
    case Text:
    case Error:
        return str;
    case Bool:
        return num != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Empty:
        break;
    }
    return QString();
}
