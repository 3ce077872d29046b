#include "RecentDocuments.h"

#include "DateTimeNumber.h"
#include "ERegistryException.h"
#include "KeyText.h"
#include "RegistryKeys.h"
#include "SysDataDef.h"
#include "TRegistry.h"
#include "Utility.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace RecentDocuments {

namespace {

void registryError() { ShowMessageBox(QString(), QStringLiteral("注册表操作发生错误。"), mkWarning, mbOK); }

// The entry to give up for a new one: one of the same worksheet, else the
// oldest; none while the list is not full.
QString findVictim(const QString &projectPath, const QString &ptText) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(RegistryKeys::RecentDocuments(), true))
        return QString();
    QStringList names;
    reg.GetKeyNames(names);
    reg.CloseKey();
    if (names.size() < MaxRecentDocuments)
        return QString();
    QString victim;
    double oldest = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (!reg.OpenKeyReadOnly(RegistryKeys::RecentDocuments() + u'\\' + names.at(i)))
            continue;
        if (reg.ReadString(QStringLiteral("project")) == projectPath && reg.ReadString(QStringLiteral("pt")) == ptText) {
            victim = names.at(i);
            reg.CloseKey();
            break;
        }
        const std::optional<double> time = KeyText::ToDouble(reg.ReadString(QStringLiteral("time")));
        const double t = time ? *time : -std::numeric_limits<double>::infinity();
        if (victim.isEmpty() || t < oldest) {
            victim = names.at(i);
            oldest = t;
        }
        reg.CloseKey();
    }
    return victim;
}

} // namespace

void Add(const QString &projectPath, const QString &docName, double pt) {
    const QString ptText = KeyText::FromDouble(pt);
    try {
        const QString victim = findVictim(projectPath, ptText);
        if (!victim.isEmpty()) {
            TRegistry reg(HKEY_LOCAL_MACHINE);
            if (!reg.OpenKey(RegistryKeys::RecentDocuments(), false) || !reg.DeleteKey(victim))
                registryError();
            reg.CloseKey();
        }

        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(RegistryKeys::RecentDocuments(), true)) {
            registryError();
            return;
        }
        QString name;
        do
            name = RandomLetters(4);
        while (reg.KeyExists(name));
        if (!reg.OpenKey(name, true)) {
            registryError();
            return;
        }
        reg.WriteString(QStringLiteral("time"), KeyText::FromDouble(DateTimeNumber::now()));
        reg.WriteString(QStringLiteral("project"), projectPath);
        reg.WriteString(QStringLiteral("docname"), docName);
        reg.WriteString(QStringLiteral("pt"), ptText);
        reg.CloseKey();
    } catch (const ERegistryException &) {
        registryError();
    }
}

} // namespace RecentDocuments
