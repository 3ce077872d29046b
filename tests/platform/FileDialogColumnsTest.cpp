// The program's file dialogs name its own file types and show a file's size
// whole.

#include "FileDialogColumns.h"
#include "ProgramFont.h"

#include "DialogListing.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

bool Write(const QString &path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

} // namespace

TEST(FileDialogColumns, NamesTheProgramsTypesAndShowsSizesWhole) {
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("一号楼.kpj"));
    const QString worksheet = dir.filePath(QStringLiteral("一层.KWT"));
    const QString list = dir.filePath(QStringLiteral("清单.dpd"));
    ASSERT_TRUE(Write(project, 810000)); // "791 KiB"
    ASSERT_TRUE(Write(worksheet, 10));
    ASSERT_TRUE(Write(list, 10));
    // The program's font for its windows.
    const QFont old = QApplication::font();
    QFont font(ProgramFont::Family());
    font.setPixelSize(12);
    QApplication::setFont(font);
    QFileDialog dialog(nullptr, QStringLiteral("打开"), dir.path(),
                       QStringLiteral("岚衡资料管理工程清单(*.dpd);;所有文件(*.*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    // Qt sizes the column for "128.88 GB" in the dialog's font, or takes the
    // width an earlier dialog left in its settings: here one too narrow.
    auto *files = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    files->header()->resizeSection(1, files->fontMetrics().horizontalAdvance(QStringLiteral("79 KiB")));
    FileDialogColumns::Install(dialog);
    dialog.selectNameFilter(QStringLiteral("所有文件(*.*)"));
    dialog.show();

    const struct {
        QString file, type;
    } types[] = {
        {project, QStringLiteral("资料管理工程文件")},
        {worksheet, QStringLiteral("工作表文件")},
        {list, QStringLiteral("岚衡资料管理工程清单")}, // as the dialog's own filter calls it
    };
    for (const auto &t : types)
        EXPECT_EQ(DialogListedText(dialog, t.file, 2), t.type) << t.file.toStdString();
    EXPECT_GT(files->header()->sectionSize(2), files->fontMetrics().horizontalAdvance(QStringLiteral("岚衡资料管理工程清单")) + 12);

    const QString size = DialogListedText(dialog, project, 1);
    ASSERT_FALSE(size.isEmpty());
    // Wider than the text with the cell's margins, so nothing is elided.
    EXPECT_GT(files->header()->sectionSize(1), files->fontMetrics().horizontalAdvance(size) + 12) << size.toStdString();
    EXPECT_GT(files->header()->sectionSize(1),
              files->fontMetrics().horizontalAdvance(QLocale().formattedDataSize(qint64(999.99 * 1024 * 1024))));
    dialog.close();
    QApplication::setFont(old);
}
