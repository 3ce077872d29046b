#pragma once
// File errors of the stream layer, raised when an archive file cannot be
// opened or created in the asked mode (held by another program, no rights).
// They are not archive exceptions.

#include <QString>

#include <stdexcept>

class EFileStreamError : public std::runtime_error {
public:
    explicit EFileStreamError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

class EFOpenError : public EFileStreamError {
public:
    explicit EFOpenError(const QString &fileName)
        : EFileStreamError(QStringLiteral("Cannot open file %1").arg(fileName)) {}
};

class EFCreateError : public EFileStreamError {
public:
    explicit EFCreateError(const QString &fileName)
        : EFileStreamError(QStringLiteral("Cannot create file %1").arg(fileName)) {}
};
