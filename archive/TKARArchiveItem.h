#pragma once
// The search record that FindFirst and FindNext fill.

#include <QString>
#include <QtGlobal>

#include <memory>

struct KARSearchMasks;

// Search state kept inside the item between FindFirst and FindNext.
struct TInternalSearchRec {
    int Index = 0;
    QString Mask;            // single-mask form, "/" separators
    int AttrFilter = 0;
    QString Exclusion;
    bool UseComponentMasks = false;
    // The masks of the search, prepared once when it begins.
    std::shared_ptr<const KARSearchMasks> Compiled;
};

struct TKARArchiveItem {
    QString FileName;         // bare name (a folder entry: the folder's own name)
    QString FilePath;         // folder part with "\" separators and a trailing "\"
    qint64 CompressedSize = 0;
    qint64 UncompressedSize = 0;
    double Ratio = 0;
    bool Encrypted = false;
    quint16 FileDate = 0;
    quint16 FileTime = 0;
    quint32 CRC = 0;
    quint32 Attributes = 0;
    QString Comment;
    TInternalSearchRec Handle;
};
