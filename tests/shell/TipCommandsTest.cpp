// The tips of the day name the program's menus and commands as the clerk
// finds them. Every quoted name in a tip is looked up where the tip says:
// “X”菜单的“Y” an item Y of the main menu X, “X”菜单 that menu, 右键菜单“Y”
// an item of the navigator's or the worksheet's context menu, “Y”按钮 a
// button; any other quoted name a command, a button, or a word a form of
// the library shows (a drop-down answer, a heading). The menus are the main
// window's with a worksheet open (its menus join the bar).

#include "ShellTestSupport.h"

#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TFormSheetSample.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace shelltest;

namespace {

// A caption as the clerk reads it: no access key, no trailing dots.
QString Clean(QString text) {
    static const QRegularExpression key(QStringLiteral("\\(&.\\)"));
    text.remove(key);
    text.remove(u'&');
    text.remove(QStringLiteral("..."));
    text.remove(QStringLiteral("…"));
    return text.trimmed();
}

// The captions of a menu's items, its submenus' included.
void AddItems(const QMenu *menu, QSet<QString> &into) {
    for (const QAction *action : menu->actions()) {
        if (!action->text().isEmpty())
            into.insert(Clean(action->text()));
        if (action->menu())
            AddItems(action->menu(), into);
    }
}

struct Commands {
    QMap<QString, QSet<QString>> menus; // main menu title -> its items
    QSet<QString> context;              // items of the context menus
    QSet<QString> buttons;              // buttons and actions anywhere
    QStringList formTexts;              // cell texts of a form
    QSet<QString> answers;              // drop-down answers of a form

    bool IsCommand(const QString &name) const {
        if (context.contains(name) || buttons.contains(name))
            return true;
        for (const QSet<QString> &items : menus)
            if (items.contains(name))
                return true;
        return false;
    }
    bool IsFormWord(const QString &name) const {
        if (answers.contains(name))
            return true;
        for (const QString &text : formTexts)
            if (QString(text).remove(u'\n').remove(u'\r').contains(name))
                return true;
        return false;
    }
};

QJsonArray ShippedTips() {
    QFile file(QStringLiteral(PALVEN_SOURCE_DIR "/lib/data/tips.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

class TipCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(bench.NewProject(QStringLiteral("提示"), 0x1), nullptr);
        const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
        doc = WindowOf(bench, ws);
        ASSERT_NE(doc, nullptr);
        bench.main->show();
        Collect();
    }

    void Collect() {
        for (QAction *top : bench.main->menuBar()->actions())
            if (top->menu())
                AddItems(top->menu(), commands.menus[Clean(top->text())]);
        for (const QMenu *menu : bench.navigator()->findChildren<QMenu *>())
            AddItems(menu, commands.context);
        WorksheetMenu();
        for (const QAction *action : bench.main->findChildren<QAction *>())
            commands.buttons.insert(Clean(action->text()));
        for (const QAbstractButton *button : bench.main->findChildren<QAbstractButton *>())
            commands.buttons.insert(Clean(button->text()));
        TFormSheetSample samples;
        for (const QAbstractButton *button : samples.findChildren<QAbstractButton *>())
            commands.buttons.insert(Clean(button->text()));
        TCell *cell = doc->GetDocCell();
        for (int c = 1; c < cell->GetCols(0); ++c)
            for (int r = 1; r < cell->GetRows(0); ++r) {
                commands.formTexts << cell->GetCellString(c, r, 0);
                QString items = cell->GetDroplistCellItemString(c, r, 0);
                for (const QString &item : items.replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n'))
                    if (!item.isEmpty())
                        commands.answers.insert(item);
            }
        commands.buttons.remove(QString());
    }

    // The worksheet's context menu on a cell the clerk may type into, as a
    // right click opens it.
    void WorksheetMenu() {
        TCell *cell = doc->GetDocCell();
        cell->SetCurSheet(0);
        for (int r = 1; r < cell->GetRows(0); ++r)
            for (int c = 1; c < cell->GetCols(0); ++c) {
                int c1, r1, c2, r2;
                cell->GetMergeRange(c, r, c1, r1, c2, r2);
                if (c1 != c || r1 != r || IsCellReadOnly(cell, 0, c, r))
                    continue;
                cell->MoveToCell(c, r);
                int left, top, right, bottom;
                cell->GetCellRect(c, r, left, top, right, bottom);
                ScriptedAnswerer answers;
                answers.expect(Modal::Kind::Custom).named(QStringLiteral("TCell.PopupMenu")).handle(
                    [this](const Modal::Question &q) {
                        for (const QString &line : q.text.split(u'\n'))
                            commands.context.insert(Clean(line.section(u'\t', 1)));
                        return Modal::Answer{};
                    });
                QTest::mouseClick(cell, Qt::RightButton, {}, QPoint((left + right) / 2, (top + bottom) / 2));
                EXPECT_EQ(answers.pending(), 0) << "no context menu on the cell";
                return;
            }
        ADD_FAILURE() << "no cell to type into";
    }

    Workbench bench;
    IDocumentWindow *doc = nullptr;
    Commands commands;
};

TEST_F(TipCommands, EveryCommandATipNamesIsWhereTheTipSaysItIs) {
    const QJsonArray tips = ShippedTips();
    ASSERT_GT(tips.size(), 20);
    ASSERT_TRUE(commands.menus.contains(QStringLiteral("工作表"))) << "the worksheet's menus joined the bar";
    static const QRegularExpression quoted(QStringLiteral("“([^”]+)”"));
    int checked = 0;
    for (const QJsonValue &tip : tips) {
        const QString text = tip.toObject().value(QStringLiteral("content")).toString();
        SCOPED_TRACE(text.toStdString());
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = Clean(m.captured(1));
            const QString before = text.left(m.capturedStart());
            const QString after = text.mid(m.capturedEnd());
            ++checked;
            if (after.startsWith(QStringLiteral("菜单的“"))) {
                EXPECT_TRUE(commands.menus.contains(name)) << "no menu " << name.toStdString();
                const QRegularExpressionMatch item = quoted.match(after);
                EXPECT_TRUE(commands.menus.value(name).contains(Clean(item.captured(1))))
                    << "menu " << name.toStdString() << " has no " << item.captured(1).toStdString();
                it.next(); // the item, checked here
            } else if (after.startsWith(QStringLiteral("菜单"))) {
                EXPECT_TRUE(commands.menus.contains(name)) << "no menu " << name.toStdString();
            } else if (before.endsWith(QStringLiteral("右键菜单"))) {
                EXPECT_TRUE(commands.context.contains(name)) << "no context menu item " << name.toStdString();
            } else if (after.startsWith(QStringLiteral("按钮"))) {
                EXPECT_TRUE(commands.buttons.contains(name)) << "no button " << name.toStdString();
            } else {
                EXPECT_TRUE(commands.IsCommand(name) || commands.IsFormWord(name))
                    << "neither a command nor a word of a form: " << name.toStdString();
            }
        }
    }
    EXPECT_GT(checked, 20);
}

} // namespace
