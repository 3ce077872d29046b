#pragma once
// Raised by TIniFile when a write cannot be done: the file or its folder is
// not writable, another copy holds the file locked for too long, or the
// section, key or value would break the file's line structure.

#include <QString>

#include <stdexcept>

class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    // The message for the user, as text of the program.
    QString message() const { return message_; }

private:
    QString message_;
};
