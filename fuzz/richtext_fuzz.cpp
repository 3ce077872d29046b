// Fuzz target: the rich-text reader (RTF, or plain text in GB18030, UTF-8
// or UTF-16). The document read is laid out as the text boxes show it.

#include "FuzzSupport.h"

#include "RichTextReader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QTextDocument document;
    RichTextReader::load(FuzzBytes(data, size), &document);
    document.setTextWidth(300);
    // One picture for the whole run.
    static QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    document.drawContents(&p, QRectF(0, 0, 300, 200));
    document.toPlainText();
    return 0;
}
