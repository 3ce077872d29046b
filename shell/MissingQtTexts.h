#pragma once
// The few texts of Qt's own dialogs that its Chinese translation (qtbase_zh_CN)
// leaves in English: the file dialog's type of a folder and of a drive.
// Installed before that translation, it is asked only for what the
// translation does not give.

#include <QTranslator>

class MissingQtTexts : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
