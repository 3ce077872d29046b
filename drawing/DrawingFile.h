#pragma once
// The drawing file (".kdg"): a fixed little-endian layout with no signature.
// The writer is canonical (every free field has one value); the reader
// validates the whole file before anything of it is used and takes only the
// fields that define a shape.

#include "Drawing.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class HelperThread;

class DrawingFile {
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    static constexpr int HeaderSize = 54;
    static constexpr int EmptySize = 58;
    static constexpr int MaxShapes = 100000;
    static constexpr int MaxCoordinate = 1 << 24;
    // Files of fewer shapes are read on the calling thread alone.
    static constexpr int MinSplitShapes = 400;
    // Where the helper's part of a file starts (percent of its size).
    static constexpr int SplitShare = 50;
    // The smallest file that can hold MinSplitShapes.
    static constexpr qint64 MinSplitSize = EmptySize + 101 * qint64(MinSplitShapes);

    // What a valid file holds.
    struct Contents {
        int left = 0, top = 0, width = 1, height = 1;
        Drawing::Bounds baseBounds;
        bool cropped = false;
        // Read keeps the capacity it finds here.
        std::vector<std::unique_ptr<OGLShape>> shapes;
        int pinnedCount = 0;
        // The last shape of each kind, by tag (null: none).
        OGLShape *lastOfKind[6] = {};
        // How many of the shapes a helper built.
        int helperShapes = 0;
    };

    // The image size of a record tag (1..5), 0 for any other tag.
    static int imageSize(int tag);

    // The file for the drawing: its non-deleted shapes from their base
    // geometry, the pinned count among them.
    static QByteArray Write(const Drawing &drawing);
    // Parses and validates bytes; shapes are built with owner. False with a
    // reason when the file is damaged.
    static bool Read(const QByteArray &bytes, Drawing *owner, Contents &contents, QString *reason);

    enum Outcome { Loaded, Damaged, Unread };
    // Read of a large file of size bytes open as fd, with the claimed helper
    // reading the file's later part and building the shapes there while this
    // thread reads and builds the earlier part; the result is Read's. Unread
    // when the file is smaller than MinSplitSize, or the reads did not give
    // exactly size bytes (it changed, or a read failed): then nothing is
    // parsed, and the caller reads the file the usual way. bytes receives the
    // file.
    static Outcome ReadFile(int fd, qint64 size, QByteArray &bytes, HelperThread &helper, Drawing *owner,
                            Contents &contents, QString *reason);

private:
    struct HelperPart;
    static bool read(const QByteArray &bytes, Drawing *owner, Contents &contents, QString *reason, HelperPart *part);
};
