#pragma once
// A value met while computing formulas: empty, number, text, truth value or
// error (an error carries its display text, such as "#DIV/0!").

#include <QString>

struct FormulaValue {
    enum Type { Empty, Number, Text, Bool, Error };
    Type type = Empty;
    double num = 0;
    QString str;

    static FormulaValue number(double v) { return {Number, v, {}}; }
    static FormulaValue text(const QString &s) { return {Text, 0, s}; }
    static FormulaValue boolean(bool b) { return {Bool, b ? 1.0 : 0.0, {}}; }
    static FormulaValue error(const QString &e) { return {Error, 0, e}; }

    bool isError() const { return type == Error; }
    // The text a cell shows for this value.
    QString display() const;
    // The shortest text of a number with up to 15 significant digits.
    static QString formatNumber(double v);
};

namespace FormulaError {
inline const QString Div0 = QStringLiteral("#DIV/0!");
inline const QString Value = QStringLiteral("#VALUE!");
inline const QString Ref = QStringLiteral("#REF!");
inline const QString Name = QStringLiteral("#NAME?");
inline const QString Num = QStringLiteral("#NUM!");
inline const QString Syntax = QStringLiteral("#ERROR!");
inline const QString Cycle = QStringLiteral("#CYCLE!");
} // namespace FormulaError
