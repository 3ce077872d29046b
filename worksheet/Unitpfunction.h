#pragma once
// The expression calculator of the cell-note formulas (limit formulas and
// bracketed limits), and a set of small text, number and file helpers.
//
// The calculator works by rewriting text: it reduces the innermost
// parenthesised group, puts its value back as text and starts again, then
// evaluates the flat rest ("*" and "/" bind tighter than "+" and "-",
// nothing else). Texts are GB18030 bytes held in std::string; every value
// passes through text between steps (15 significant digits). No function
// keeps state. A failure inside the unit travels as ECalcError; every
// function reports it as false except StrToReal, which passes it on, and
// CalculateStr never lets any failure out.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>

class QAction;
class QLockFile;

// A formula that cannot be evaluated.
class ECalcError : public std::runtime_error {
public:
    ECalcError() : std::runtime_error("calculation failed") {}
};

// --- Calculator ----------------------------------------------------------------------------------------

// Evaluates a formula. On success the text holds the value: with precision
// 0 to 8 exactly that many decimals (halves away from zero, after a nudge
// of 10^-(precision+8)), otherwise the general number form. On failure the
// answer is false and the text keeps the quoting, blank and "%" rewriting.
bool CalculateStr(std::string &text, int precision);
// The same for program text (GB18030 bytes in between).
bool CalculateStr(QString &text, int precision);
// Reduces every group and call of text, then evaluates the flat rest.
// allowLogic lets a plain group hold comparisons (reduced to TRUE/FALSE).
// Throws ECalcError on any failure.
double StrToReal(const std::string &text, bool allowLogic);
// Evaluates a flat expression: terms at "+"/"-", factors at "*"/"/".
bool StrToReal1(const std::string &text, double &value);
// Replaces a one-argument function call (ABS ARCTAN COS FRAC INT LN SIN SQR
// SQRT EXP CEIL C) or "PI" by its value; other text stays and succeeds.
bool Func(std::string &text);
// Reduces an AND/OR chain of comparisons, left to right, to TRUE or FALSE.
bool StrToTF(std::string &text);
// Reduces one comparison (">", "<" or "=") to TRUE or FALSE.
bool StrToTF1(std::string &text);
// "condition,then,else" becomes the chosen value.
bool IfFunc(std::string &text);
// "base,exponent" becomes the power; a negative result is written "(0-x)".
bool PowerFunc(std::string &text);
// Two quoted strings become the difference of their first differing bytes.
bool StrcompFunc(std::string &text);
// Two quoted strings become the 1-based byte position of the first in the
// second, 0 when absent.
bool PosFunc(std::string &text);
// One quoted string becomes its length in bytes.
bool LengthFunc(std::string &text);
// "condition;first;second" becomes the value the condition picks; a picked
// "CACULATEd(expr)" is computed with d decimals.
bool IfFuncDRS(std::string &text);
// Removes one pair of surrounding double quotes.
bool SetstrFunc(std::string &text);

// The general number form of the calculator: 15 significant digits, "E"
// form below 1E-4 and from 1E15 on. Throws ECalcError for a value that is
// not finite.
std::string CalcNumberText(double value);
// value with exactly precision decimals, the halves of its exact binary
// value rounded away from zero, as every rounding of the unit does; no "-"
// on a value that rounds to zero. Throws ECalcError when it cannot be written.
std::string CalcFixedText(double value, int precision);
// Reads a plain decimal number (sign, digits, ".", fraction, exponent);
// false for anything else and for a value that is not finite.
bool CalcReadNumber(const std::string &text, double &value);

// --- Utilities -------------------------------------------------------------------------------------------

// Copies source over destination through a temporary file beside it; a
// failed copy leaves the destination as it was and answers false.
bool Pancopyfile(const QString &source, const QString &destination);
// Keeps the five latest files in items 1 to 5 and in section "lastopen"
// (keys "1" to "5") of the settings file iniPath. An empty fileName only
// shows the stored list. Settings errors are swallowed.
void lastopenmenu(const QString &fileName, QAction *separator, QAction *item1, QAction *item2, QAction *item3,
                  QAction *item4, QAction *item5, const QString &iniPath);
// A text of '0' and '1', most significant first; empty gives 0, any other
// character -1; more than 32 digits keep the low 32 bits.
int BinToInt(const QString &text);
// digits characters, bit digits-1 (modulo 32) down to bit 0.
QString IntToBin(int value, int digits);
// Window enumeration by class name has no counterpart here: answers true
// (go on) and stores nothing.
bool EnumApps(void *window, void **found);
// True when another process holds the lock named name; otherwise this
// process takes it (MutexHandle) for its lifetime and answers false.
bool isNextInstance(const QString &name);
// The window class EnumApps looks for; nothing sets it.
extern QString FormClassName;
// The lock taken by isNextInstance.
extern std::unique_ptr<QLockFile> MutexHandle;
// Pinyin initials of the level-1 Chinese characters; other characters stay,
// blanks go.
QString GetPYString(const QString &text);
// The initial letter of the first character (GB2312 level 1), or "".
QString GetPYindexChar(const QString &text);
// x in lower-case Chinese counting numerals with n (0..8) decimals.
QString dxXuhao(double x, int n);
// x in upper-case Chinese money numerals with n (0..4) decimals.
QString dxMoney(double x, int n);
// The value of the first record "{name=value}" in text, else def.
QString GetNeed(const QString &name, const QString &text, const QString &def);
// The same for "[name=value]".
QString GetNeedzkh(const QString &name, const QString &text, const QString &def);
// GetNeed as a number; def when absent or not a number.
double GetNeedReal(const QString &name, const QString &text, double def);
// text with the record of name set to value (appended on a new line when
// absent).
QString WrNeed(const QString &name, const QString &text, const QString &value);
// Appends the names of folder's direct sub-folders to list; the count.
int ReadDirectoryNames(const QString &folder, QStringList &list);
// path + name with one "/" between; an empty path gives name.
QString SlashSep(const QString &path, const QString &name);
