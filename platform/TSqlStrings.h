#pragma once
// The statement text of a query, kept as lines (the program adds, clears
// and sets them); a change tells the query, which closes and reads its
// parameter names anew.

#include <QString>
#include <QStringList>

#include <functional>

class TSqlStrings {
public:
    void Add(const QString &line);
    void Clear();
    QString Text() const { return lines_.join(u'\n'); }
    void SetText(const QString &text);
    int Count() const { return int(lines_.size()); }
    QString Strings(int index) const { return lines_.value(index); }

    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void Changed();

    QStringList lines_;
    std::function<void()> onChange_;
};
