#include "FileDialogColumns.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace {

// The columns of Qt's file system model.
constexpr int NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3;

} // namespace

void FileDialogColumns::Install(QFileDialog &dialog) {
    dialog.setProxyModel(new FileDialogColumns(&dialog));
    // Qt sizes the type and date columns for English ("mp3Folder",
    // "10/29/81 02:02PM"), which cuts "纯文本文档" and a date with its
    // four-digit year. They get their room from the wide name column.
    auto *files = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!files || files->header()->count() <= DateColumn)
        return;
    QHeaderView *header = files->header();
    const QFontMetrics metrics = files->fontMetrics();
    const int margin = metrics.averageCharWidth() * 4;
    const QString longDate = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    const int typeWidth = metrics.horizontalAdvance(QStringLiteral("纯文本文档")) + margin;
    const struct {
        int column, width;
    } wanted[] = {{TypeColumn, typeWidth}, {DateColumn, metrics.horizontalAdvance(longDate) + margin}};
    int more = 0;
    for (const auto &w : wanted)
        if (header->sectionSize(w.column) < w.width) {
            more += w.width - header->sectionSize(w.column);
            header->resizeSection(w.column, w.width);
        }
    if (more > 0)
        header->resizeSection(NameColumn, std::max(header->sectionSize(NameColumn) - more, typeWidth));
}

QVariant FileDialogColumns::data(const QModelIndex &index, int role) const {
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != SizeColumn && index.column() != DateColumn))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    if (index.column() == DateColumn)
        return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    // Folders have no size of their own.
    if (!info.isFile())
        return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(info.size());
}
