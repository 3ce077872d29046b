#pragma once
// The program's application object: an exception that escapes an event
// handler is shown with the application's exception display (the message
// in an error box captioned with the application title) and the program
// goes on, as the class library's default handler did.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an exception's message (an empty one for an unknown exception).
    static void ShowException(const QString &message);
};
