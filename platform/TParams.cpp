/*
 * Parameters are held through shared pointers, so Rebuild can carry an existing parameter object,
 * with its value and bound state, into the new list. Name lookups ignore case.
 */
#include "TParams.h"

#include "EDatabaseError.h"

void TParam::SetValue(const QVariant &value) {
    value_ = value;
    // Any value, null included, marks the parameter bound; the query refuses to run while a
    // parameter it uses is unbound.
    bound_ = true;
}

void TParam::Clear() {
    value_ = QVariant();
    bound_ = true;
}

TParam *TParams::FindParam(const QString &name) const {
    for (const auto &param : params_) {
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    }
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const {
    if (TParam *param = FindParam(name))
        return param;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::Rebuild(const QStringList &names) {
    QList<std::shared_ptr<TParam>> next;
    for (const QString &name : names) {
        bool seen = false;
        // A name repeated in another case is skipped, so ":Id" followed by ":id" leaves one
        // parameter named "Id".
        for (const auto &param : next)
            seen = seen || param->Name().compare(name, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        std::shared_ptr<TParam> kept;
        for (const auto &param : params_) {
            if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
                kept = param;
        }
        next.append(kept ? kept : std::make_shared<TParam>(name));
    }
    params_ = next;
}
