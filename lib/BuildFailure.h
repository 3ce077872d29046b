#pragma once
// How the builder stops at a mistake in its sources: a std::runtime_error
// naming it, which the builder program prints.

#include <QString>

#include <stdexcept>

[[noreturn]] inline void fail(const QString &what) { throw std::runtime_error(what.toStdString()); }
