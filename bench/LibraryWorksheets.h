#pragma once
// Fills a new project with worksheets copied from the library's templates,
// used in turn, for the benchmarks that need a large project.

#include "AppFolder.h"
#include "DbTreeView.h"
#include "NodeRec.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace BenchSupport {

// Adds count worksheets under the library's templates (as the navigator
// adds them) to project, whose tree is tree, in one transaction.
inline void addLibraryWorksheets(ProjectFile *project, QTreeWidget &tree, int count) {
    TTable library;
    library.SetDatabaseName(AppFolder() + LibFolderName);
    library.SetTableName(SysTemplateTable);
    library.Open();
    QList<QPair<double, QString>> templates;
    for (library.First(); !library.Eof(); library.Next()) {
        const QString file = library.FieldByName(QStringLiteral("FileName"))->AsString();
        // The library marks templates with 0 (its own rows) or 2 (as in the
        // pattern table).
        const int type = library.FieldByName(QStringLiteral("Type"))->AsInteger();
        if ((type == 0 || type == ntTemplate) && !file.isEmpty() &&
            QFileInfo::exists(AppFolder() + LibFolderName + u'/' + file + QStringLiteral(".cll")))
            templates.append({library.FieldByName(QStringLiteral("Pt"))->AsFloat(), file});
    }
    library.Close();

    project->table->StartTransaction();
    for (int i = 0; i < count && !templates.isEmpty(); ++i) {
        const auto &[templatePt, file] = templates.at(i % templates.size());
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(&tree); *it && !node; ++it)
            if (GetNodeRec(*it) && GetNodeRec(*it)->Pt == templatePt)
                node = *it;
        if (!node)
            continue;
        tree.setCurrentItem(node);
        double pt = 0;
        InsertNodeRecord(&tree, project->table.get(), true, QStringLiteral("Title"), QStringLiteral("工作表%1").arg(i), pt,
                         ntWorksheet, templatePt);
        const QString base = QStringLiteral("W%1").arg(i, 7, 10, QLatin1Char('0'));
        QFile::copy(AppFolder() + LibFolderName + u'/' + file + QStringLiteral(".cll"),
                    project->GetWorkFolder() + u'/' + base + QStringLiteral(".cll"));
        project->table->FindKey({pt});
        project->table->Edit();
        project->table->FieldByName(QStringLiteral("FileName"))->SetAsString(base);
        project->table->Post();
    }
    project->table->Commit();
}

} // namespace BenchSupport
