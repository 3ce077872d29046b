// "常用文档资料": the reference texts of "sysdoc.db", the part of a text the
// dialog hands back, and its context menu.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"
#include "TFormShowSysDoc.h"
#include "Utility.h"

#include <QAction>
#include <QFile>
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

// A table that fails while an entry is shown (here one without its text
// column) leaves the text empty with a message; nothing leaves the slot.
TEST(ReferenceTexts, ATableErrorIsReportedInTheDialog) {
    WorksheetEnvironment env;
    ASSERT_TRUE(env.ready());
    const QString folder = AppFolder() + LibFolderName;
    ASSERT_TRUE(QFile::remove(folder + u'/' + SysDocTable));
    {
        TTable table;
        table.SetDatabaseName(folder);
        table.SetTableName(SysDocTable);
        table.FieldDefs().Add("Pt", ftFloat, 0, true);
        table.FieldDefs().Add("Fpt", ftFloat);
        table.FieldDefs().Add("title", ftString, 100);
        table.FieldDefs().Add("Type", ftSmallint);
        table.FieldDefs().Add("Jj", ftBoolean);
        table.IndexDefs().Add("", "Pt", ixPrimary | ixUnique);
        table.CreateTable();
        table.Open();
        table.Append();
        table.FieldByName("Pt")->SetAsFloat(1);
        table.FieldByName("Fpt")->SetAsFloat(0);
        table.FieldByName("title")->SetAsString(QStringLiteral("条目"));
        table.FieldByName("Type")->SetAsInteger(0);
        table.FieldByName("Jj")->SetAsBoolean(false);
        table.Post();
        table.Close();
    }
    TFormShowSysDoc dialog;
    QTreeWidgetItem *entry = NodeTitled(dialog.TreeView1, QStringLiteral("条目"));
    ASSERT_NE(entry, nullptr);
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("不能读取这篇资料。")).caption(QStringLiteral("错误")).reply(1);
    EXPECT_NO_THROW(dialog.TreeView1->setCurrentItem(entry));
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_TRUE(dialog.redt1->toPlainText().isEmpty());
}
