/*
 * Records a closed worksheet in the registry's list of recent documents. findVictims first scans
 * every entry to pick the ones to delete, then Add removes them and writes a new entry under an
 * unused random name. A registry failure only shows a warning.
 */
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

void registryError(const QString &reason) {
    ShowMessageBox(QString(), QStringLiteral("注册表操作发生错误，最近使用的工作表没有记下。\n") + reason, mkWarning, mbOK);
}

// The entries to give up for a new one: every entry of the same worksheet
// (a worksheet is listed once), then, while the list would still be full,
// the oldest.
QStringList findVictims(const QString &projectPath, const QString &ptText) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // The key is opened with creation allowed, so a missing list key is made; if opening still
    // fails, no entry is given up.
    if (!reg.OpenKey(RegistryKeys::RecentDocuments(), true))
        return {};
    QStringList names;
    reg.GetKeyNames(names);
    reg.CloseKey();
    QStringList victims;
    QString oldestName;
    double oldest = 0;
    for (const QString &name : std::as_const(names)) {
        if (!reg.OpenKeyReadOnly(RegistryKeys::RecentDocuments() + u'\\' + name))
            continue;
        if (reg.ReadString(QStringLiteral("project")) == projectPath && reg.ReadString(QStringLiteral("pt")) == ptText) {
            victims.append(name);
        } else {
            const std::optional<double> time = KeyText::ToDouble(reg.ReadString(QStringLiteral("time")));
            // An unreadable time counts as minus infinity, so that entry is taken as the oldest;
            // the strict comparison below keeps the first listed on equal times.
            const double t = time ? *time : -std::numeric_limits<double>::infinity();
            if (oldestName.isEmpty() || t < oldest) {
                oldestName = name;
                oldest = t;
            }
        }
        reg.CloseKey();
    }
    // Counts the entries left after the duplicates go; at the limit one more must go. If
    // MaxRecentDocuments were 10 and 10 other entries existed, the oldest would go and the new
    // entry would make 10 again.
    if (names.size() - victims.size() >= MaxRecentDocuments && !oldestName.isEmpty())
        victims.append(oldestName);
    return victims;
}

} // namespace

void Add(const QString &projectPath, const QString &docName, double pt) {
    // The key is turned into text once, so it is compared and stored as the same text.
    const QString ptText = KeyText::FromDouble(pt);
    try {
        for (const QString &victim : findVictims(projectPath, ptText)) {
            TRegistry reg(HKEY_LOCAL_MACHINE);
            if (!reg.OpenKey(RegistryKeys::RecentDocuments(), false) || !reg.DeleteKey(victim))
                registryError(reg.LastError());
            reg.CloseKey();
        }

        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(RegistryKeys::RecentDocuments(), true)) {
            registryError(reg.LastError());
            return;
        }
        QString name;
        // Random names are drawn again until one is not yet a subkey.
        do
            name = RandomLetters(4);
        while (reg.KeyExists(name));
        if (!reg.OpenKey(name, true)) {
            registryError(reg.LastError());
            return;
        }
        reg.WriteString(QStringLiteral("time"), KeyText::FromDouble(DateTimeNumber::now()));
        reg.WriteString(QStringLiteral("project"), projectPath);
        reg.WriteString(QStringLiteral("docname"), docName);
        reg.WriteString(QStringLiteral("pt"), ptText);
        reg.CloseKey();
    } catch (const ERegistryException &e) {
        registryError(e.message());
    }
}

} // namespace RecentDocuments
