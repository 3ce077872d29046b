#include "KeyText.h"

#include <QLocale>

#include <cmath>

namespace KeyText {

QString FromDouble(double key) {
    if (key == 0)
        return QStringLiteral("0"); // also for -0, which reads back equal
    return QString::number(key, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> ToDouble(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only digits, one sign, a point and an exponent: QString::toDouble would
    // also take "nan", "inf" and hexadecimal-free but locale-free forms we do
    // not want to treat as keys.
    for (const QChar c : t) {
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace KeyText
