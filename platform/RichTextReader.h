#pragma once
// Loads the content of the program's rich-text boxes (template tips,
// reference texts) into a QTextDocument, as the rich edit box did: bytes that
// start with "{\rtf" are read as RTF, anything else is plain text.
//
// RTF: paragraphs (\par, \pard, \ql \qc \qr \qj), line breaks and tabs,
// bold, italic, underline, strike-out, \plain, text and background colours
// from the colour table, font sizes (\fs), font names from the font table,
// \'xx bytes (decoded in GB18030, or Latin-1 for a Western \ansicpg1252
// document's fonts of the ANSI character set), \uN with its \ucN fallback
// characters skipped, a few named characters (\emdash, \bullet, quotes ...).
// Headers, pictures, objects, field instructions and every \* destination
// the reader does not know are skipped; \bin data is stepped over. A damaged
// document (unbalanced braces, truncated escapes, deep nesting) gives what
// could be read and never fails.
//
// Plain text: GB18030, or UTF-8 / UTF-16 when the bytes start with the
// matching byte-order mark.

#include <QByteArray>

class QTextDocument;

class RichTextReader {
public:
    // True when bytes (after leading blanks) start with "{\rtf".
    static bool isRichText(const QByteArray &bytes);

    // Replaces the document's content with bytes read as above.
    static void load(const QByteArray &bytes, QTextDocument *document);
};
