#pragma once
// Reads the entries of a ZIP file (stored and deflated), so that tests can
// look into exported Office files as XML.

#include <QByteArray>
#include <QMap>
#include <QString>

// Entry name to its bytes, read through the central directory; empty for
// bytes that are no ZIP file.
QMap<QString, QByteArray> ZipEntries(const QByteArray &zip);
