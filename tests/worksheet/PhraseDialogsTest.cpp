// The phrase picker and editor, the reference-contents editor and the
// special characters, as the factory and the worksheet window show them.

#include "AppFolder.h"
#include "KeyTyping.h"
#include "Modal.h"
#include "ScriptedAnswerer.h"
#include "TIniFile.h"
#include "TestHome.h"
#include "TformCellRefFields.h"
#include "TformFrequentWords.h"
#include "TformFrequentWordsSetup.h"
#include "TformSpecialChar.h"
#include "WorksheetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString Phrases = QStringLiteral("常用短语");

// The new item replaces any item already in that cell, and the grid takes ownership of it.
void SetCell(QTableWidget *grid, int row, int column, const QString &text) {
    grid->setItem(row, column, new QTableWidgetItem(text));
}

TEST(FrequentWords, ThePickerListsTheSectionAndInsistsOnAChoice) {
    TestHome home;
    {
        TformFrequentWords empty;
        EXPECT_EQ(empty.lstWords->count(), 0);
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("请选择一条常用短语")).caption(QStringLiteral("错误")).reply(1);
        // When no phrase is chosen, OK shows the error and leaves the result at 0.
        empty.btnOKClick();
        EXPECT_EQ(empty.result(), 0);
    }
    TIniFile ini(AppFolder::settingsFile());
    ini.WriteString(Phrases, QStringLiteral("符合要求"), QString());
    ini.WriteString(Phrases, QStringLiteral("合格"), QString());
    TformFrequentWords picker;
    ASSERT_EQ(picker.lstWords->count(), 2);
    // The first key written is listed first.
    EXPECT_EQ(picker.lstWords->item(0)->text(), QStringLiteral("符合要求"));
    // The dialog is shown so that visualItemRect returns real geometry for the mouse events that
    // follow.
    picker.show();
    picker.lstWords->setCurrentRow(1);
    const QRect rect = picker.lstWords->visualItemRect(picker.lstWords->item(1));
    QTest::mouseClick(picker.lstWords->viewport(), Qt::LeftButton, {}, rect.center());
    // The double click on row 1 accepts the dialog, and Word() returns that row's text.
    QTest::mouseDClick(picker.lstWords->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(picker.result(), 1);
    EXPECT_EQ(picker.Word(), QStringLiteral("合格"));
}

// "+" opens a new row for typing. Enter ends that row's edit and leaves the
// dialog open; with no row being typed Enter is OK. Empty rows are not
// handed back; OK keeps the row being typed.
TEST(FrequentWords, APhraseIsTypedIntoTheNewRowAndEnterEndsOnlyItsEdit) {
    TestHome home;
    TformFrequentWordsSetup dialog(nullptr, {QStringLiteral("符合要求")});
    dialog.show();
    dialog.activateWindow();
    // The test waits for the window to become active so that the focus widget after "+" is the
    // grid's editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTableWidget *grid = dialog.strgridWords;
    // Clicks "+", checks that focus is in an editor inside the grid on the last row, and types the
    // phrase into it. The editor is returned so the caller can press Enter in it.
    const auto typeNewRow = [&](const QString &phrase) {
        QTest::mouseClick(dialog.btnAdd, Qt::LeftButton);
        QWidget *editor = QApplication::focusWidget();
        EXPECT_TRUE(editor && grid->isAncestorOf(editor)) << "the new row is open for typing";
        EXPECT_EQ(grid->currentRow(), grid->rowCount() - 1);
        TypeText(editor, phrase);
        return editor;
    };

    QTest::keyClick(typeNewRow(QStringLiteral("同意验收")), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("同意验收"));
    // After Enter, focus is back on the grid itself, so the next Enter reaches the grid rather
    // than an editor.
    ASSERT_EQ(QApplication::focusWidget(), grid) << "the edit has ended";

    // A second row added and left empty, then Enter on the grid: OK.
    QTest::keyClick(typeNewRow(QString()), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    // Enter on the grid while no edit is open acts as OK.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), 1);
    // The third row, left empty, stays in the grid but is not included in Words().
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(dialog.Words(), (QStringList{QStringLiteral("符合要求"), QStringLiteral("同意验收")}));

    // OK clicked while a row is typed takes that row.
    TformFrequentWordsSetup again(nullptr, {});
    again.show();
    again.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    QTest::mouseClick(again.btnAdd, Qt::LeftButton);
    TypeText(QApplication::focusWidget(), QStringLiteral("观感好"));
    // OK is clicked while the editor is still open, yet its uncommitted text is still taken.
    QTest::mouseClick(again.btnOK, Qt::LeftButton);
    EXPECT_EQ(again.result(), 1);
    EXPECT_EQ(again.Words(), QStringList{QStringLiteral("观感好")});
}

TEST(FrequentWords, TheEditorAddsRemovesAndRefusesRowsTheFileCannotHold) {
    TestHome home;
    WorksheetFactory factory;
    {
        // No phrases: one empty row, which is not handed back.
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformFrequentWordsSetup"))
            .withForm<TformFrequentWordsSetup>([](TformFrequentWordsSetup *d) {
                EXPECT_EQ(d->strgridWords->rowCount(), 1);
                // If the button cannot be found, fill returns -1, so the result check fails
                // instead of hanging.
                return ScriptedAnswerer::click(d, QStringLiteral("btnOK")) ? d->result() : -1;
            });
        QStringList words;
        // The form accepts with 1, and the one empty row hands back no words.
        EXPECT_EQ(factory.ExecFrequentWordsSetup(nullptr, words), 1);
        EXPECT_TRUE(words.isEmpty());
    }

    const QStringList stored{QStringLiteral("符合要求"), QStringLiteral("合格")};
    TformFrequentWordsSetup dialog(nullptr, stored);
    EXPECT_EQ(dialog.Words(), stored);
    // Adding a row leaves Words() unchanged until text is typed into that row.
    dialog.btnAddClick();
    EXPECT_EQ(dialog.strgridWords->rowCount(), 3);
    EXPECT_EQ(dialog.Words(), stored);

    // A phrase with "=" is refused by name; the dialog stays open.
    TypeText(dialog.strgridWords->indexWidget(dialog.strgridWords->currentIndex()), QStringLiteral("偏差≤5mm=合格"));
    {
        ScriptedAnswerer answers;
        // textContains matches only part of the message: it must name the refused phrase. An INI
        // key cannot contain "=", because "=" separates the key from its value.
        answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("偏差≤5mm=合格")).reply(1);
        dialog.btnOKClick();
        EXPECT_EQ(dialog.result(), 0);
        // The refused row stays current.
        EXPECT_EQ(dialog.strgridWords->currentRow(), 2);
    }

    // Removing the last row selects the new last row; the only row keeps
    // the grid's one row, empty.
    {
        ScriptedAnswerer answers;
        // The answers are consumed in order, one for each removal: row 2 accepted, row 0 declined
        // with 2, row 0 accepted, then the last phrase left.
        answers.expectMessageDialog(QStringLiteral("确实删除常用词语\"偏差≤5mm=合格\"?"))
            .caption(QStringLiteral("确认删除"))
            .reply(1);
        answers.expectMessageDialog(QStringLiteral("确实删除常用词语\"符合要求\"?")).reply(2); // box closed
        answers.expectMessageDialog(QStringLiteral("确实删除常用词语\"符合要求\"?")).reply(1);
        answers.expectMessageDialog(QStringLiteral("确实删除常用词语\"合格\"?")).reply(1);
        dialog.btnRemoveClick();
        // Removing the last row (2) makes the new last row (1) current.
        EXPECT_EQ(dialog.strgridWords->currentRow(), 1);
        dialog.strgridWords->setCurrentCell(0, 0);
        dialog.btnRemoveClick();
        // The declined box removed nothing.
        EXPECT_EQ(dialog.Words(), stored);
        dialog.btnRemoveClick();
        EXPECT_EQ(dialog.Words(), QStringList{QStringLiteral("合格")});
        dialog.btnRemoveClick();
        EXPECT_TRUE(dialog.Words().isEmpty());
        // Removing the only row still leaves one empty row in the grid.
        EXPECT_EQ(dialog.strgridWords->rowCount(), 1);
    }
    // No row selected: nothing is asked, nothing removed.
    dialog.btnAddClick();
    // A current cell of (-1, -1) clears the selection. No answer is queued, so a question here
    // would go unanswered.
    dialog.strgridWords->setCurrentCell(-1, -1);
    dialog.btnRemoveClick();
    // Two rows remain: the empty one and the one just added.
    EXPECT_EQ(dialog.strgridWords->rowCount(), 2);
}

TEST(CellRefFields, NamesAreEditedAndThoseTheFileCannotTellApartAreRefused) {
    TestHome home;
    WorksheetFactory factory;
    const QStringList lines{QStringLiteral("工程地点=岚衡市"), QStringLiteral("监理=张工")};

    // Cancel hands nothing back.
    {
        ScriptedAnswerer answers;
        // Changes made inside the form are thrown away on Cancel, including unticking
        // chkSaveWhenExit; the form ends with 2.
        answers.expectForm(QStringLiteral("TformCellRefFields")).withForm<TformCellRefFields>([](TformCellRefFields *d) {
            EXPECT_EQ(d->vleCellRefFields->rowCount(), 2);
            d->mnuAppendRowClick();
            SetCell(d->vleCellRefFields, 2, 0, QStringLiteral("新"));
            d->chkSaveWhenExit->setChecked(false);
            return ScriptedAnswerer::click(d, QStringLiteral("btnCancel")) ? d->result() : -1;
        });
        QStringList edited = lines;
        bool save = true;
        EXPECT_EQ(factory.ExecCellRefFields(nullptr, edited, save), 2);
        EXPECT_EQ(edited, lines);
        // save keeps its incoming value even though the box was unticked, because the dialog was
        // cancelled.
        EXPECT_TRUE(save);
    }

    TformCellRefFields dialog(nullptr, lines, true);
    EXPECT_EQ(dialog.vleCellRefFields->horizontalHeaderItem(0)->text(), QStringLiteral("参照名称"));
    EXPECT_EQ(dialog.Lines(), lines);
    dialog.vleCellRefFields->setCurrentCell(1, 0);
    // Inserting at current row 1 puts the new row before "监理", which moves to row 2.
    dialog.mnuInsertRowClick();
    SetCell(dialog.vleCellRefFields, 1, 0, QStringLiteral("A"));
    SetCell(dialog.vleCellRefFields, 1, 1, QStringLiteral("1"));
    dialog.mnuAppendRowClick();
    SetCell(dialog.vleCellRefFields, 3, 0, QStringLiteral("a"));
    // Lines() joins each row as name=value; an empty value still gives "a=".
    EXPECT_EQ(dialog.Lines(), (QStringList{lines[0], QStringLiteral("A=1"), lines[1], QStringLiteral("a=")}));

    const struct {
        const char *name;
        const char *value;
        const char *message; // a part of it
    } refused[] = {{"a", "", "\"A\"和\"a\""},
                   {"b=c", "", "\"b=c\""},
                   {" b", "", "\" b\""},
                   {"", "值", "\"\""},
                   {"b", "两\n行", "换行"}};
    for (const auto &c : refused) {
        SetCell(dialog.vleCellRefFields, 3, 0, QString::fromUtf8(c.name));
        SetCell(dialog.vleCellRefFields, 3, 1, QString::fromUtf8(c.value));
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog).textContains(QString::fromUtf8(c.message)).reply(1);
        dialog.btnOKClick();
        EXPECT_EQ(dialog.result(), 0) << c.name;
    }

    // Delete asks; with no rows, delete and clear do nothing.
    {
        ScriptedAnswerer answers;
        // A reply of 6 confirms the delete and removes row 3. On clear, 2 declines and 6 clears
        // all rows.
        answers.expectMessageDialog(QStringLiteral("确实删除参照\"b\"？")).caption(QStringLiteral("警告")).reply(6);
        answers.expectMessageDialog(QStringLiteral("确实清除全部内容？")).reply(2);
        answers.expectMessageDialog(QStringLiteral("确实清除全部内容？")).reply(6);
        dialog.vleCellRefFields->setCurrentCell(3, 0);
        dialog.mnuDeleteRowClick();
        EXPECT_EQ(dialog.vleCellRefFields->rowCount(), 3);
        dialog.mnuClearAllClick();
        EXPECT_EQ(dialog.vleCellRefFields->rowCount(), 3);
        dialog.mnuClearAllClick();
        EXPECT_EQ(dialog.vleCellRefFields->rowCount(), 0);
        // On an empty grid neither command asks anything, since no answers are left queued.
        dialog.mnuDeleteRowClick();
        dialog.mnuClearAllClick();
    }
    // OK with no rows is accepted, and Lines() is empty.
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(dialog.Lines().isEmpty());
}

TEST(SpecialChar, SixPagesOfCharactersInThirteenColumns) {
    TformSpecialChar dialog;
    ASSERT_EQ(dialog.pgc1->count(), 6);
    ASSERT_EQ(dialog.grids.size(), 6);
    // The dialog opens on the second page.
    EXPECT_EQ(dialog.pgc1->tabText(dialog.pgc1->currentIndex()), QStringLiteral("特殊符号"));
    const struct {
        const char *caption;
        int count;
        const char *first;
    } pages[] = {{"标点符号", 78, "\u3000"}, {"特殊符号", 87, "＃"}, {"数学符号", 51, "≈"},
                 {"单位符号", 28, "°"},      {"数字序号", 80, "ⅰ"}, {"拼音", 32, "ā"}};
    for (int p = 0; p < 6; ++p) {
        QTableWidget *grid = dialog.grids.at(p);
        EXPECT_EQ(dialog.pgc1->tabText(p), QString::fromUtf8(pages[p].caption));
        // CharacterSet(p) is static, and its size is the number of cells filled on that page's
        // grid.
        EXPECT_EQ(TformSpecialChar::CharacterSet(p).size(), pages[p].count) << pages[p].caption;
        EXPECT_EQ(grid->columnCount(), 13);
        // Seven rows of thirteen give 91 cells, enough for the largest page of 87.
        EXPECT_EQ(grid->rowCount(), 7);
        EXPECT_EQ(grid->item(0, 0)->text(), QString::fromUtf8(pages[p].first));
        // Filled in reading order up to the count, empty after it.
        const int last = pages[p].count - 1;
        // Character i sits at row i / 13, column i % 13. For the page of 87, the last one (86) is
        // at (6, 8) and the next cell, (6, 9), is empty.
        EXPECT_NE(grid->item(last / 13, last % 13), nullptr) << pages[p].caption;
        const int next = pages[p].count;
        EXPECT_EQ(grid->item(next / 13, next % 13), nullptr) << pages[p].caption;
    }
    // "特殊符号": 6 full rows and 9 in the seventh; "拼音" two rows and 6.
    EXPECT_NE(dialog.grids[1]->item(6, 8), nullptr);
    EXPECT_EQ(dialog.grids[1]->item(6, 9), nullptr);
    // On the 32-character page, index 31 is at row 2, column 5 and index 27 at row 2, column 1.
    EXPECT_EQ(dialog.grids[5]->item(2, 5)->text(), QStringLiteral("ɡ"));
    EXPECT_EQ(dialog.grids[5]->item(2, 1)->text(), QStringLiteral("ḿ"));
    // The 33 user-defined codes are single characters after the 54 symbols.
    EXPECT_EQ(dialog.grids[1]->item(4, 1)->text(), QStringLiteral("﹨"));
    EXPECT_EQ(dialog.grids[1]->item(6, 8)->text().size(), 1);

    // The dialog is shown so that the clicks below hit real cell rectangles.
    dialog.show();
    // A double click on "拼音" does nothing; on "特殊符号" it is OK.
    dialog.pgc1->setCurrentIndex(5);
    QTableWidget *pinyin = dialog.grids[5];
    const QPoint acute = pinyin->visualItemRect(pinyin->item(0, 1)).center();
    QTest::mouseClick(pinyin->viewport(), Qt::LeftButton, {}, acute);
    // A single click shows the character in lbl.
    EXPECT_EQ(dialog.lbl->text(), QStringLiteral("á"));
    QTest::mouseDClick(pinyin->viewport(), Qt::LeftButton, {}, acute);
    // A double click on this page does not accept, but SelectedChar() still returns the clicked
    // character.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.SelectedChar(), QStringLiteral("á"));

    dialog.pgc1->setCurrentIndex(1);
    QTableWidget *teshu = dialog.grids[1];
    const QRect star = teshu->visualItemRect(teshu->item(1, 1)); // ☆
    QTest::mouseClick(teshu->viewport(), Qt::LeftButton, {}, star.center());
    EXPECT_EQ(dialog.lbl->text(), QStringLiteral("☆"));
    QTest::mouseDClick(teshu->viewport(), Qt::LeftButton, {}, star.center());
    // On the second page the same double click accepts with 1.
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.SelectedChar(), QStringLiteral("☆"));
}

} // namespace
