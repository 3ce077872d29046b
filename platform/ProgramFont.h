#pragma once
// The one choice of font for the program's texts: cells on the screen, in
// print and in exported pictures, and the windows. A family counts only for
// what it really draws: every family is tried by drawing the probe
// characters (the symbols construction records use, ℃ ㎡ ㎜ Φ ° ± ≤ ≥ ① …)
// into an image, so that a font whose glyph for a character it claims is
// empty never stands first.

#include <QString>
#include <QStringList>

namespace ProgramFont {

// The characters every chosen family must draw with ink.
QString ProbeCharacters();

// The characters of text, each of which family claims and yet draws
// nothing (without falling back to another family); empty for a family that
// is not installed.
QString BlankCharacters(const QString &family, const QString &text);
// The characters of text that family has no glyph for at all.
QString MissingCharacters(const QString &family, const QString &text);

// The family for the program's texts: the first installed of 宋体, SimSun,
// WenQuanYi Zen Hei, Noto Sans CJK SC, WenQuanYi Micro Hei and a few more
// CJK families that draws every probe character, else the installed CJK
// family that draws the most of them; empty when no CJK family is
// installed. Chosen once per run.
QString Family();

// The family list for a text the document sets in named: named first
// unless it claims a probe character it draws blank (a named family that
// simply lacks a character leaves it to the next), then Family(). Safe to
// call from any thread.
QStringList Families(const QString &named);

} // namespace ProgramFont
