#include "MarkPictures.h"

#include <QSaveFile>

#include <stdexcept>

namespace MarkPictures {

QColor depthColor(int depth) {
    static const QColor colors[5] = {QColor(255, 153, 153), QColor(255, 102, 102), QColor(255, 0, 0),
                                     QColor(204, 0, 0), QColor(140, 0, 0)};
    return colors[qBound(1, depth, 5) - 1];
}

QByteArray circle(int) { return {}; }
QByteArray triangle(int) { return {}; }

void writeAll(const QString &) {}

} // namespace MarkPictures
