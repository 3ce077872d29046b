#pragma once
// The program's application object: an exception that escapes an event
// handler is shown with the application's exception display (an error box
// captioned with the application title, in the clerk's words) and the
// program goes on, as the class library's default handler did.

#include <QApplication>

#include <exception>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an exception's message (an empty one for an unknown exception).
    static void ShowException(const QString &message);
    // Shows an exception in the clerk's words (ExceptionText), its own text
    // in the details.
    static void ShowException(const std::exception &e);
    // What the clerk reads for an exception: the program's own Chinese
    // message (EProjectError, an archive failure with its cause) as it
    // stands; running out of memory as such; anything else as an operation
    // that did not complete. Never the exception's English text.
    static QString ExceptionText(const std::exception &e);
};
