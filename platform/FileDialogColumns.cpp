#include "FileDialogColumns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

namespace {

// The columns of Qt's file system model.
constexpr int SizeColumn = 1, TypeColumn = 2, DateColumn = 3;

} // namespace

void FileDialogColumns::Install(QFileDialog &dialog) {
    dialog.setProxyModel(new FileDialogColumns(&dialog));
    // Qt's type column is cut for Chinese types ("纯…档"); make room for
    // the common ones.
    if (auto *files = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = files->header();
        const int wanted = files->fontMetrics().horizontalAdvance(QStringLiteral("纯文本文档")) +
                           files->fontMetrics().averageCharWidth() * 4;
        if (header->count() > TypeColumn && header->sectionSize(TypeColumn) < wanted)
            header->resizeSection(TypeColumn, wanted);
    }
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
