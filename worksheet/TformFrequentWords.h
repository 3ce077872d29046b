#pragma once
// "常用词语": picks one saved phrase (the keys of the settings section
// "常用短语", in file order). OK without a choice says so and stays open; a
// double click on a phrase is OK. The caller appends Word() after a result
// of 1.

#include <QDialog>

class QListWidget;
class QPushButton;

class TformFrequentWords : public QDialog {
    Q_OBJECT
public:
    explicit TformFrequentWords(QWidget *owner = nullptr);

    // The chosen phrase.
    QString Word() const;

    QListWidget *lstWords = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public slots:
    void btnOKClick();
    void lstWordsDblClick();
    void reject() override;
};
