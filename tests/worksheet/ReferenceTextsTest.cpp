// "常用文档资料": the reference texts of "sysdoc.db", the part of a text the
// dialog hands back, and its context menu.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "SysDataDef.h"
#include "TFormShowSysDoc.h"
#include "Utility.h"

#include <QAction>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

QTreeWidgetItem *NodeTitled(QTreeWidget *tree, const QString &title) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == title)
            return *it;
    return nullptr;
}

} // namespace

// The tree nests the entries under their folders; an entry shows its text;
// OK hands back the selected part, or the whole text with CR LF line breaks
// when nothing is selected; copy is offered only with a selection; and the
// shared table is left exactly as it was.
TEST(ReferenceTexts, ChosenTextAndTheTableUntouched) {
    WorksheetEnvironment env;
    ASSERT_TRUE(env.ready());
    const QString table = AppFolder() + LibFolderName + u'/' + SysDocTable;
    const QByteArray before = TestHome::readBytes(table);
    ASSERT_FALSE(before.isEmpty());
    {
        TFormShowSysDoc dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("常用文档资料"));
        EXPECT_EQ(dialog.TreeView1->topLevelItemCount(), 3);
        QTreeWidgetItem *entry = NodeTitled(dialog.TreeView1, QStringLiteral("5.0.1 检验批质量验收合格"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->parent()->text(0), QStringLiteral("建筑工程施工质量验收统一标准 GB 50300—2013"));
        dialog.TreeView1->setCurrentItem(entry);
        const QString text = dialog.redt1->toPlainText();
        ASSERT_TRUE(text.contains(QStringLiteral("1 主控项目的质量经抽样检验均应合格；")));

        dialog.pm1Popup();
        EXPECT_FALSE(dialog.mnuCopy->isEnabled());
        QTextCursor cursor(dialog.redt1->document());
        const int at = text.indexOf(QStringLiteral("主控项目"));
        cursor.setPosition(at);
        cursor.setPosition(at + 4, QTextCursor::KeepAnchor);
        dialog.redt1->setTextCursor(cursor);
        dialog.pm1Popup();
        EXPECT_TRUE(dialog.mnuCopy->isEnabled());
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(dialog.chosenText, QStringLiteral("主控项目"));

        cursor.clearSelection();
        dialog.redt1->setTextCursor(cursor);
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.chosenText, QString(text).replace(u'\n', QStringLiteral("\r\n")));
        EXPECT_TRUE(dialog.chosenText.contains(QStringLiteral("规定：\r\n1 主控项目")));
    }
    EXPECT_EQ(TestHome::readBytes(table), before);
}
