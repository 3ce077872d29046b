/*
 * Makes dialog buttons and their row. EnterKey::WhenFocused changes nothing and leaves the
 * button's own default settings.
 */
#include "DialogButtons.h"

#include <QHBoxLayout>

QPushButton *NewDialogButton(QWidget *dialog, const char *objectName, const QString &caption, EnterKey enter) {
    auto *button = new QPushButton(caption, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    if (enter == EnterKey::Default)
        button->setDefault(true);
    else if (enter == EnterKey::Never)
        button->setAutoDefault(false);
    return button;
}

QHBoxLayout *ButtonRow(std::initializer_list<QWidget *> buttons, std::initializer_list<QWidget *> leading) {
    auto *row = new QHBoxLayout;
    for (QWidget *widget : leading)
        row->addWidget(widget);
    // The stretch takes the spare width and pushes the buttons to the right edge.
    row->addStretch(1);
    for (QWidget *button : buttons)
        row->addWidget(button);
    return row;
}
