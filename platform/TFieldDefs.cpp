/*
 * Keeps a list of field definitions and looks them up by name with a linear, case-insensitive
 * scan; when a name repeats, IndexOf and Find give the first match.
 */
#include "TFieldDefs.h"

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required) {
    defs_.append(TFieldDef(name, type, size, required));
    // The returned reference points into the list, and a later append may move the list's items.
    return defs_.last();
}

TFieldDef &TFieldDefs::AddFieldDef() {
    defs_.append(TFieldDef());
    return defs_.last();
}

int TFieldDefs::IndexOf(const QString &name) const {
    for (int i = 0; i < defs_.size(); ++i) {
        if (defs_.at(i).Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const TFieldDef *TFieldDefs::Find(const QString &name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &defs_.at(i);
}
