#pragma once
// Named parameters of a query (":title" in the statement), through which
// every value from outside reaches SQLite.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TParam {
public:
    explicit TParam(const QString &name) : name_(name) {}

    QString Name() const { return name_; }
    // Whether a value (null included, by Clear) was given.
    bool Bound() const { return bound_; }
    bool IsNull() const { return value_.isNull(); }

    QVariant Value() const { return value_; }
    void SetValue(const QVariant &value);
    QString AsString() const { return value_.toString(); }
    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(int value) { SetValue(qlonglong(value)); }
    void SetAsLargeInt(qint64 value) { SetValue(qlonglong(value)); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    void SetAsBlob(const QByteArray &value) { SetValue(value); }
    // Binds null.
    void Clear();

private:
    QString name_;
    QVariant value_;
    bool bound_ = false;
};

class TParams {
public:
    int Count() const { return int(params_.size()); }
    TParam *Items(int index) const { return params_.at(index).get(); }
    // The parameter of that name (any case), or null.
    TParam *FindParam(const QString &name) const;
    // Raises EDatabaseError naming the parameter when there is none.
    TParam *ParamByName(const QString &name) const;

    // Makes the list the given names (first spelling kept), keeping the
    // values of parameters whose name stays.
    void Rebuild(const QStringList &names);

private:
    QList<std::shared_ptr<TParam>> params_;
};
