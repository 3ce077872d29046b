#pragma once
// One entry of the recent-worksheet menu: the project file and the node key
// of the worksheet. Owned by CenterController::recentDocs until the menu is
// rebuilt.

#include <QString>

struct RecentDocItem {
    QString projectFile;
    double pt = 0;
};
