#include "ReadEntryNumber.h"

#include "Unitpfunction.h"

bool ReadEntryNumber(const QString &text, double &value) {
    QString plain = text;
    // The sign alone on the first line: read it with what follows.
    if (text.size() > 3 && (text.at(0) == u'+' || text.at(0) == u'-') && text.at(1) == u'\r' && text.at(2) == u'\n' &&
        (text.at(3).isDigit() || text.at(3) == u'.'))
        plain = text.at(0) + text.mid(3);
    return CalcReadNumber(plain.toStdString(), value);
}
