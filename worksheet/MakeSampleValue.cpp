// MakeSampleValue: random values between limits.

#include "MakeSampleValue.h"

#include "Unitpfunction.h"

#include <QRandomGenerator>

#include <algorithm>
#include <optional>

namespace {

constexpr int RandomTop = 32767;
constexpr int MaxDecimals = 18;

// A limit text without its brackets, as a number.
std::optional<double> LimitValue(const QString &text) {
    QString bare = text.trimmed();
    for (const QChar bracket : {u'[', u']', u'(', u')'})
        bare.remove(bracket);
    double value = 0;
    if (!CalcReadNumber(bare.toStdString(), value))
        return std::nullopt;
    return value;
}

} // namespace

QString MakeSampleValue(const QString &maxText, const QString &minText, double range, bool signed_,
                        bool signNewLine, int precision) {
    return MakeSampleValue(maxText, minText, range, signed_, signNewLine, precision,
                           int(QRandomGenerator::global()->bounded(RandomTop + 1)));
}

QString MakeSampleValue(const QString &maxText, const QString &minText, double range, bool signed_,
                        bool signNewLine, int precision, int r) {
    const std::optional<double> lo = minText.isEmpty() ? std::optional<double>(0) : LimitValue(minText);
    if (!lo)
        return QString();
    const std::optional<double> hi =
        maxText.isEmpty() ? std::optional<double>(*lo >= 0 ? 2 * *lo : 0) : LimitValue(maxText);
    if (!hi)
        return QString();
    const double value = *lo + (double(r) / RandomTop) * (*hi - *lo) * range + (1 - range) * 0.5 * (*hi - *lo);
    // Six significant digits, shown with the chosen decimals.
    const double rounded = QString::number(value, 'g', 6).toDouble();
    QString text = QString::number(rounded, 'f', std::clamp(precision, 0, MaxDecimals));
    if (value > 0 && text != QLatin1String("0") && signed_)
        text.prepend(signNewLine ? QStringLiteral("+\r\n") : QStringLiteral("+"));
    else if (value < 0 && text.size() > 1 && signNewLine && text.startsWith(u'-'))
        text = QStringLiteral("-\r\n") + text.mid(1);
    return text;
}
