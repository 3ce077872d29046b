#pragma once
// A blob or memo field: bytes (a stored workbook, an outside file, rich
// text) or long text, read from and written to files and streams.

#include "TField.h"

#include <QByteArray>

class QIODevice;

// A memo holds text; its bytes (AsBytes, files, streams) are the GB18030
// form of the text, the program's code page. A blob holds bytes; its text
// (AsString) is those bytes read as GB18030.
class TBlobField : public TField {
public:
    using TField::TField;

    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &bytes);
    // Number of bytes (AsBytes().size()).
    int BlobSize() const;

    // Replace the value with a file's or stream's bytes (the stream from its
    // position to its end). Need edit or insert state. Throw EDatabaseError
    // naming the file when it cannot be read.
    void LoadFromFile(const QString &path);
    void LoadFromStream(QIODevice *stream);
    // Write the bytes to a file (replaced atomically: a temporary file
    // renamed over it) or append them to a stream. Throw EDatabaseError
    // naming the file when it cannot be written.
    void SaveToFile(const QString &path) const;
    void SaveToStream(QIODevice *stream) const;
};
