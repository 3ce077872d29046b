// MakeSampleValue: random values between limits.

#include "MakeSampleValue.h"

#include "Unitpfunction.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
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

// The two limits as numbers; none when a limit is not a number.
std::optional<std::pair<double, double>> Limits(const QString &maxText, const QString &minText) {
    const std::optional<double> lo = minText.isEmpty() ? std::optional<double>(0) : LimitValue(minText);
    if (!lo)
        return std::nullopt;
    const std::optional<double> hi =
        maxText.isEmpty() ? std::optional<double>(*lo >= 0 ? 2 * *lo : 0) : LimitValue(maxText);
    if (!hi)
        return std::nullopt;
    return std::make_pair(*lo, *hi);
}

double Draw(double lo, double hi, double range, int r) {
    return lo + (double(r) / RandomTop) * (hi - lo) * range + (1 - range) * 0.5 * (hi - lo);
}

} // namespace

bool SampleValuesFinite(const QString &maxText, const QString &minText, double range) {
    const auto limits = Limits(maxText, minText);
    if (!limits)
        return true;
    const auto [lo, hi] = *limits;
    // The value is linear in the draw: its ends bound it.
    return std::isfinite(Draw(lo, hi, range, 0)) && std::isfinite(Draw(lo, hi, range, RandomTop));
}

QString MakeSampleValue(const QString &maxText, const QString &minText, double range, bool signed_,
                        bool signNewLine, int precision) {
    return MakeSampleValue(maxText, minText, range, signed_, signNewLine, precision,
                           int(QRandomGenerator::global()->bounded(RandomTop + 1)));
}

QString MakeSampleValue(const QString &maxText, const QString &minText, double range, bool signed_,
                        bool signNewLine, int precision, int r) {
    const auto limits = Limits(maxText, minText);
    if (!limits)
        return QString();
    const double value = Draw(limits->first, limits->second, range, r);
    if (!std::isfinite(value))
        return QString();
    // Six significant digits, shown with the chosen decimals.
    const double rounded = QString::number(value, 'g', 6).toDouble();
    if (!std::isfinite(rounded))
        return QString();
    QString text = QString::number(rounded, 'f', std::clamp(precision, 0, MaxDecimals));
    // A value that rounds to zero reads as zero: no sign either way.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'0' || c == u'.' || c == u'-'; }))
        return text.startsWith(u'-') ? text.mid(1) : text;
    if (value > 0 && signed_)
        text.prepend(signNewLine ? QStringLiteral("+\r\n") : QStringLiteral("+"));
    else if (value < 0 && signNewLine && text.startsWith(u'-'))
        text = QStringLiteral("-\r\n") + text.mid(1);
    return text;
}
