/*
 * Reads mark depths clamped to the range of pictures that exist and builds the picture paths; for
 * example, a stored 7 reads as 5, giving "img/circle5.wmf".
 */
#include "EvaluationSettings.h"

#include "TIniFile.h"
#include "Utility.h"

#include <algorithm>

namespace EvaluationSettings {

int ReadMarkDepth(const TIniFile &ini, const QString &key) {
    return std::clamp(ini.ReadInteger(Section(), key, 3), MinDepth, MaxDepth);
}

QString CirclePicture(int depth) { return AppFolder() + QStringLiteral("img/circle%1.wmf").arg(depth); }

QString TrianglePicture(int depth) { return AppFolder() + QStringLiteral("img/sanjiao%1.wmf").arg(depth); }

} // namespace EvaluationSettings
