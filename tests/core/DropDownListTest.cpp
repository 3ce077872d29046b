// The custom drop-down lists: the list file and its default lists, the list
// editor's item and list commands, saving, ".dpd" export and import, and the
// list picker with its new-list command.

#include "CoreTestSupport.h"

#include "DropDownListFile.h"
#include "EIniFileException.h"
#include "Gb18030.h"
#include "MessageBoxFlags.h"
#include "MessageDialogTypes.h"
#include "ProcessorTime.h"
#include "ProgramGlobals.h"
#include "SanitizedBuild.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TestHome.h"
#include "TformDropDownListSet.h"
#include "TformSelectDropDownList.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace coretest;

namespace {

// A file that is missing or cannot be opened reads as an empty array, so a comparison with
// expected bytes fails instead of the test stopping.
QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixtures are encoded with Gb18030, the same encoding the expected file bytes below use. A failed
// ASSERT inside this void helper returns only from the helper, so the calling test goes on.
void writeText(const QString &path, const QString &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Gb18030::encode(text));
}

// Gives the widget's rows in display order, so a test can compare the visible box with the model
// in listItems.
QStringList rows(const QListWidget *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->item(i)->text());
    return out;
}

class DropDownListTest : public ::testing::Test {
protected:
    // Fixtures are written to the same path that the editor, the picker and a default-constructed
    // DropDownListFile read, as the checks below rely on.
    QString listFile() const { return DropDownListFile::DefaultFileName(); }

    // A list file with persons (张三, 李四), firms (岚衡建设) and an empty list.
    void writeLists() {
        // Each list is a "[name]" header and each item a "text=" key with an empty value, with
        // CRLF line ends. 材料 has no items, so it exists only as a header.
        writeText(listFile(), QStringLiteral("[常用人名]\r\n张三=\r\n李四=\r\n[常用单位名称]\r\n岚衡建设=\r\n[材料]\r\n"));
    }

    // The editor's lists as "name: item, item".
    static QStringList snapshot(const TformDropDownListSet &form) {
        // listItems.value(i) yields an empty list when listItems is shorter than listNames, so a
        // list without items shows as "name: " and nothing is read out of range.
        QStringList out;
        for (qsizetype i = 0; i < form.listNames.size(); ++i)
            out.append(form.listNames.at(i) + QStringLiteral(": ") + form.listItems.value(i).join(QStringLiteral(", ")));
        return out;
    }

    // The file's lists in the same form.
    static QStringList fileSnapshot(const QString &path) {
        // Reads through DropDownListFile, so the order of the snapshot is the order ListNames
        // gives for the file on disk.
        DropDownListFile file(path);
        QStringList out;
        for (const QString &name : file.ListNames())
            out.append(name + QStringLiteral(": ") + file.Items(name).join(QStringLiteral(", ")));
        return out;
    }

    // Queued replies for the modal dialogs the code opens; each expect call is answered when a
    // matching dialog appears, and pending() counts those not yet used.
    TestHome home;
    // Holds export and import targets apart from the default list file.
    QTemporaryDir files;
    ScriptedAnswerer answers;
};

// --- The file -------------------------------------------------------------------------------

TEST_F(DropDownListTest, EditorCreatesTheDefaultFile) {
    // Precondition: no list file yet. Constructing the editor alone writes the two default lists
    // as bare headers.
    ASSERT_FALSE(QFile::exists(listFile()));
    TformDropDownListSet form;
    EXPECT_EQ(readBytes(listFile()), Gb18030::encode(QStringLiteral("[常用人名]\r\n[常用单位名称]\r\n")));
    EXPECT_EQ(form.listNames, QStringList({QStringLiteral("常用人名"), QStringLiteral("常用单位名称")}));
    EXPECT_EQ(form.lstDropListName->currentRow(), 0);
    EXPECT_EQ(form.CurrentList(), 0);
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("自定义下拉列表"));
}

TEST_F(DropDownListTest, ListFileKeepsItemsInOrderAndEmptyListsAsHeaders) {
    // A file of its own in the temporary folder, so the default list file plays no part here.
    DropDownListFile file(files.filePath(QStringLiteral("a.dpd")));
    // Items are written in the order given (乙 before 甲), not sorted, and the empty list is kept as
    // a header.
    file.WriteLists({QStringLiteral("人"), QStringLiteral("空")}, {{QStringLiteral("乙"), QStringLiteral("甲")}, {}});
    EXPECT_EQ(readBytes(file.FileName()), Gb18030::encode(QStringLiteral("[人]\r\n乙=\r\n甲=\r\n[空]\r\n")));
    file.AddItem(QStringLiteral("人"), QStringLiteral("丙"));
    file.AddItem(QStringLiteral("人"), QStringLiteral("乙")); // already there
    file.CreateEmptyList(QStringLiteral("人"));                // exists: untouched
    EXPECT_EQ(file.Items(QStringLiteral("人")), QStringList({"乙", "甲", "丙"}));
    EXPECT_TRUE(file.HasList(QStringLiteral("空")));
    // An unknown list name gives an empty list, not an error.
    EXPECT_TRUE(file.Items(QStringLiteral("无")).isEmpty());
}

// --- Items -------------------------------------------------------------------------------------

TEST_F(DropDownListTest, AddItemRefusesEmptyDuplicateAndUnstorableTexts) {
    writeLists();
    TformDropDownListSet form;
    // Each refused text is answered with its message and icon. The first list must stay unchanged
    // each time, and whitespace alone counts as empty.
    const struct {
        QString text;
        QString message;
        unsigned icon;
    } refused[] = {
        {QString(), QStringLiteral("列表值不能为空，请重新填写列表值。"), MB_ICONERROR},
        {QStringLiteral("   "), QStringLiteral("列表值不能为空，请重新填写列表值。"), MB_ICONERROR},
        {QStringLiteral("张三"), QStringLiteral("列表值已经存在，不需要添加。"), MB_ICONWARNING},
        {QStringLiteral("a=b"), QStringLiteral("列表值不能包含“=”，也不能以“[”或“;”开头。"), MB_ICONERROR},
        {QStringLiteral("[x"), QStringLiteral("列表值不能包含“=”，也不能以“[”或“;”开头。"), MB_ICONERROR},
    };
    for (const auto &c : refused) {
        // The reply is queued before the click because the message box is modal and opens during
        // the click.
        answers.expectMessageBox(c.message).icon(int(c.icon)).reply(IDOK);
        form.Edit1->setText(c.text);
        ScriptedAnswerer::click(&form, QStringLiteral("btnAdd"));
        EXPECT_EQ(form.listItems.first(), QStringList({"张三", "李四"})) << c.text.toStdString();
    }
    // Letter case does not make an item new.
    form.lstDropListName->setCurrentRow(1);
    // Puts "Lanheng" into the model and the box directly, without btnAdd, so that the case check
    // below has an item to collide with.
    form.listItems[1].append(QStringLiteral("Lanheng"));
    form.ListBox1->addItem(QStringLiteral("Lanheng"));
    answers.expectMessageBox(QStringLiteral("列表值已经存在，不需要添加。")).reply(IDOK);
    form.Edit1->setText(QStringLiteral("LANHENG"));
    ScriptedAnswerer::click(&form, QStringLiteral("btnAdd"));
    // Still 岚衡建设 and Lanheng: "LANHENG" matched "Lanheng" with case ignored.
    EXPECT_EQ(form.listItems.at(1).size(), 2);

    // A new item is appended as typed and the edit is cleared.
    form.Edit1->setText(QStringLiteral(" 岚衡监理 "));
    ScriptedAnswerer::click(&form, QStringLiteral("btnAdd"));
    // The surrounding spaces are kept, although the emptiness check above looked past them.
    EXPECT_EQ(rows(form.ListBox1), QStringList({"岚衡建设", "Lanheng", " 岚衡监理 "}));
    EXPECT_EQ(form.listItems.at(1), rows(form.ListBox1));
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    // Nothing reaches the file before SaveLists.
    EXPECT_EQ(DropDownListFile().Items(QStringLiteral("常用单位名称")), QStringList({"岚衡建设"}));
}

TEST_F(DropDownListTest, ReplaceAndRemoveWorkOnTheSelectedItem) {
    writeLists();
    TformDropDownListSet form;

    // No row of ListBox1 is chosen when the editor opens, so Replace has no target.
    answers.expectMessageBox(QStringLiteral("没有替换目标项。")).icon(int(MB_ICONERROR)).reply(IDOK);
    form.Edit1->setText(QStringLiteral("王五"));
    ScriptedAnswerer::click(&form, QStringLiteral("btnReplace"));
    ScriptedAnswerer::click(&form, QStringLiteral("btnRemove")); // nothing selected: nothing happens

    form.ListBox1->setCurrentRow(1);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("李四")); // choosing an item shows it
    // A blank replacement is refused by a message dialog, not by the message box the Add path
    // uses, and the item stays 李四.
    answers.expectMessageDialog(QStringLiteral("空名称不能加入！")).caption(QString()).icon(mkError).reply(mrOk);
    form.Edit1->setText(QStringLiteral("  "));
    ScriptedAnswerer::click(&form, QStringLiteral("btnReplace"));
    EXPECT_EQ(form.listItems.first(), QStringList({"张三", "李四"}));

    form.Edit1->setText(QStringLiteral("王五"));
    // Row 1 is replaced in place, so the order of the list is kept.
    ScriptedAnswerer::click(&form, QStringLiteral("btnReplace"));
    EXPECT_EQ(form.listItems.first(), QStringList({"张三", "王五"}));
    EXPECT_EQ(rows(form.ListBox1), form.listItems.first());

    form.ListBox1->setCurrentRow(0);
    // Removing row 0 (张三) leaves 王五 as the only item, in the model and in the box alike.
    ScriptedAnswerer::click(&form, QStringLiteral("btnRemove"));
    EXPECT_EQ(form.listItems.first(), QStringList({"王五"}));
    EXPECT_EQ(rows(form.ListBox1), form.listItems.first());
}

TEST_F(DropDownListTest, ChoosingAListShowsItsItems) {
    writeLists();
    TformDropDownListSet form;
    EXPECT_EQ(rows(form.ListBox1), QStringList({"张三", "李四"}));
    // Changing the row in lstDropListName refills ListBox1 from listItems at that index; the third
    // list has no items, so the box empties.
    form.lstDropListName->setCurrentRow(1);
    EXPECT_EQ(rows(form.ListBox1), QStringList({"岚衡建设"}));
    form.lstDropListName->setCurrentRow(2);
    EXPECT_TRUE(rows(form.ListBox1).isEmpty());
}

// The editor read each list's items with a reading of the whole file: a
// file of 40,000 lists took that many readings, a quarter of an hour. Now
// one reading opens it, and the picker lists its names as quickly.
TEST_F(DropDownListTest, EditorAndPickerOpenFortyThousandListsFromOneReading) {
    // Each list has a unique first item "甲<i>", so items placed under the wrong list would show in
    // the checks below.
    constexpr int kLists = 40000;
    QString text;
    for (int i = 0; i < kLists; ++i)
        text += QStringLiteral("[列表%1]\r\n甲%1=\r\n乙=\r\n").arg(i);
    writeText(listFile(), text);
    std::unique_ptr<TformDropDownListSet> form;
    QComboBox picker;
    // Times processor time for both opening the editor and filling the picker. Sanitized builds
    // get a looser bound.
    const long long millis = processorMillis([&] {
        form = std::make_unique<TformDropDownListSet>();
        TformSelectDropDownList::FillListNames(&picker);
    });
    EXPECT_LT(millis, SanitizedBuild ? 60000 : 10000); // some 0.5 s
    ASSERT_EQ(form->listNames.size(), kLists);
    // The last list's own items prove that the single reading assigned items to their lists all
    // the way to the end.
    EXPECT_EQ(form->listItems.value(kLists - 1),
              QStringList({QStringLiteral("甲%1").arg(kLists - 1), QStringLiteral("乙")}));
    EXPECT_EQ(form->lstDropListName->count(), kLists);
    EXPECT_EQ(picker.count(), kLists);
}

// --- Lists -------------------------------------------------------------------------------------

TEST_F(DropDownListTest, AddListRefusesEmptyAndExistingNames) {
    writeLists();
    TformDropDownListSet form;
    const struct {
        QString name;
        QString message;
    } refused[] = {
        {QStringLiteral(" "), QStringLiteral("列表名称不能为空，请填写列表名称。")},
        {QStringLiteral("常用人名"), QStringLiteral("列表名称已经存在。")},
        {QStringLiteral("材料"), QStringLiteral("列表名称已经存在。")},
        {QStringLiteral("a]b"), QStringLiteral("列表名称不能包含“]”。")},
    };
    for (const auto &c : refused) {
        // Each round answers the name prompt with the case's name, then expects the error for it.
        answers.expectInputQuery(QStringLiteral("列表名称")).text(QStringLiteral("请输入列表名称")).replyText(c.name);
        answers.expectMessageBox(c.message).icon(int(MB_ICONERROR)).reply(IDOK);
        ScriptedAnswerer::click(&form, QStringLiteral("btnAddDropDownList"));
    }
    answers.expectInputQuery(QStringLiteral("列表名称")).cancel();
    ScriptedAnswerer::click(&form, QStringLiteral("btnAddDropDownList"));
    // Cancelling the prompt added nothing either; the three fixture lists remain.
    EXPECT_EQ(form.listNames.size(), 3);

    answers.expectInputQuery(QStringLiteral("列表名称")).replyText(QStringLiteral("监理人员"));
    ScriptedAnswerer::click(&form, QStringLiteral("btnAddDropDownList"));
    EXPECT_EQ(form.listNames.last(), QStringLiteral("监理人员"));
    // The new list becomes the current one, at index 3, with an empty item box.
    EXPECT_EQ(form.CurrentList(), 3);
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_FALSE(DropDownListFile().HasList(QStringLiteral("监理人员"))); // only SaveLists writes it
}

// Deleting a list acts on the file at once and is always asked, also with
// information dialogs switched off; afterwards no list is chosen and the
// item commands refuse to act.
TEST_F(DropDownListTest, DeleteListAsksEvenWithInformationOffAndActsAtOnce) {
    writeLists();
    CoreEnvironment env;
    // With informationShown off, the delete question must still appear.
    env.main.informationShown = false;
    {
        TformDropDownListSet form;
        // Answering No keeps the list both in the editor and in the file.
        answers.expectMessageDialog(QStringLiteral("确实要删除常用人名?")).caption(QStringLiteral("确认")).icon(mkQuestion)
            .buttons(mbYes | mbNo).reply(mrNo);
        ScriptedAnswerer::click(&form, QStringLiteral("btnDeleteList"));
        EXPECT_EQ(form.listNames.size(), 3);
        EXPECT_TRUE(DropDownListFile().HasList(QStringLiteral("常用人名")));

        // Yes removes the list from the editor and from the file before any save.
        answers.expectMessageDialog(QStringLiteral("确实要删除常用人名?")).reply(mrYes);
        ScriptedAnswerer::click(&form, QStringLiteral("btnDeleteList"));
        EXPECT_EQ(form.listNames, QStringList({"常用单位名称", "材料"}));
        EXPECT_EQ(snapshot(form), QStringList({"常用单位名称: 岚衡建设", "材料: "}));
        // The name box is rebuilt to match listNames after the removal.
        EXPECT_EQ(rows(form.lstDropListName), form.listNames);
        EXPECT_FALSE(DropDownListFile().HasList(QStringLiteral("常用人名")));
        EXPECT_EQ(form.CurrentList(), -1);
        EXPECT_EQ(form.ListBox1->count(), 0);

        // No list chosen: nothing to add to, replace or remove, nothing to delete.
        answers.expectMessageBox(QStringLiteral("请先选择一个列表。")).reply(IDOK);
        form.Edit1->setText(QStringLiteral("王五"));
        ScriptedAnswerer::click(&form, QStringLiteral("btnAdd"));
        // Replace with no list chosen gives the no-target message, and Remove stays silent.
        answers.expectMessageBox(QStringLiteral("没有替换目标项。")).reply(IDOK);
        ScriptedAnswerer::click(&form, QStringLiteral("btnReplace"));
        ScriptedAnswerer::click(&form, QStringLiteral("btnRemove"));
        answers.expectMessageBox(QStringLiteral("请先选择一个列表。")).reply(IDOK);
        ScriptedAnswerer::click(&form, QStringLiteral("btnDeleteList"));
        EXPECT_EQ(snapshot(form), QStringList({"常用单位名称: 岚衡建设", "材料: "}));
    }
    // Cancel does not bring it back.
    answers.expectForm(QStringLiteral("TformDropDownListSet")).reply(2);
    EXPECT_FALSE(TformDropDownListSet::Execute(nullptr));
    // The earlier deletion holds in the file although the dialog was cancelled.
    EXPECT_EQ(fileSnapshot(listFile()), QStringList({"常用单位名称: 岚衡建设", "材料: "}));
}

TEST_F(DropDownListTest, OkSavesTheListsCancelDropsTheChanges) {
    writeLists();
    auto edit = [](TformDropDownListSet *form) {
        // Empty 常用人名, add an item to 材料 and a new empty list.
        form->ListBox1->setCurrentRow(0);
        ScriptedAnswerer::click(form, QStringLiteral("btnRemove"));
        form->ListBox1->setCurrentRow(0);
        ScriptedAnswerer::click(form, QStringLiteral("btnRemove"));
        form->lstDropListName->setCurrentRow(2);
        form->Edit1->setText(QStringLiteral("水泥"));
        ScriptedAnswerer::click(form, QStringLiteral("btnAdd"));
    };
    // The lambda runs while Execute shows the form modally, and its return value becomes the
    // dialog's result.
    answers.expectForm(QStringLiteral("TformDropDownListSet")).withForm<TformDropDownListSet>([&](TformDropDownListSet *form) {
        edit(form);
        // The name prompt opened here is answered by the input expectation queued at 303, before
        // Execute runs.
        ScriptedAnswerer::click(form, QStringLiteral("btnAddDropDownList"));
        // The cancel button is found by its caption.
        ScriptedAnswerer::click(form, QStringLiteral("取消(&C)"));
        return form->result();
    });
    answers.expectInputQuery(QStringLiteral("列表名称")).replyText(QStringLiteral("新列表"));
    EXPECT_FALSE(TformDropDownListSet::Execute(nullptr));
    const QStringList before = {"常用人名: 张三, 李四", "常用单位名称: 岚衡建设", "材料: "};
    // Cancel leaves the file byte for byte as the fixture wrote it: no removals, no 水泥, no 新列表.
    EXPECT_EQ(fileSnapshot(listFile()), before);

    answers.expectForm(QStringLiteral("TformDropDownListSet")).withForm<TformDropDownListSet>([&](TformDropDownListSet *form) {
        edit(form);
        ScriptedAnswerer::click(form, QStringLiteral("btnAddDropDownList"));
        ScriptedAnswerer::click(form, QStringLiteral("OKBtn"));
        return form->result();
    });
    answers.expectInputQuery(QStringLiteral("列表名称")).replyText(QStringLiteral("新列表"));
    // OK writes every list in editor order, emptied and new lists included.
    EXPECT_TRUE(TformDropDownListSet::Execute(nullptr));
    const QStringList after = {"常用人名: ", "常用单位名称: 岚衡建设", "材料: 水泥", "新列表: "};
    EXPECT_EQ(fileSnapshot(listFile()), after);
    // Emptied and new lists stay as bare headers and are listed next time.
    EXPECT_EQ(readBytes(listFile()),
              Gb18030::encode(QStringLiteral("[常用人名]\r\n[常用单位名称]\r\n岚衡建设=\r\n[材料]\r\n水泥=\r\n[新列表]\r\n")));
    // A fresh editor reads the saved file back into the same lists.
    TformDropDownListSet again;
    EXPECT_EQ(snapshot(again), after);
}

// A save that cannot write keeps the file as it was and brings the dialog
// back with the edits, so that nothing typed is lost.
TEST_F(DropDownListTest, FailedSaveKeepsFileAndEdits) {
    writeLists();
    const QByteArray before = readBytes(listFile());
    // A read-only list file makes the save fail.
    QFile::setPermissions(listFile(), QFile::ReadOwner);
    answers.expectForm(QStringLiteral("TformDropDownListSet")).withForm<TformDropDownListSet>([](TformDropDownListSet *form) {
        form->Edit1->setText(QStringLiteral("王五"));
        ScriptedAnswerer::click(form, QStringLiteral("btnAdd"));
        ScriptedAnswerer::click(form, QStringLiteral("OKBtn"));
        return form->result();
    });
    // Matched by its start, because the message goes on with details of the failure.
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("保存下拉列表失败：")).icon(mkError).reply(mrOk);
    // Execute shows the editor again after the failure, still holding 王五. Returning 2 ends it
    // unsaved.
    answers.expectForm(QStringLiteral("TformDropDownListSet")).withForm<TformDropDownListSet>([](TformDropDownListSet *form) {
        EXPECT_EQ(form->listItems.first(), QStringList({"张三", "李四", "王五"}));
        return 2;
    });
    EXPECT_FALSE(TformDropDownListSet::Execute(nullptr));
    // Write permission is restored before the file is read and the temporary home is removed.
    QFile::setPermissions(listFile(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readBytes(listFile()), before);
}

// --- Export and import ------------------------------------------------------------------------

TEST_F(DropDownListTest, ExportWritesTheEditorsListsAndKeepsOthersInTheFile) {
    writeLists();
    const QString target = files.filePath(QStringLiteral("lists.dpd"));
    // The target already holds 别的 and a 常用人名 whose item 旧 should be replaced.
    writeText(target, QStringLiteral("[别的]\r\n甲=\r\n[常用人名]\r\n旧=\r\n"));
    TformDropDownListSet form;
    form.Edit1->setText(QStringLiteral("王五"));
    ScriptedAnswerer::click(&form, QStringLiteral("btnAdd")); // unsaved edits are exported too

    // The reply has no extension, yet the lists land in lists.dpd, so export adds ".dpd" to the
    // name.
    answers.expectSaveFile().caption(QStringLiteral("请指定保存的文件名")).replyFile(files.filePath(QStringLiteral("lists")));
    answers.expectMessageDialog(QStringLiteral("成功导出列表定义。")).caption(QStringLiteral("信息")).icon(mkInformation).reply(mrOk);
    ScriptedAnswerer::click(&form, QStringLiteral("btnExport"));
    // The editor's lists replace same-named lists in the target (旧 is gone, 王五 is there), and 别的
    // is kept in first place.
    EXPECT_EQ(fileSnapshot(target),
              QStringList({"别的: 甲", "常用人名: 张三, 李四, 王五", "常用单位名称: 岚衡建设", "材料: "}));
    EXPECT_EQ(answers.questions().last().kind, Modal::Kind::MessageDialog);
    // The question before the success message was the save dialog, whose filter offered *.dpd.
    EXPECT_TRUE(answers.questions().at(answers.questions().size() - 2).filter.contains(QStringLiteral("*.dpd")));

    // Cancelled: nothing.
    answers.expectSaveFile().cancel();
    ScriptedAnswerer::click(&form, QStringLiteral("btnExport"));
}

TEST_F(DropDownListTest, FailedExportSaysSoAndNeverSuccess) {
    writeLists();
    TformDropDownListSet form;
    // The folder does not exist, so the write cannot succeed.
    answers.expectSaveFile().replyFile(files.filePath(QStringLiteral("missing/folder/lists.dpd")));
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("导出列表失败：")).caption(QStringLiteral("错误")).reply(mrOk);
    EXPECT_FALSE(form.ExportLists());
    // No recorded dialog may be the success message after the failed export.
    for (const ScriptedAnswerer::Recorded &q : answers.questions())
        EXPECT_NE(q.text, QStringLiteral("成功导出列表定义。"));
}

TEST_F(DropDownListTest, ImportReplacesTheListsFromTheFile) {
    writeLists();
    const QString source = files.filePath(QStringLiteral("in.dpd"));
    writeText(source, QStringLiteral("[施工员]\r\n赵六=\r\n[常用人名]\r\n钱七=\r\n"));
    TformDropDownListSet form;
    answers.expectOpenFile().caption(QStringLiteral("请指定文件名")).replyFile(source);
    // Import replaces everything: 常用单位名称 and 材料 are gone, and 常用人名 takes the imported items in
    // both the editor and the list file.
    ScriptedAnswerer::click(&form, QStringLiteral("btnImport"));
    const QStringList imported = {"施工员: 赵六", "常用人名: 钱七"};
    EXPECT_EQ(snapshot(form), imported);
    EXPECT_EQ(fileSnapshot(listFile()), imported);
    // The first imported list, 施工员, is the chosen one, so its item is shown.
    EXPECT_EQ(rows(form.ListBox1), QStringList({"赵六"}));
    EXPECT_TRUE(QFile::exists(source));

    // The list file itself: read again, nothing lost.
    answers.expectOpenFile().replyFile(listFile());
    EXPECT_TRUE(form.ImportLists());
    EXPECT_EQ(fileSnapshot(listFile()), imported);
}

TEST_F(DropDownListTest, FailedImportKeepsTheLists) {
    writeLists();
    const QByteArray before = readBytes(listFile());
    const QString binary = files.filePath(QStringLiteral("bad.dpd"));
    {
        QFile file(binary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // sizeof junk - 1 drops only the terminator, so the embedded NUL and the high bytes are
        // all written.
        static const char junk[] = "[a]\r\n\0\xff\xfe junk";
        file.write(QByteArray(junk, sizeof junk - 1));
    }
    TformDropDownListSet form;
    const QStringList lists = snapshot(form);
    // A malformed file and a missing one must fail alike, leaving the editor's lists and the list
    // file as they were.
    for (const QString &path : {binary, files.filePath(QStringLiteral("none.dpd"))}) {
        answers.expectOpenFile().replyFile(path);
        answers.expect(Modal::Kind::SystemMessageBox).textContains(QStringLiteral("导入文件失败:")).icon(int(MB_ICONERROR)).reply(IDOK);
        EXPECT_FALSE(form.ImportLists()) << path.toStdString();
        EXPECT_EQ(snapshot(form), lists);
        EXPECT_EQ(readBytes(listFile()), before);
    }
    // A list file that cannot be replaced.
    const QString good = files.filePath(QStringLiteral("good.dpd"));
    writeText(good, QStringLiteral("[x]\r\n"));
    // The source is valid, but the list file is read-only; the import fails and the editor's lists
    // stay unchanged too.
    QFile::setPermissions(listFile(), QFile::ReadOwner);
    answers.expectOpenFile().replyFile(good);
    answers.expect(Modal::Kind::SystemMessageBox).textContains(QStringLiteral("导入文件失败:")).reply(IDOK);
    EXPECT_FALSE(form.ImportLists());
    QFile::setPermissions(listFile(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(snapshot(form), lists);
    EXPECT_EQ(readBytes(listFile()), before);
}

// A list file of nearly its bound (four times what a settings file may
// hold, as earlier versions imported) is read by the editor, exported and
// imported again whole; a file one byte over is refused with its size, the
// lists as they were. A list file over the bound, which is not read, refuses
// every edit aloud, each time, and stays as it was.
TEST_F(DropDownListTest, AListFileUpToItsBoundExportsAndImportsAgain) {
    // The refusal message below gives bound + 1 as 16777217 bytes, so bound is 16777216.
    const qint64 bound = TIniFile::MaxListFileBytes;
    ASSERT_GT(bound, TIniFile::MaxFileBytes);
    QByteArray near;
    for (int list = 0; list < 4; ++list) {
        const QByteArray head = "[L" + QByteArray::number(list) + "]\r\n";
        // Each list totals (bound - 64) / 4 bytes: for "[L0]\r\n" that is 6 header bytes, (bound -
        // 64) / 4 - 9 letters and 3 for "=\r\n".
        near += head + QByteArray((bound - 64) / 4 - head.size() - 3, char('a' + list)) + "=\r\n";
    }
    // Four blocks of (bound - 64) / 4 bytes each leave the file between 64 and 67 bytes short of
    // bound. Since bound is a multiple of 4, it is exactly 64.
    ASSERT_LE(bound - near.size(), 64);
    {
        QFile file(listFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written raw, not through writeText, because the content is ASCII and its exact size
        // matters.
        ASSERT_EQ(file.write(near), near.size());
    }
    const QString dpd = files.filePath(QStringLiteral("all.dpd"));
    QStringList lists;
    {
        TformDropDownListSet form;
        lists = snapshot(form);
        ASSERT_EQ(lists.size(), 4);
        // The item is the letters alone, (bound - 64) / 4 - 9 = 4194279 characters, after the "L3:
        // " prefix.
        EXPECT_EQ(lists.at(3).size(), QStringLiteral("L3: ").size() + (bound - 64) / 4 - 9);
        answers.expectSaveFile().replyFile(dpd);
        answers.expectMessageDialog(QStringLiteral("成功导出列表定义。")).reply(mrOk);
        ASSERT_TRUE(form.ExportLists());
    }
    // The export reproduces the near-bound file byte for byte.
    EXPECT_TRUE(readBytes(dpd) == near);

    // The list file is reset to the small fixture, so the import must bring the large content back
    // on its own.
    writeLists();
    {
        TformDropDownListSet form;
        answers.expectOpenFile().replyFile(dpd);
        ASSERT_TRUE(form.ImportLists());
        EXPECT_TRUE(snapshot(form) == lists);
    }
    EXPECT_TRUE(readBytes(listFile()) == near);

    // One byte over: refused by its size.
    {
        QFile file(dpd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // ';' padding brings the file to exactly bound + 1 bytes, so only its size can cause the
        // refusal.
        ASSERT_EQ(file.write(near + QByteArray(bound + 1 - near.size(), ';')), bound + 1);
    }
    writeLists();
    const QByteArray small = readBytes(listFile());
    {
        TformDropDownListSet form;
        const QStringList before = snapshot(form);
        answers.expectOpenFile().replyFile(dpd);
        answers.expectMessageBox(QStringLiteral("导入文件失败:文件“%1”有 16.0 MB（16777217 字节），大于 16 MB。").arg(dpd))
            .reply(IDOK);
        EXPECT_FALSE(form.ImportLists());
        EXPECT_EQ(snapshot(form), before);
    }
    // The failed import did not touch the small list file.
    EXPECT_EQ(readBytes(listFile()), small);

    // A list file over the bound.
    ASSERT_TRUE(QFile::remove(listFile()));
    // The oversized file now sits where the list file is read.
    ASSERT_TRUE(QFile::copy(dpd, listFile()));
    // Opening the file gives this warning once, with its path and size.
    answers.expectMessageBox(QStringLiteral("文件“%1”有 16.0 MB（16777217 字节），大于程序能读取的 16 MB，可能已经损坏，"
                                            "没有读取。\n程序这次不使用其中的设置，也不会改写这个文件。")
                                 .arg(listFile()))
        .reply(IDOK);
    DropDownListFile lists16(listFile());
    // The oversized file is not read, so no lists are offered.
    EXPECT_TRUE(lists16.ListNames().isEmpty());
    QCoreApplication::processEvents();
    // A second round shows that each edit is refused every time, not only the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(lists16.AddItem(QStringLiteral("常用人名"), QStringLiteral("王五")), EIniFileException);
        EXPECT_THROW(lists16.CreateEmptyList(QStringLiteral("新列表")), EIniFileException);
        EXPECT_THROW(lists16.EraseList(QStringLiteral("L0")), EIniFileException);
        EXPECT_THROW(lists16.WriteLists({QStringLiteral("常用人名")}, QList<QStringList>{QStringList{QStringLiteral("王五")}}),
                     EIniFileException);
    }
    // Only the one warning was expected, and it was used; the refused edits opened no dialogs.
    EXPECT_EQ(answers.pending(), 0);
    // The file keeps its bound + 1 bytes, so no edit wrote to it.
    EXPECT_EQ(readBytes(listFile()).size(), bound + 1);
}

// --- The picker ---------------------------------------------------------------------------------

TEST_F(DropDownListTest, PickerOffersTheListsAndMakesNewOnes) {
    writeLists();
    TformSelectDropDownList picker;
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("选择下拉列表类型"));
    QStringList names;
    for (int i = 0; i < picker.cbbDropDownList->count(); ++i)
        names.append(picker.cbbDropDownList->itemText(i));
    // The picker lists the names in file order, the itemless 材料 included, and the first is chosen.
    EXPECT_EQ(names, QStringList({"常用人名", "常用单位名称", "材料"}));
    EXPECT_EQ(picker.cbbDropDownList->currentText(), QStringLiteral("常用人名"));

    answers.expectInputQuery(QStringLiteral("下拉列表名称")).text(QStringLiteral("请输入新的下拉列表名称：")).replyText(QStringLiteral("材料"));
    answers.expectMessageDialog(QStringLiteral("下拉列表\"材料\"已经存在。")).caption(QStringLiteral("错误")).icon(mkError).reply(mrOk);
    ScriptedAnswerer::click(&picker, QStringLiteral("btnNewDropDownList"));
    // An existing name is refused, and the picker still offers three lists.
    EXPECT_EQ(picker.cbbDropDownList->count(), 3);

    answers.expectInputQuery(QStringLiteral("下拉列表名称")).replyText(QStringLiteral("质检员"));
    ScriptedAnswerer::click(&picker, QStringLiteral("btnNewDropDownList"));
    EXPECT_EQ(picker.cbbDropDownList->currentText(), QStringLiteral("质检员"));
    // The new list is written to the file at once, as a bare header appended at the end.
    EXPECT_TRUE(DropDownListFile().HasList(QStringLiteral("质检员"))); // at once, empty
    EXPECT_TRUE(DropDownListFile().Items(QStringLiteral("质检员")).isEmpty());
    EXPECT_TRUE(readBytes(listFile()).endsWith(Gb18030::encode(QStringLiteral("[质检员]\r\n"))));

    picker.show();
    // The form is shown before the click so that OK can close it with result 1.
    ScriptedAnswerer::click(&picker, QStringLiteral("btnOK"));
    EXPECT_EQ(picker.result(), 1);
}

TEST_F(DropDownListTest, PickerRefusesOkWithoutAList) {
    // An empty list file gives the picker no lists, so no entry is chosen.
    writeText(listFile(), QString());
    answers.expectForm(QStringLiteral("TformSelectDropDownList")).withForm<TformSelectDropDownList>([](TformSelectDropDownList *picker) {
        EXPECT_EQ(picker->cbbDropDownList->currentIndex(), -1);
        // OK without a list is refused: the error dialog queued at 549 is answered and the result
        // stays 0.
        ScriptedAnswerer::click(picker, QStringLiteral("btnOK"));
        EXPECT_EQ(picker->result(), 0);
        // Cancel closes the picker with result 2, which Modal::exec returns.
        ScriptedAnswerer::click(picker, QStringLiteral("btnCancel"));
        return picker->result();
    });
    answers.expectMessageDialog(QStringLiteral("请选择一个下拉列表类型。")).icon(mkError).reply(mrOk);
    TformSelectDropDownList picker;
    EXPECT_EQ(Modal::exec(&picker), 2);
}

} // namespace
