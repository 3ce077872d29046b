/*
 * Replaces the size, date and type texts in a file dialog's list, acting as a proxy between the
 * dialog and its file system model. Sizes and dates are written in the program's default locale,
 * and types use the program's own names. Install reads the suffixes named by the dialog's name
 * filters into filterTypes_, sets the proxy on the dialog, and widens the size, type and date
 * columns at the name column's expense. data looks in filterTypes_ before the fixed table of
 * ProgramFileType, and passes every other role and column to the source model.
 */
#include "FileDialogColumns.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>

namespace {

// The columns of Qt's file system model.
constexpr int NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3;

// "资料管理工程文件(*.kpj)" or "Excel 工作簿 (*.xlsx *.xlsm)": the suffixes it
// names, with their description; nothing for "所有文件(*.*)".
void ReadFilter(const QString &filter, QHash<QString, QString> &types) {
    // Splits "name (patterns)" at the final parenthesised group; a filter with no text before the
    // parentheses adds nothing.
    static const QRegularExpression form(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = form.match(filter);
    const QString name = m.hasMatch() ? m.captured(1).trimmed() : QString();
    if (name.isEmpty())
        return;
    // Only plain "*.ext" patterns count, so "*.*", "*.x?" and "*.tar.*" are skipped. Suffixes are
    // lower-cased, and when two filters name the same suffix, the later filter's name wins.
    for (const QString &pattern : m.captured(2).split(u' ', Qt::SkipEmptyParts))
        if (pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2 && pattern.indexOf(u'*', 1) < 0 &&
            !pattern.contains(u'?'))
            types.insert(pattern.mid(2).toLower(), name);
}

} // namespace

// Lookup is by the lower-cased suffix, so "KPJ" and "kpj" give the same name; an unknown suffix
// gives an empty string.
QString FileDialogColumns::ProgramFileType(const QString &suffix) {
    static const QHash<QString, QString> own{
        {QStringLiteral("kpj"), QStringLiteral("资料管理工程文件")},
        {QStringLiteral("kwt"), QStringLiteral("工作表文件")},
        {QStringLiteral("kwm"), QStringLiteral("模板文件")},
        {QStringLiteral("dpd"), QStringLiteral("岚衡列表导出文件")},
        {QStringLiteral("prp"), QStringLiteral("工程属性输出文件")},
    };
    return own.value(suffix.toLower());
}

// Only the horizontal display header of the size column is renamed.
QVariant FileDialogColumns::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == SizeColumn)
        return QStringLiteral("大小");
    return QIdentityProxyModel::headerData(section, orientation, role);
}

void FileDialogColumns::Install(QFileDialog &dialog) {
    // Parented to the dialog, which deletes it.
    auto *columns = new FileDialogColumns(&dialog);
    for (const QString &filter : dialog.nameFilters())
        ReadFilter(filter, columns->filterTypes_);
    dialog.setProxyModel(columns);
    // Qt sizes the type and date columns for English ("mp3Folder",
    // "10/29/81 02:02PM"), which cuts "纯文本文档" and a date with its
    // four-digit year. They get their room from the wide name column.
    auto *files = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    // When the dialog has no such tree view, or it has fewer than four columns, only the texts
    // change and no widths are set.
    if (!files || files->header()->count() <= DateColumn)
        return;
    QHeaderView *header = files->header();
    const QFontMetrics metrics = files->fontMetrics();
    // Each column gets four average character widths of padding.
    const int margin = metrics.averageCharWidth() * 4;
    // A sample date whose day, month, hour and minute all take two digits, used to measure the
    // widest short date.
    const QString longDate = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    // A size of three digits, two decimals and a unit ("999.99 MiB").
    const QString longSize = QLocale().formattedDataSize(qint64(999.99 * 1024 * 1024));
    // Room for a common type and for each type the dialog names itself.
    int typeWidth = metrics.horizontalAdvance(QStringLiteral("纯文本文档"));
    for (const QString &name : std::as_const(columns->filterTypes_))
        typeWidth = std::max(typeWidth, metrics.horizontalAdvance(name));
    typeWidth += margin;
    const struct {
        int column, width;
    } wanted[] = {{SizeColumn, metrics.horizontalAdvance(longSize) + margin},
                  {TypeColumn, typeWidth},
                  {DateColumn, metrics.horizontalAdvance(longDate) + margin}};
    // Columns only grow. The total growth is taken from the name column, which never shrinks below
    // the type column's width: if size grows by 20 pixels and date by 30, the name column loses
    // 50.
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
    // Only display text of the size, type and date columns is replaced, and only when the source
    // is a QFileSystemModel.
    if (role != Qt::DisplayRole || !files || index.column() == NameColumn || index.column() > DateColumn)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    if (index.column() == TypeColumn) {
        const QString suffix = info.suffix().toLower();
        // Filter names win over the program's fixed names; folders, and files whose suffix neither
        // source knows, keep the model's own type text.
        const QString own = info.isFile() ? filterTypes_.value(suffix, ProgramFileType(suffix)) : QString();
        return own.isEmpty() ? QIdentityProxyModel::data(index, role) : QVariant(own);
    }
    if (index.column() == DateColumn)
        return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    // Folders have no size of their own.
    if (!info.isFile())
        return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(info.size());
}
