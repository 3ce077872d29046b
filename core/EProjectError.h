#pragma once
// A failure of a project operation that is not the archive component's or
// the table layer's own (a working copy that cannot be written, a project
// file that cannot be replaced). The message reads as it stands.

#include <QString>

#include <stdexcept>

class EProjectError : public std::runtime_error {
public:
    explicit EProjectError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    // A file that could not be written: cause is the file routine's reason.
    EProjectError(const QString &message, const QString &cause)
        : std::runtime_error(message.toStdString()), message_(message), cause_(cause) {}

    QString Message() const { return message_; }
    QString Cause() const { return cause_; }

private:
    QString message_;
    QString cause_;
};
