// Sample texts of template cells: the sample dialog (tabs, saving new and
// shared texts, taking texts from the library, removing) and the library
// list, the command that puts the chosen text into the cell, and the
// window's sample flags.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TQuery.h"
#include "TformCellSample.h"
#include "TformCellSampleList.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <tuple>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Exercises the cell sample dialog, the library list and the worksheet's sample command against
// the sample tables in the library database. The fixture opens a worksheet and takes its OriginPt
// field as the template key. Static helpers run SQL with positional parameters on two tables.
// CellSample.db holds texts by SampleId, and CellSampleIndex.db links a text to a template key,
// sheet, column and row. Tests seed texts with AddText and drive the dialog through its click
// handlers and typed memo text. They queue answers for every question and form, then read the
// tables back through Linked, TextOf and Count.
class CellSampleTest : public BlankWorksheetTest {
protected:
    void SetUp() override {
        // A fatal failure inside OpenWorksheet only ends that helper, so SetUp checks for it and
        // returns before reading the record.
        OpenWorksheet(false);
        if (HasFatalFailure())
            return;
        // The key is kept as a double because sample links store fractional template keys exactly,
        // as AFractionalKeyIsStoredExactly checks.
        key = RecordField(project, worksheet, QStringLiteral("OriginPt")).toDouble();
    }

    // Binds each value to :p0, :p1 and so on by position, and returns q so callers can chain Open
    // or ExecSQL.
    static TQuery &Run(TQuery &q, const QString &sql, const QVariantList &values) {
        q.SetDatabaseName(AppFolder() + LibFolderName);
        q.SQL().Clear();
        q.SQL().Add(sql);
        for (int i = 0; i < values.size(); ++i)
            q.ParamByName(QStringLiteral("p%1").arg(i))->SetValue(values.at(i));
        return q;
    }
    // A new text, linked to the cells given; its number.
    static int AddText(const QString &text, const QList<std::tuple<double, int, int, int>> &cells) {
        TQuery q;
        Run(q, QStringLiteral("insert into CellSample.db (content) values (:p0)"), {text}).ExecSQL();
        // The new text's number is taken as the highest SampleId after the insert.
        Run(q, QStringLiteral("select max(SampleId) as id from CellSample.db"), {}).Open();
        const int id = q.FieldByName(QStringLiteral("id"))->AsInteger();
        // An empty list leaves the text linked to no cell, so it exists only in the library.
        for (const auto &[k, s, c, r] : cells)
            Run(q, QStringLiteral("insert into CellSampleIndex.db (TemplateId,Sheet,Col,Row,SampleId) values "
                                  "(:p0,:p1,:p2,:p3,:p4)"),
                {k, s, c, r, id})
                .ExecSQL();
        return id;
    }
    // The text of a number; empty when the row is gone.
    static QString TextOf(int id) {
        TQuery q;
        Run(q, QStringLiteral("select content from CellSample.db where SampleId=:p0"), {id}).Open();
        return q.IsEmpty() ? QString() : q.Fields(0)->AsString();
    }
    // The texts linked to a cell, in number order.
    static QStringList Linked(double k, int s, int c, int r) {
        TQuery q;
        Run(q, QStringLiteral("select content from CellSample.db a,CellSampleIndex.db b where a.SampleId=b.SampleId "
                              "and TemplateId=:p0 and Sheet=:p1 and Col=:p2 and Row=:p3 order by a.SampleId"),
            {k, s, c, r})
            .Open();
        QStringList texts;
        for (q.First(); !q.Eof(); q.Next())
            texts << q.Fields(0)->AsString();
        return texts;
    }
    static int Count(const QString &table) {
        TQuery q;
        Run(q, QStringLiteral("select * from ") + table, {}).Open();
        return q.RecordCount();
    }
    static QStringList Tabs(const TformCellSample &d) {
        QStringList tabs;
        for (int i = 0; i < d.tbc1->count(); ++i)
            tabs << d.tbc1->tabText(i);
        return tabs;
    }
    // Types into the dialog's memo as a person does.
    static void TypeText(TformCellSample &d, const QString &text) {
        // A stored page shows its text read-only until Edit is pressed; on the new page Edit is
        // disabled and the memo is already writable.
        if (d.btnEdit->isEnabled())
            d.btnEditClick();
        d.mmo1->setPlainText(text);
    }
    // The library list, answered by choosing the text given.
    void ChooseFromLibrary(const QString &text) {
        // Selects the top-level item whose caption matches and returns 1 to accept the list; the
        // check fails if no item matched.
        answers.expectForm(QStringLiteral("TformCellSampleList")).withForm<TformCellSampleList>([text](TformCellSampleList *l) {
            for (int i = 0; i < l->tv1->topLevelItemCount(); ++i)
                if (l->tv1->topLevelItem(i)->text(0) == text)
                    l->tv1->setCurrentItem(l->tv1->topLevelItem(i));
            EXPECT_EQ(l->SelectedData() ? l->SelectedData()->content : QString(), text);
            return 1;
        });
    }

    double key = 0;
};

TEST_F(CellSampleTest, ACellWithoutTextsGetsItsFirst) {
    // The flags key on the template's library key, whatever the parent.
    SetRecordField(project, worksheet, QStringLiteral("Fpt"), key + 1000);
    // The count taken here shows that the save adds exactly one text.
    const int texts = Count(QStringLiteral("CellSample.db"));
    {
        TformCellSample d;
        // A cell with no texts shows only the 新建 page, writable, with Edit and Save both disabled.
        d.LoadCellSamples(key, 0, 2, 3);
        EXPECT_EQ(Tabs(d), QStringList{QStringLiteral("新建")});
        EXPECT_FALSE(d.mmo1->isReadOnly());
        EXPECT_FALSE(d.btnEdit->isEnabled());
        EXPECT_FALSE(d.btnSave->isEnabled());
        TypeText(d, QStringLiteral("基槽'已'验收\n无积水"));
        EXPECT_TRUE(d.btnSave->isEnabled());
        // Save succeeds, renames the page to its position 1, and disables Save until the next
        // change.
        EXPECT_TRUE(d.btnSaveClick());
        EXPECT_EQ(Tabs(d), QStringList{QStringLiteral("1")});
        EXPECT_FALSE(d.btnSave->isEnabled());
    }
    EXPECT_EQ(Count(QStringLiteral("CellSample.db")), texts + 1);
    // The stored content holds the newline as \r\n, and the quotes are kept as typed.
    EXPECT_EQ(Linked(key, 0, 2, 3), QStringList{QStringLiteral("基槽'已'验收\r\n无积水")});
    // The flag is read when the document loads, so it turns true only after LoadDocument.
    EXPECT_FALSE(doc->SampleFlag(0, 2, 3));
    doc->LoadDocument();
    EXPECT_TRUE(doc->SampleFlag(0, 2, 3));

    TformCellSample again;
    again.LoadCellSamples(key, 0, 2, 3);
    // Reopening lists the stored text first, read-only, with its newline shown as \n again.
    EXPECT_EQ(Tabs(again), (QStringList{QStringLiteral("1"), QStringLiteral("新建")}));
    EXPECT_TRUE(again.mmo1->isReadOnly());
    EXPECT_EQ(again.mmo1->toPlainText(), QStringLiteral("基槽'已'验收\n无积水"));
}

TEST_F(CellSampleTest, AFractionalKeyIsStoredExactly) {
    TformCellSample d;
    d.LoadCellSamples(3203.5, 1, 4, 5);
    TypeText(d, QStringLiteral("评分表示范"));
    ASSERT_TRUE(d.btnSaveClick());
    EXPECT_EQ(Linked(3203.5, 1, 4, 5), QStringList{QStringLiteral("评分表示范")});
    // The neighbouring whole keys find nothing, so the key is not rounded.
    EXPECT_TRUE(Linked(3203, 1, 4, 5).isEmpty());
    EXPECT_TRUE(Linked(3204, 1, 4, 5).isEmpty());
}

TEST_F(CellSampleTest, EditingASharedTextAsksForACopy) {
    // Each answer uses its own row, 16, 17 or 12, so the cases never share links.
    for (const int answer : {6, 7, 2}) {
        SCOPED_TRACE(answer);
        const int row = 10 + answer;
        const int id = AddText(QStringLiteral("共用"), {{key, 0, 2, row}, {key, 0, 3, row}});
        TformCellSample d;
        d.LoadCellSamples(key, 0, 2, row);
        TypeText(d, QStringLiteral("改过"));
        answers.expectMessageDialog(QStringLiteral("其他单元格也使用了本示范文字的内容，是否需要对本单元格创建副本保存？"))
            .reply(answer);
        // From the assertions: 6 saves a copy for this cell only, 7 rewrites the shared text for
        // both cells, and 2 saves nothing. Save stays enabled only after 2.
        EXPECT_EQ(d.btnSaveClick(), answer != 2);
        const QString mine = answer == 2 ? QStringLiteral("共用") : QStringLiteral("改过");
        const QString other = answer == 7 ? QStringLiteral("改过") : QStringLiteral("共用");
        EXPECT_EQ(Linked(key, 0, 2, row), QStringList{mine});
        EXPECT_EQ(Linked(key, 0, 3, row), QStringList{other});
        // After 6 the page holds the new copy's id; after 7 or 2 it still holds the shared id.
        EXPECT_EQ(d.sampleIds.value(0) == id, answer != 6);
        EXPECT_EQ(d.btnSave->isEnabled(), answer == 2);
    }
}

TEST_F(CellSampleTest, RemovingRespectsOtherCells) {
    struct Case {
        const char *name;
        bool shared;
        int answer; // to the shared question; 0: none asked
        bool textKept, otherKept;
    };
    const Case cases[] = {
        {"own only", false, 0, false, false},
        {"shared, all", true, 6, false, false},
        {"shared, this cell", true, 7, true, true},
    };
    // Rows 21, 22 and 23 keep the three cases apart.
    int row = 20;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ++row;
        QList<std::tuple<double, int, int, int>> cells{{key, 0, 2, row}};
        if (k.shared)
            cells.append({key, 0, 3, row});
        const int id = AddText(QStringLiteral("要删"), cells);
        TformCellSample d;
        d.LoadCellSamples(key, 0, 2, row);
        // Every removal first asks for confirmation; the shared question follows only when another
        // cell is linked to the text.
        answers.expectMessageDialog(QStringLiteral("是否删除当前的示范内容？")).reply(6);
        if (k.answer)
            answers.expectMessageDialog(QStringLiteral("此示范文字还被其他单元格所使用，选择“是”删除所有示范文字，选择“否”，保留其他单元格使用。"))
                .reply(k.answer);
        d.mnuRemoveClick();
        // No queued answer is left, so every expected question was actually asked.
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_TRUE(Linked(key, 0, 2, row).isEmpty());
        // An unshared text is deleted. Answer 6 deletes the shared text and all its links. Answer
        // 7 only unlinks this cell and keeps the text and the other cell's link.
        EXPECT_EQ(TextOf(id).isEmpty(), !k.textKept);
        if (k.shared) {
            EXPECT_EQ(Linked(key, 0, 3, row).size(), k.otherKept ? 1 : 0);
        }
        // The last tab left is "新建".
        EXPECT_EQ(Tabs(d), QStringList{QStringLiteral("新建")});
        EXPECT_TRUE(d.sampleIds.isEmpty());
    }
}

// On the empty "新建" page a library text is taken without asking whether
// to replace or add: the page shows it, and saving links the cell to that
// very text (no copy, and no question about the other cell using it).
TEST_F(CellSampleTest, OnTheEmptyNewPageALibraryTextIsTakenWithoutAQuestion) {
    const int id = AddText(QStringLiteral("别的格的"), {{key, 0, 5, 31}});
    const int texts = Count(QStringLiteral("CellSample.db"));
    TformCellSample d;
    d.LoadCellSamples(key, 0, 2, 31);
    ChooseFromLibrary(QStringLiteral("别的格的"));
    // Clicking the button runs the handler the way a user would, with the form answered by
    // ChooseFromLibrary.
    d.btnAppendFromLib->click();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(Tabs(d), QStringList{QStringLiteral("新建")});
    EXPECT_EQ(d.mmo1->toPlainText(), QStringLiteral("别的格的"));
    EXPECT_TRUE(d.btnSave->isEnabled());
    d.btnSave->click();
    EXPECT_FALSE(d.btnSave->isEnabled());
    EXPECT_EQ(Tabs(d), QStringList{QStringLiteral("1")});
    // Saving links this cell to the existing id: the number of texts is unchanged, and the owning
    // cell keeps its link.
    EXPECT_EQ(d.sampleIds, QList<int>{id});
    EXPECT_EQ(Count(QStringLiteral("CellSample.db")), texts);
    EXPECT_EQ(Linked(key, 0, 2, 31), QStringList{QStringLiteral("别的格的")});
    EXPECT_EQ(Linked(key, 0, 5, 31), QStringList{QStringLiteral("别的格的")});
}

// "否" adds a new sample whatever page is shown: from a stored page the
// empty "新建" page takes the text; from a "新建" page with typing the
// typing is saved first (是) or dropped (否) and the text becomes the next
// sample. Saving stores it as a copy for this cell.
TEST_F(CellSampleTest, NoAlwaysAddsANewSample) {
    const struct {
        const char *name;
        bool stored;        // the cell has a text, shown on page 1
        QString typed;      // typed on the "新建" page
        int saveAnswer;     // to "是否保存所作的修改？"; 0: not asked
        QStringList tabs;   // after the text is taken
        QStringList linked; // after it is saved
    } cases[] = {
        {"from a stored page", true, {}, 0, {"1", "新建"}, {"已有", "库里的"}},
        {"typing kept", false, "自己写的", 6, {"1", "新建"}, {"自己写的", "库里的"}},
        {"typing dropped", false, "自己写的", 7, {"新建"}, {"库里的"}},
    };
    // Rows 61, 62 and 63 keep the three cases apart.
    int row = 60;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++row;
        const int id = AddText(QStringLiteral("库里的"), {{key, 0, 5, row}});
        if (c.stored)
            AddText(QStringLiteral("已有"), {{key, 0, 2, row}});
        TformCellSample d;
        d.LoadCellSamples(key, 0, 2, row);
        if (!c.typed.isEmpty())
            TypeText(d, c.typed);
        ChooseFromLibrary(QStringLiteral("库里的"));
        // Answering 7 to the replace question takes the library text as an additional sample.
        answers.expectMessageDialog(QStringLiteral("是否替换当前的示范？\r\n选择“是”替换当前内容，选择否则增加新的示范。"))
            .reply(7);
        // The save question is asked only when the 新建 page holds typing. 6 saves the typing as
        // sample 1, and 7 drops it, which leaves just 新建.
        if (c.saveAnswer)
            answers.expectMessageDialog(QStringLiteral("是否保存所作的修改？")).reply(c.saveAnswer);
        d.btnAppendFromLib->click();
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(Tabs(d), c.tabs);
        // The taken text always lands on the last page.
        EXPECT_EQ(d.tbc1->currentIndex(), d.tbc1->count() - 1);
        EXPECT_EQ(d.mmo1->toPlainText(), QStringLiteral("库里的"));
        EXPECT_TRUE(d.btnSave->isEnabled());
        d.btnSave->click();
        EXPECT_EQ(Linked(key, 0, 2, row), c.linked);
        EXPECT_NE(d.sampleIds.last(), id) << "a copy of the library text";
        EXPECT_EQ(Linked(key, 0, 5, row), QStringList{QStringLiteral("库里的")});
    }
}

TEST_F(CellSampleTest, RemovingAnUnsavedLibraryChoiceLeavesItsOwner) {
    // A library text that only another cell uses, taken into this cell's
    // new page and removed before a save.
    const int id = AddText(QStringLiteral("别的格的"), {{key, 0, 5, 30}});
    TformCellSample d;
    d.LoadCellSamples(key, 0, 2, 30);
    ChooseFromLibrary(QStringLiteral("别的格的"));
    // Import puts the text on the new page, and the page takes the library id before anything is
    // saved.
    d.mnuImportFromLibClick();
    EXPECT_EQ(d.mmo1->toPlainText(), QStringLiteral("别的格的"));
    EXPECT_EQ(d.sampleIds, QList<int>{id});
    // Only the confirmation is asked; removing the unsaved choice deletes neither the text nor its
    // owner's link.
    answers.expectMessageDialog(QStringLiteral("是否删除当前的示范内容？")).reply(6);
    d.mnuRemoveClick();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(TextOf(id), QStringLiteral("别的格的"));
    EXPECT_EQ(Linked(key, 0, 5, 30), QStringList{QStringLiteral("别的格的")});
    EXPECT_EQ(Tabs(d), QStringList{QStringLiteral("新建")});
}

TEST_F(CellSampleTest, TheLibraryListOffersTextsNotLinkedHere) {
    AddText(QStringLiteral("本格已有"), {{key, 0, 2, 40}});
    // The unlinked text must be offered, and the one already linked to (2, 40) must not.
    AddText(QStringLiteral("谁都没用"), {});
    answers.expectForm(QStringLiteral("TformCellSampleList")).withForm<TformCellSampleList>([](TformCellSampleList *l) {
        QStringList captions;
        for (int i = 0; i < l->tv1->topLevelItemCount(); ++i)
            captions << l->tv1->topLevelItem(i)->text(0);
        EXPECT_TRUE(captions.contains(QStringLiteral("谁都没用")));
        EXPECT_FALSE(captions.contains(QStringLiteral("本格已有")));
        // The preview shows the selected text with \r\n turned into \n.
        EXPECT_EQ(l->mmo1->toPlainText(), QString(l->SelectedData()->content).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Clearing the selection before returning 1 makes OK carry no text.
        l->tv1->setCurrentItem(nullptr);
        return 1;
    });
    TformCellSample d;
    d.LoadCellSamples(key, 0, 2, 40);
    // OK without a selection takes nothing and asks nothing.
    d.mnuImportFromLibClick();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(Tabs(d), (QStringList{QStringLiteral("1"), QStringLiteral("新建")}));
}

TEST_F(CellSampleTest, CaptionsAreCutAtWholeCharacters) {
    const QString forty(40, u'a');
    struct Case {
        QString text, caption;
    };
    // Captions are limited to 40 bytes, and these cases count 混 as two bytes. A longer text is cut
    // to 37 bytes plus .... One a plus 18 混 makes 37 bytes. After aa, 17 混 make 36 bytes, because
    // an 18th would overrun 37.
    const Case cases[] = {
        {forty, forty},
        {forty + u'b', QString(37, u'a') + QStringLiteral("...")},
        {QString(20, u'混'), QString(20, u'混')},
        {u'a' + QString(20, u'混'), u'a' + QString(18, u'混') + QStringLiteral("...")},
        // 37 bytes would end inside a character: one byte less.
        {QStringLiteral("aa") + QString(20, u'混'), QStringLiteral("aa") + QString(17, u'混') + QStringLiteral("...")},
    };
    for (const Case &k : cases)
        EXPECT_EQ(TformCellSampleList::NodeCaption(k.text), k.caption) << k.text.toStdString();
}

TEST_F(CellSampleTest, TabsAskBeforeDroppingTyping) {
    AddText(QStringLiteral("第一"), {{key, 0, 2, 50}});
    AddText(QStringLiteral("第二"), {{key, 0, 2, 50}});
    TformCellSample d;
    d.LoadCellSamples(key, 0, 2, 50);
    EXPECT_EQ(Tabs(d), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("新建")}));
    TypeText(d, QStringLiteral("改了"));
    // Answer 2 to the save question cancels the tab change: the tab returns to 0 and the typing is
    // kept.
    answers.expectMessageDialog(QStringLiteral("是否保存所作的修改？")).reply(2);
    d.tbc1->setCurrentIndex(1);
    EXPECT_EQ(d.tbc1->currentIndex(), 0);
    EXPECT_EQ(d.mmo1->toPlainText(), QStringLiteral("改了"));
    // 7 discards the typing and the switch to 第二 goes through; the stored texts stay unchanged.
    answers.expectMessageDialog(QStringLiteral("是否保存所作的修改？")).reply(7);
    d.tbc1->setCurrentIndex(1);
    EXPECT_EQ(d.mmo1->toPlainText(), QStringLiteral("第二"));
    EXPECT_EQ(Linked(key, 0, 2, 50), (QStringList{QStringLiteral("第一"), QStringLiteral("第二")}));
    // A second new tab is refused while one is unsaved.
    d.tbc1->setCurrentIndex(2);
    // On the 新建 page, asking for another new page is refused with a message, and no tab is added.
    answers.expectMessageDialog(QStringLiteral("当前有新增加的示范内容还没有保存，请保存后再增加新的示范内容。")).reply(1);
    d.mnuAppendClick();
    EXPECT_EQ(d.tbc1->count(), 3);
}

TEST_F(CellSampleTest, TheCommandPutsTheChosenTextIntoTheCell) {
    const int sheet = cell->GetCurSheet();
    cell->MoveToCell(3, 3);
    doc->SetDocModified(false);
    // The form is checked to open on the fixture key and the worksheet's current sheet.
    answers.expectForm(QStringLiteral("TformCellSample")).withForm<TformCellSample>([&](TformCellSample *d) {
        EXPECT_EQ(d->templateId, key);
        EXPECT_EQ(d->sheet, sheet);
        TypeText(*d, QStringLiteral("第一行\n第二行"));
        // Declining to save does not stop the exit button from putting the typed text into the
        // cell.
        answers.expectMessageDialog(QStringLiteral("是否保存所作的修改？")).reply(7);
        d->btnSelectExitClick();
        // The form's own result is handed back as the modal result.
        return d->result();
    });
    doc->actCellSampleExecute(nullptr);
    // The cell receives the text with \r\n newlines and the worksheet is marked modified, yet no
    // link is stored because the save was declined.
    EXPECT_EQ(cell->GetCellString(3, 3, sheet), QStringLiteral("第一行\r\n第二行"));
    EXPECT_TRUE(doc->IsDocModified());
    EXPECT_TRUE(Linked(key, sheet, 3, 3).isEmpty());
}

} // namespace
