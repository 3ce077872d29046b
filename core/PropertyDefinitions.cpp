/*
 * Reads and writes the 可用类型 section through a TIniFile opened on the chosen settings file for each
 * call, so nothing but the file name is kept between calls.
 */
#include "PropertyDefinitions.h"

#include "AppFolder.h"
#include "TIniFile.h"

PropertyDefinitions::PropertyDefinitions() : fileName_(AppFolder::settingsFile()) {}

PropertyDefinitions::PropertyDefinitions(const QString &settingsFile) : fileName_(settingsFile) {}

QString PropertyDefinitions::Section() { return QStringLiteral("可用类型"); }

QStringList PropertyDefinitions::Names() const {
    QStringList names;
    TIniFile(fileName_).ReadSection(Section(), names);
    return names;
}

QStringList PropertyDefinitions::Lines() const {
    QStringList lines;
    TIniFile(fileName_).ReadSectionValues(Section(), lines);
    return lines;
}

bool PropertyDefinitions::IsDefined(const QString &name) const {
    return TIniFile(fileName_).ValueExists(Section(), name);
}

QString PropertyDefinitions::ListName(const QString &name) const {
    // The default is empty, so an undefined name and one defined with no list read alike.
    return TIniFile(fileName_).ReadString(Section(), name, QString());
}

QString PropertyDefinitions::MemoryListName(const QString &name) const {
    // Unlike ListName, a name with no key gives the name itself: an undefined 颜色 gives 颜色.
    return TIniFile(fileName_).ReadString(Section(), name, name);
}

void PropertyDefinitions::Define(const QString &name, const QString &list) {
    TIniFile(fileName_).WriteString(Section(), name, list);
}

void PropertyDefinitions::Remove(const QString &name) { TIniFile(fileName_).DeleteKey(Section(), name); }
