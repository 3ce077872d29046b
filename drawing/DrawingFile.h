#pragma once
// The drawing file (".kdg"): a fixed little-endian layout with no signature.
// The writer is canonical (every free field has one value); the reader
// validates the whole file before anything of it is used and takes only the
// fields that define a shape and its group.

#include "Drawing.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class DrawingFile {
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    static constexpr int HeaderSize = 54;
    static constexpr int EmptySize = 58;
    static constexpr int MaxShapes = 100000;
    static constexpr int MaxCoordinate = 1 << 24;
    // The largest group number a file holds; a larger one is damage.
    static constexpr qint32 MaxGroupId = (1 << 24) - 1;

    // What a valid file holds.
    struct Contents {
        int left = 0, top = 0, width = 1, height = 1;
        Drawing::Bounds baseBounds;
        bool cropped = false;
        std::vector<std::unique_ptr<OGLShape>> shapes;
        int pinnedCount = 0;
    };

    // The image size of a record tag (1..5), 0 for any other tag.
    static constexpr int imageSize(int tag) {
        constexpr int sizes[] = {0, 384, 100, 156, 216, 152};
        return tag >= 1 && tag <= 5 ? sizes[tag] : 0;
    }

    // The file for the drawing: its non-deleted shapes from their base
    // geometry, the pinned count among them.
    static QByteArray Write(const Drawing &drawing);
    // Parses and validates bytes; shapes are built with owner. False with a
    // reason when the file is damaged. The groups come back numbered from 0
    // in the order of their first shapes; a grouping that is damaged (a
    // number out of range, a grouped flag that is neither 0 nor 1, a group
    // of one shape) is left out, and the shape is read ungrouped.
    static bool Read(const QByteArray &bytes, Drawing *owner, Contents &contents, QString *reason);
};
