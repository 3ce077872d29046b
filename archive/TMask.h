#pragma once
// A compiled disk mask: "*" and "?" wildcards over the bytes of a path
// (GB18030), ASCII letters matched without regard to case, double-byte
// characters matched exactly. "*" and "?" cross folder separators.

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

// Raised by TMask for a mask with more than 30 star groups.
class EMaskException : public std::runtime_error {
public:
    explicit EMaskException(const QString &text);
    QString Message() const { return QString::fromUtf8(what()); }
};

class TMask {
public:
    explicit TMask(const QString &mask);
    bool Matches(const QString &name) const;

    static constexpr int MaxStarGroups = 30;

private:
    enum Kind { Literal, AnyChar, DoubleByte };
    struct Step {
        bool skipTo = false;
        Kind kind = Literal;
        unsigned char literal = 0;
        unsigned char lead = 0;
        unsigned char trail = 0;
    };
    bool tryFrom(const unsigned char *name, size_t pos, size_t step,
                 std::vector<std::pair<size_t, size_t>> &stack) const;

    std::vector<Step> steps_;
};

// Compiles `mask` and matches `name` against it.
bool MatchesMask(const QString &name, const QString &mask);
