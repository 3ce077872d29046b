#pragma once
// The one exception type of the table layer.

#include <QString>

#include <stdexcept>

// Raised for every failure of the table layer: a missing or damaged table
// file, a bad filter or statement, a violated key, a value of the wrong kind,
// an operation in the wrong state. The message reads as it stands and names
// the table file where one is involved.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message);

    QString Message() const { return message_; }

private:
    QString message_;
};
