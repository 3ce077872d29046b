// The recent-project and recent-worksheet menus, filled from the key store.

#include "Utility.h"

#include "CenterController.h"
#include "IMainWindow.h"
#include "KeyText.h"
#include "ProgramGlobals.h"
#include "RecentDocItem.h"
#include "RegistryKeys.h"
#include "TRegistry.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>


namespace {

// A menu caption showing text as it stands ("&" is no mnemonic).
QString plainCaption(const QString &text) {
    QString caption = text;
    caption.replace(u'&', QStringLiteral("&&"));
    return caption;
}

void sortNames(QStringList &names) {
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void insertOnTop(QMenu *menu, QAction *action) {
    const QList<QAction *> actions = menu->actions();
    menu->insertAction(actions.isEmpty() ? nullptr : actions.first(), action);
}

void addNone(QMenu *menu) {
    QAction *none = menu->addAction(QStringLiteral("无"));
    none->setEnabled(false);
}

void fillRecentProjects(QMenu *menu) {
    // Listing changes nothing: a list never written is empty.
    TRegistry reg(HKEY_LOCAL_MACHINE);
    QStringList names;
    if (reg.OpenKeyReadOnly(RegistryKeys::RecentProjects()))
        reg.GetValueNames(names);
    menu->clear();
    if (names.isEmpty()) {
        addNone(menu);
        return;
    }
    sortNames(names);
    for (const QString &name : names) {
        auto *item = new QAction(plainCaption(reg.ReadString(name)), menu);
        item->setData(reg.ReadString(name));
        QObject::connect(item, &QAction::triggered, item, [item] {
            if (IMainWindow *main = ProgramGlobals::formMain())
                main->RecentProjectClick(item);
        });
        insertOnTop(menu, item);
    }
}

} // namespace

void FillRecentProjectsMenu(QMenu *item) {
    if (item)
        fillRecentProjects(item);
}

void FillRecentProjectsPopup(QMenu *menu) {
    if (menu)
        fillRecentProjects(menu);
}

void FillRecentDocumentsMenu(QMenu *item) {
    if (!item)
        return;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    QStringList names;
    if (reg.OpenKeyReadOnly(RegistryKeys::RecentDocuments()))
        reg.GetKeyNames(names);
    item->clear();
    reg.CloseKey();
    if (names.isEmpty()) {
        addNone(item);
        return;
    }
    // Oldest first, each put on top: the newest heads the menu.
    sortNames(names);
    QList<std::pair<double, QString>> byTime;
    for (const QString &name : std::as_const(names)) {
        double time = -std::numeric_limits<double>::infinity();
        if (reg.OpenKeyReadOnly(RegistryKeys::RecentDocuments() + u'\\' + name)) {
            if (const std::optional<double> t = KeyText::ToDouble(reg.ReadString(QStringLiteral("time"))))
                time = *t;
            reg.CloseKey();
        }
        byTime.append({time, name});
    }
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    names.clear();
    for (const auto &entry : std::as_const(byTime))
        names.append(entry.second);
    CenterController *controller = ProgramGlobals::centerController();
    if (controller)
        controller->ClearRecentDocs();
    int index = 0;
    for (const QString &name : names) {
        if (!reg.OpenKeyReadOnly(RegistryKeys::RecentDocuments() + u'\\' + name))
            continue;
        // An entry whose key is no number is left out rather than ending
        // the rebuild.
        const std::optional<double> pt = KeyText::ToDouble(reg.ReadString(QStringLiteral("pt")));
        if (!pt)
            continue;
        auto *action = new QAction(plainCaption(reg.ReadString(QStringLiteral("docname"))), item);
        if (controller) {
            controller->AddRecentDoc(new RecentDocItem{reg.ReadString(QStringLiteral("project")), *pt});
            action->setData(index++);
        }
        QObject::connect(action, &QAction::triggered, action, [action] {
            if (IMainWindow *main = ProgramGlobals::formMain())
                main->RecentDocumentClick(action);
        });
        insertOnTop(item, action);
    }
    reg.CloseKey();
}
