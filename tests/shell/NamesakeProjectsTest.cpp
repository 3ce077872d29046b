// Open projects of one name that have no file yet are told apart by the
// order they were made in: the page, its tip and every question name the
// second one “name（2）”, and a project keeps its number while it is open.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TValueListEditor.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformProjectPropertySet.h"
#include "TframeProjProp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTabWidget>

using namespace shelltest;

namespace {

const QString Name = QStringLiteral("滨江花园3号楼");

QString Unsaved(const QString &shown) { return QStringLiteral("工程“%1”（还没有保存为文件）").arg(shown); }

class NamesakeProjects : public ::testing::Test {
protected:
    // A new project of the name, with a changed worksheet when asked.
    ProjectFile *Make(bool changedWorksheet = false) {
        ProjectFile *project = bench.NewProject(Name, 0x1);
        EXPECT_NE(project, nullptr);
        if (!changedWorksheet)
            return project;
        const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
        if (IDocumentWindow *window = WindowOf(bench, ws))
            window->SetDocModified(true);
        return project;
    }
    QString Tab(ProjectFile *project) const { return pages()->tabText(pages()->indexOf(project->tabSheet)); }
    QString Tip(ProjectFile *project) const { return pages()->tabToolTip(pages()->indexOf(project->tabSheet)); }
    QTabWidget *pages() const { return bench.navigator()->PageControl1; }

    Workbench bench;
};

TEST_F(NamesakeProjects, TheSecondOfANameIsNumberedOnItsPageTipAndQuestions) {
    ProjectFile *first = Make(true);
    ProjectFile *second = Make(true);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Tab(first), Name);
    EXPECT_EQ(Tab(second), Name + QStringLiteral("（2）"));
    EXPECT_EQ(Tip(first), Unsaved(Name));
    EXPECT_EQ(Tip(second), Unsaved(Name + QStringLiteral("（2）")));

    ScriptedAnswerer answers;
    QStringList asked;
    answers.always(Modal::Kind::MessageDialog).handle([&asked](const Modal::Question &q) {
        asked.append(q.text);
        Modal::Answer a;
        a.result = mrNo;
        return a;
    });
    bench.main->FileExitAction->trigger();
    ASSERT_EQ(asked.size(), 4) << asked.join(u'|').toStdString();
    const QStringList projects{Unsaved(Name), Unsaved(Name + QStringLiteral("（2）"))};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(asked[2 * i].startsWith(QStringLiteral("是否保存工作表\"一层\"的改动？")));
        EXPECT_TRUE(asked[2 * i].endsWith(u'\n' + projects[i])) << asked[2 * i].toStdString();
        EXPECT_EQ(asked[2 * i + 1], projects[i] + QStringLiteral("还没有保存，是否保存？"));
    }
}

// The second keeps its number when the first closes, so a new one of the
// name comes third; saved to a file, a project goes by its file instead.
TEST_F(NamesakeProjects, NumbersStayWhileOpenAndGoWithTheFirstSave) {
    ProjectFile *first = Make();
    ProjectFile *second = Make();
    ASSERT_TRUE(first && second);
    {
        ScriptedAnswerer answers;
        answers.always(Modal::Kind::MessageDialog).reply(mrNo);
        ASSERT_EQ(bench.main->centerController->CloseProject(first), 1);
    }
    EXPECT_EQ(Tab(second), Name + QStringLiteral("（2）"));
    ProjectFile *third = Make();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Tab(third), Name + QStringLiteral("（3）"));
    EXPECT_EQ(Tip(third), Unsaved(Name + QStringLiteral("（3）")));

    const QString file = bench.home.file(QStringLiteral("滨江花园3号楼.kpj"));
    bench.SaveAs(second, file);
    EXPECT_EQ(Tab(second), Name);
    EXPECT_EQ(Tip(second), QStringLiteral("工程“%1”（%2）").arg(Name, QDir::toNativeSeparators(file)));
    EXPECT_EQ(Tab(third), Name + QStringLiteral("（3）"));
}

// Renamed in 工程属性, a project is called by its new name at once, counted
// afresh among the projects of that name.
TEST_F(NamesakeProjects, ARenamedProjectIsCalledByItsNewName) {
    ProjectFile *first = Make();
    ProjectFile *second = Make();
    ASSERT_TRUE(first && second);
    const QString renamed = QStringLiteral("滨江花园4号楼");
    ScriptedAnswerer answers;
    answers.expectForm(QStringLiteral("TformProjectPropertySet"))
        .withForm<TformProjectPropertySet>([&renamed](TformProjectPropertySet *form) {
            TValueListEditor *grid = form->frmProjProp->vlstedtProjectProp;
            grid->SetValue(grid->FindRow(QStringLiteral("工程名称")), renamed);
            ScriptedAnswerer::click(form, QStringLiteral("btnOK"));
            return form->result();
        });
    answers.always(Modal::Kind::MessageDialog).reply(mrNo);
    ASSERT_TRUE(TformProjectPropertySet::Execute(second, nullptr));
    EXPECT_EQ(Tab(second), renamed);
    EXPECT_EQ(Tip(second), Unsaved(renamed));
    EXPECT_EQ(Tab(first), Name);
}

} // namespace
