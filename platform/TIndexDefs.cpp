/*
 * Index definitions keep their fields as one ";"-separated string, which FieldList splits on
 * demand. Lookups by name, by the primary flag or by leading fields scan the list in order and
 * return the first match.
 */
#include "TIndexDefs.h"

// Empty parts are dropped: " a ; ;b" gives "a" and "b".
QStringList SplitFieldNames(const QString &fields) {
    QStringList result;
    for (const QString &part : fields.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}

QStringList TIndexDef::FieldList() const { return SplitFieldNames(fields_); }

TIndexDef &TIndexDefs::Add(const QString &name, const QString &fields, TIndexOptions options) {
    defs_.append(TIndexDef(name, fields, options));
    return defs_.last();
}

TIndexDef &TIndexDefs::AddIndexDef() {
    defs_.append(TIndexDef());
    return defs_.last();
}

const TIndexDef *TIndexDefs::Find(const QString &name) const {
    for (const TIndexDef &def : defs_) {
        if (def.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

const TIndexDef *TIndexDefs::Primary() const {
    for (const TIndexDef &def : defs_) {
        if (def.Options() & ixPrimary)
            return &def;
    }
    return nullptr;
}

const TIndexDef *TIndexDefs::FindIndexForFields(const QStringList &fields) const {
    // An index qualifies when the requested names are a prefix of its own field list, compared
    // without regard to case. For example, "TemplateId;Sheet" serves "templateid" but not "Sheet".
    // An empty request matches no index.
    auto leads = [&](const TIndexDef &def) {
        const QStringList own = def.FieldList();
        if (fields.isEmpty() || own.size() < fields.size())
            return false;
        for (int i = 0; i < fields.size(); ++i) {
            if (own.at(i).compare(fields.at(i), Qt::CaseInsensitive) != 0)
                return false;
        }
        return true;
    };
    // The primary index is tried first, so it wins over a secondary index earlier in the list that
    // has the same leading fields.
    if (const TIndexDef *primary = Primary(); primary && leads(*primary))
        return primary;
    for (const TIndexDef &def : defs_) {
        if (leads(def))
            return &def;
    }
    return nullptr;
}
