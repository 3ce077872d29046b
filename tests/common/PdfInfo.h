#pragma once
// What pdfinfo reports of a PDF file: its pages, the size of the first page
// and the document's title.

#include <QString>

struct PdfInfo {
    int pages = -1;                // -1: pdfinfo could not read the file
    double width = 0, height = 0;  // points
    QString title;
};

PdfInfo ReadPdfInfo(const QString &path);
