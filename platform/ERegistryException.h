#pragma once
// Raised by TRegistry when a value cannot be read as the asked type, when a
// value is missing for a typed read, or when a write cannot be done.

#include <QString>

#include <stdexcept>

class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    // The message for the user, as text of the program.
    QString message() const { return message_; }

private:
    QString message_;
};
