#pragma once
// Tip texts as the rich-text boxes read them: a small RTF document in the
// GB18030 code page, a bold heading and one paragraph per line.

#include <QByteArray>
#include <QString>

namespace RichTextTips {

// The RTF bytes of a heading and plain lines ("\n" separates paragraphs);
// empty bytes for an empty text.
QByteArray toRtf(const QString &heading, const QString &text);

} // namespace RichTextTips
