// The sample sheets of a template ("查看范例表格"): the viewer's tabs from the
// system and user sample tables, the bound cells filled from the active
// project, and "依范例创建表格" handing the window's own project, template and
// sample to the navigator.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "DocumentPassword.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TFormSheetSample.h"
#include "TParams.h"
#include "TQuery.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

QString LibFile(const QString &name) { return AppFolder() + LibFolderName + u'/' + name; }

void AddSample(const QString &table, double templateId, int sampleId, const QString &fileName) {
    TQuery query;
    query.SetDatabaseName(AppFolder() + LibFolderName);
    query.SQL().Add(QStringLiteral("insert into ") + table +
                    QStringLiteral(" (TemplateId,SampleId,SampleFileName) values (:t,:s,:f)"));
    query.ParamByName(QStringLiteral("t"))->SetAsFloat(templateId);
    query.ParamByName(QStringLiteral("s"))->SetAsFloat(sampleId);
    query.ParamByName(QStringLiteral("f"))->SetAsString(fileName);
    query.ExecSQL();
}

class SheetSamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        ASSERT_NE(env.boundTemplate, 0) << "no template binds the project's name";
        // The bound template gets two system samples and one user sample of
        // its own; "UserSample.db" as the main window makes it at start.
        TQuery query;
        query.SetDatabaseName(AppFolder() + LibFolderName);
        query.SQL().Add(QStringLiteral("delete from SysSample.db where TemplateId=:t"));
        query.ParamByName(QStringLiteral("t"))->SetAsFloat(env.boundTemplate);
        query.ExecSQL();
        if (!QFile::exists(LibFile(QStringLiteral("UserSample.db")))) {
            ASSERT_TRUE(QFile::copy(LibFile(QStringLiteral("SysSample.db")), LibFile(QStringLiteral("UserSample.db"))));
            query.SQL().Clear();
            query.SQL().Add(QStringLiteral("delete from UserSample.db"));
            query.ExecSQL();
        }
        for (const QString &name : {QStringLiteral("SA"), QStringLiteral("SB"), QStringLiteral("SU")})
            MakeSample(name);
        AddSample(QStringLiteral("SysSample.db"), env.boundTemplate, 1, QStringLiteral("SA"));
        AddSample(QStringLiteral("SysSample.db"), env.boundTemplate, 2, QStringLiteral("SB"));
        AddSample(QStringLiteral("UserSample.db"), env.boundTemplate, 1, QStringLiteral("SU"));
        AddSample(QStringLiteral("UserSample.db"), env.boundTemplate + 0.25, 1, QStringLiteral("other"));
    }

    // A sample of the bound template with its own text in every bound cell,
    // the first "施工单位" cell locked, and cell A1 bound to a property no
    // project has. Saved with the built-in password, as the library's
    // workbooks are.
    void MakeSample(const QString &name) {
        QString templateFile;
        for (const WorksheetEnvironment::Template &t : std::as_const(env.templates))
            if (t.pt == env.boundTemplate)
                templateFile = t.fileName;
        auto cell = ReadWorkbook(LibFile(templateFile + QStringLiteral(".cll")), GetDocumentPassword());
        const QList<BoundCell> bound = BoundCells(cell.get());
        lockedCell = filledCell = BoundCell{};
        for (const BoundCell &b : bound) {
            cell->SetCellString(b.col, b.row, b.sheet, name + QStringLiteral("样本"));
            if (b.name == QStringLiteral("施工单位") && lockedCell.name.isEmpty()) {
                SetCellNoteValue(cell.get(), b.sheet, b.col, b.row, QStringLiteral("Locked"), QStringLiteral("true"));
                lockedCell = b;
            } else if (b.name == QStringLiteral("工程名称") && filledCell.name.isEmpty()) {
                filledCell = b;
            }
        }
        missingCell = {0, 1, 1, QStringLiteral("无此属性")};
        for (const BoundCell &b : bound)
            ASSERT_FALSE(b.sheet == 0 && b.col == 1 && b.row == 1);
        SetCellNoteValue(cell.get(), 0, 1, 1, QStringLiteral("Type"), missingCell.name);
        cell->SetCellString(1, 1, 0, QStringLiteral("旧文字"));
        ASSERT_FALSE(lockedCell.name.isEmpty() || filledCell.name.isEmpty());
        ASSERT_GT(cell->SaveFile(LibFile(name + QStringLiteral(".cll")), 0), 0);
    }

    static QStringList Tabs(const TFormSheetSample *viewer) {
        QStringList tabs;
        for (int i = 0; i < viewer->tbc1->count(); ++i)
            tabs << viewer->tbc1->tabText(i);
        return tabs;
    }
    static QString Text(TCell *cell, const BoundCell &b) { return cell->GetCellString(b.col, b.row, b.sheet); }

    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    BoundCell lockedCell{}, missingCell{}, filledCell{};
};

} // namespace

// System samples come first, numbered on into the user ones; each shown
// sample is disabled, keeps a locked bound cell's text, empties a cell of a
// property the active project lacks and takes the active project's values;
// a project without "HasPassword" sees the protected samples too.
TEST_F(SheetSamplesTest, TabsAndFilledCells) {
    ProjectFile *plain = env.NewProject(QStringLiteral("无密码工程"));
    plain->SetSysProperty(QStringLiteral("HasPassword"), QString());
    ASSERT_EQ(ProgramGlobals::activeProject(), plain);

    TFormSheetSample viewer;
    viewer.LoadSheetSamples(env.boundTemplate);
    EXPECT_EQ(Tabs(&viewer), QStringList({QStringLiteral("示例1"), QStringLiteral("示例2"), QStringLiteral("示例3")}));
    EXPECT_EQ(viewer.sampleFiles, QStringList({QStringLiteral("SA"), QStringLiteral("SB"), QStringLiteral("SU")}));
    for (int tab : {0, 2}) {
        SCOPED_TRACE(tab);
        viewer.tbc1->setCurrentIndex(tab);
        EXPECT_EQ(viewer.GetSelectedSampleFile(), viewer.sampleFiles.at(tab));
        EXPECT_GT(viewer.cell2->GetTotalSheets(), 0);
        EXPECT_FALSE(viewer.cell2->isEnabled());
        EXPECT_TRUE(viewer.btnCreateDoc->isEnabled());
        EXPECT_EQ(Text(viewer.cell2, lockedCell), viewer.sampleFiles.at(tab) + QStringLiteral("样本"));
        EXPECT_EQ(Text(viewer.cell2, missingCell), QString());
        EXPECT_EQ(Text(viewer.cell2, filledCell), QStringLiteral("无密码工程"));
    }

    // A key of its own, bound as a value; a key without samples gives no tab.
    viewer.LoadSheetSamples(env.boundTemplate + 0.25);
    EXPECT_EQ(viewer.sampleFiles, QStringList({QStringLiteral("other")}));
    EXPECT_FALSE(viewer.btnCreateDoc->isEnabled()); // "other.cll" does not exist
    viewer.LoadSheetSamples(-1);
    EXPECT_EQ(viewer.tbc1->count(), 0);
    EXPECT_EQ(viewer.GetSelectedSampleFile(), QString());
}

// "依范例创建表格" hands the navigator the window's own project table and tree,
// its template node and library key and the sample shown, whatever node the
// tree has selected and whichever other project is open; Cancel adds nothing.
TEST_F(SheetSamplesTest, CreateFromTheWindowsTemplate) {
    ProjectFile *project = env.NewProject(QStringLiteral("滨江花园"));
    const double worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("一段"));
    // Another project open beside it; the window's page is the one in front
    // (a window of another page shows no sheet and takes no command).
    env.NewProject(QStringLiteral("另一工程"));
    env.navigator.pages->setCurrentWidget(project->tabSheet);
    QTreeWidgetItem *templateNode = coretest::FindNode(project->treeView, env.boundTemplate);
    ASSERT_NE(templateNode, nullptr);

    struct Case {
        quint8 kind;
        double pt;
    };
    for (const Case &c : {Case{1, worksheet}, Case{2, env.boundTemplate}}) {
        SCOPED_TRACE(c.kind);
        TformDocument *doc = c.kind == 1 ? env.Open(project, c.pt) : env.Preview(project, 2, c.pt);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->btnViewSample->isEnabled());
        project->treeView->setCurrentItem(project->treeView->topLevelItem(0));
        env.navigator.addDocCalls.clear();

        answers.expectForm(QStringLiteral("FormSheetSample")).withForm<TFormSheetSample>([](TFormSheetSample *viewer) {
            EXPECT_EQ(viewer->windowTitle(), QStringLiteral("范例"));
            EXPECT_EQ(viewer->tbc1->count(), 3);
            return 2;
        });
        doc->btnViewSample->click();
        EXPECT_TRUE(env.navigator.addDocCalls.isEmpty());

        answers.expectForm(QStringLiteral("FormSheetSample")).withForm<TFormSheetSample>([](TFormSheetSample *viewer) {
            viewer->tbc1->setCurrentIndex(2);
            ScriptedAnswerer::click(viewer, QStringLiteral("btnCreateDoc"));
            return viewer->result();
        });
        doc->btnViewSample->click();
        ASSERT_EQ(env.navigator.addDocCalls.size(), 1);
        const LibraryNavigator::AddDocCall call = env.navigator.addDocCalls.first();
        EXPECT_EQ(call.table, project->table.get());
        EXPECT_EQ(call.tree, project->treeView);
        EXPECT_EQ(call.templateNode, templateNode);
        EXPECT_EQ(call.templatePt, env.boundTemplate);
        EXPECT_EQ(call.sourceName, QStringLiteral("SU"));
    }
}
