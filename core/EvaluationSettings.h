#pragma once
// The settings section "自动评估" that the evaluation settings dialog writes
// and worksheet windows read: how judged numbers are marked and coloured.

#include <QString>

class TIniFile;

namespace EvaluationSettings {

inline QString Section() { return QStringLiteral("自动评估"); }

// The colour depth of a mark picture ("圆颜色深度", "三角颜色深度"):
// default 3, a stored value outside 1..5 taken as the nearest of them (only
// those pictures exist).
int ReadMarkDepth(const TIniFile &ini, const QString &key);
constexpr int MinDepth = 1, MaxDepth = 5;

// The mark pictures in the program's "img" folder for a depth.
QString CirclePicture(int depth);
QString TrianglePicture(int depth);

} // namespace EvaluationSettings
