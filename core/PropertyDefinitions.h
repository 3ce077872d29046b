#pragma once
// The program-wide property definitions: the settings section "可用类型",
// one key per user-defined property name (in file order) whose value names
// the custom drop-down list offering values for it, empty for none. The
// property editor, the add-property dialogs and the worksheet window share
// it.
//
// Every call opens the settings file afresh. Writes raise EIniFileException.

#include <QString>
#include <QStringList>

class PropertyDefinitions {
public:
    // The program's settings file.
    PropertyDefinitions();
    explicit PropertyDefinitions(const QString &settingsFile);

    // "可用类型".
    static QString Section();

    // Property names in file order.
    QStringList Names() const;
    // The section's name=value lines in file order.
    QStringList Lines() const;

    // Whether the name is defined (letter case ignored).
    bool IsDefined(const QString &name) const;
    // The list bound to a property; empty when the name is not defined or
    // has no list. Rows take their drop-down from this when loaded.
    QString ListName(const QString &name) const;
    // The list a remembered value goes to: the bound list, or for a name
    // without definition the list named like the property itself.
    QString MemoryListName(const QString &name) const;

    // Defines name with list (empty: no list), replacing a definition.
    void Define(const QString &name, const QString &list);
    // Drops the definition; nothing happens when there is none.
    void Remove(const QString &name);

private:
    QString fileName_;
};
