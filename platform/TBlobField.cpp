/*
 * Gives a field its bytes and long-text views. A blob stores a QByteArray. A memo stores text that
 * is converted to and from GB18030 bytes whenever bytes are read or written. Files and streams all
 * pass through AsBytes and SetAsBytes, so a memo saved to disk is written in GB18030.
 */
#include "TBlobField.h"

#include "EDatabaseError.h"
#include "Gb18030.h"
#include "ReplaceFile.h"

#include <QFile>
#include <QIODevice>

// A value that is not a QByteArray, such as a memo's string, is encoded as GB18030 bytes.
QByteArray TBlobField::AsBytes() const {
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return Gb18030::encode(v.toString());
}

void TBlobField::SetAsBytes(const QByteArray &bytes) {
    // Only ftBlob keeps the raw bytes. Any other type stores the decoded text.
    if (DataType() == ftBlob)
        SetValue(bytes);
    else
        SetValue(Gb18030::decode(bytes));
}

// For a memo this is the length of the encoded bytes, not the number of characters.
int TBlobField::BlobSize() const { return int(AsBytes().size()); }

void TBlobField::LoadFromFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll does not raise an error, so a failed read is detected by checking error()
    // afterwards.
    if (file.error() != QFileDevice::NoError)
        throw EDatabaseError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    SetAsBytes(bytes);
}

void TBlobField::LoadFromStream(QIODevice *stream) {
    if (!stream || !stream->isReadable())
        throw EDatabaseError(QStringLiteral("Cannot read the stream for field '%1'").arg(FieldName()));
    SetAsBytes(stream->readAll());
}

void TBlobField::SaveToFile(const QString &path) const {
    QString why;
    if (!ReplaceFile::Write(path, AsBytes(), &why))
        throw EDatabaseError(why);
}

void TBlobField::SaveToStream(QIODevice *stream) const {
    if (!stream || !stream->isWritable())
        throw EDatabaseError(QStringLiteral("Cannot write the stream for field '%1'").arg(FieldName()));
    const QByteArray bytes = AsBytes();
    // A short write counts as a failure, just as an error does.
    if (stream->write(bytes) != bytes.size())
        throw EDatabaseError(QStringLiteral("Cannot write the stream for field '%1': %2")
                                 .arg(FieldName(), stream->errorString()));
}
