// Adopting a workbook into a project: the password check and re-save, new
// worksheets under their template (shown or not), replacing a worksheet's
// workbook, and failures that leave nothing behind.

#include "CoreTestSupport.h"

#include "CllCodec.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TestHome.h"
#include "Utility.h"
#include "WorkbookAdoption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace coretest;

namespace {

class WorkbookAdoptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildFixtureLibrary(home.path());
        env = std::make_unique<CoreEnvironment>();
        project = env->NewProject(QStringLiteral("收养"));
        project->SetModified(false);
        password = project->GetWorksheetPassword();
        ASSERT_FALSE(password.isEmpty());
    }
    void TearDown() override { env.reset(); }

    QByteArray Workbook(const QString &text, const QString &workbookPassword) {
        const QString path = home.file(QStringLiteral("w.cll"));
        TCell cell;
        cell.SetCellString(1, 1, 0, text);
        cell.SetFilePassword(workbookPassword);
        EXPECT_GT(cell.SaveFile(path, 0), 0);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    static QString TextOf(const QString &path, const QString &with) {
        TCell cell;
        return cell.OpenFile(path, with) == 1 ? cell.GetCellString(1, 1, 0) : QString();
    }
    QStringList Workbooks() const {
        return QDir(project->GetWorkFolder()).entryList({QStringLiteral("*.cll")}, QDir::Files);
    }
    int Records() const {
        project->table->SetFiltered(false);
        return project->table->RecordCount();
    }

    TestHome home;
    ScriptedAnswerer answers;
    std::unique_ptr<CoreEnvironment> env;
    ProjectFile *project = nullptr;
    QString password;
};

TEST_F(WorkbookAdoptionTest, CandidatesInOrderEachOnce) {
    const QString builtIn = GetDocumentPassword();
    EXPECT_EQ(WorkbookAdoption::Candidates(QStringLiteral("s"), QStringLiteral("t")),
              (QStringList{QStringLiteral("s"), QStringLiteral("t"), builtIn, QString()}));
    EXPECT_EQ(WorkbookAdoption::Candidates(QString(), builtIn), (QStringList{QString(), builtIn}));
}

// A workbook under an unknown password is refused; one that opens with
// another candidate is stored with the project's password; the temporary
// copy is private and goes with the object.
TEST_F(WorkbookAdoptionTest, CheckOpensAndReprotects) {
    QString temporary;
    {
        WorkbookAdoption adoption(project);
        EXPECT_FALSE(adoption.Check(Workbook(QStringLiteral("x"), QStringLiteral("别的")),
                                    WorkbookAdoption::Candidates(password, password)));
        EXPECT_FALSE(adoption.Check("not a workbook", WorkbookAdoption::Candidates(password, password)));
        // A file larger than any workbook is refused unread; a missing one says which.
        const QString huge = home.file(QStringLiteral("huge.cll"));
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(CllCodec::MaxFileSize + 1)); // sparse
        file.close();
        EXPECT_FALSE(adoption.CheckFile(huge, {password}));
        EXPECT_EQ(adoption.ErrorText(), QStringLiteral("非法文件格式"));
        EXPECT_TRUE(adoption.TemporaryFile().isEmpty());
        const QString missing = home.file(QStringLiteral("missing.cll"));
        EXPECT_FALSE(adoption.CheckFile(missing, {password}));
        EXPECT_TRUE(adoption.ErrorText().startsWith(missing + u'\n'));

        ASSERT_TRUE(adoption.Check(Workbook(QStringLiteral("明文"), QString()),
                                   WorkbookAdoption::Candidates(QString(), password)));
        temporary = adoption.TemporaryFile();
        EXPECT_TRUE(temporary.startsWith(GetTempFolder()));
        EXPECT_EQ(TextOf(temporary, password), QStringLiteral("明文"));
        EXPECT_TRUE(TextOf(temporary, QStringLiteral("?")).isEmpty()); // protected now
        const QFileInfo folder(QFileInfo(temporary).absolutePath());
        EXPECT_FALSE(folder.permission(QFileDevice::ReadOther) || folder.permission(QFileDevice::ReadGroup));
    }
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(project->modified);
}

// Under a shown template the node follows the template's last worksheet;
// under a hidden one only the record is added, and the node appears when
// the tree is rebuilt. Fpt is the template's key either way.
TEST_F(WorkbookAdoptionTest, AddUnderShownAndHiddenTemplates) {
    const double first = AddWorksheet(project, TjTemplateA, QStringLiteral("一"));
    project->SetModified(false);
    WorkbookAdoption adoption(project);
    ASSERT_TRUE(adoption.Check(Workbook(QStringLiteral("二"), password), {password}));
    const auto second = adoption.Add(TjTemplateA, QStringLiteral("二"), TjTemplateA);
    ASSERT_TRUE(second);
    QTreeWidgetItem *templateNode = FindNode(project->treeView, TjTemplateA);
    ASSERT_EQ(templateNode->childCount(), 2);
    EXPECT_EQ(GetNodeRec(templateNode->child(0))->Pt, first);
    EXPECT_EQ(GetNodeRec(templateNode->child(1))->Pt, *second);
    EXPECT_GT(*second, first);
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(TextOf(WorksheetFile(project, *second), password), QStringLiteral("二"));

    DeleteNode(FindNode(project->treeView, DqTemplate));
    ASSERT_TRUE(adoption.Check(Workbook(QStringLiteral("三"), password), {password}));
    const auto third = adoption.Add(DqTemplate, QStringLiteral("三"), DqTemplate);
    ASSERT_TRUE(third);
    EXPECT_EQ(FindNode(project->treeView, *third), nullptr);
    ASSERT_TRUE(project->table->FindKey({*third}));
    EXPECT_EQ(project->table->FieldByName(QStringLiteral("Fpt"))->AsFloat(), DqTemplate);
    project->RefreshTree();
    QTreeWidgetItem *node = FindNode(project->treeView, *third);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(GetNodeRec(node->parent())->Pt, DqTemplate);
}

// A step that fails after the insertion takes node, record and file away
// again; a template record that does not exist adds nothing.
TEST_F(WorkbookAdoptionTest, FailedAddLeavesNothing) {
    const int records = Records();
    const QStringList files = Workbooks();
    QTreeWidgetItem *templateNode = FindNode(project->treeView, TjTemplateA);
    const int children = templateNode->childCount();
    WorkbookAdoption adoption(project);
    ASSERT_TRUE(adoption.Check(Workbook(QStringLiteral("x"), password), {password}));
    EXPECT_FALSE(adoption.Add(TjTemplateA, QStringLiteral("x"), TjTemplateA,
                              [](TTable &) { throw std::runtime_error("refused"); }));
    EXPECT_EQ(adoption.ErrorText(), QStringLiteral("refused"));
    EXPECT_EQ(Records(), records);
    EXPECT_EQ(Workbooks(), files);
    EXPECT_EQ(templateNode->childCount(), children);
    EXPECT_FALSE(project->modified);

    ASSERT_TRUE(adoption.Check(Workbook(QStringLiteral("x"), password), {password}));
    EXPECT_FALSE(adoption.Add(987654, QStringLiteral("x"), TjTemplateA));
    EXPECT_EQ(Records(), records);
    EXPECT_EQ(Workbooks(), files);
}

// In batch mode the records alone are added, each after the last one of its
// template (after the worksheets it had when shown, else right after it),
// so that the rebuilt tree shows them in the order they came; a failed one
// leaves nothing and takes no place.
TEST_F(WorkbookAdoptionTest, BatchAddsRecordsInOrderAndNoNodes) {
    AddWorksheet(project, TjTemplateA, QStringLiteral("有"));
    DeleteNode(FindNode(project->treeView, DqTemplate));
    const int records = Records();
    const int files = Workbooks().size();
    const int shown = FindNode(project->treeView, TjTemplateA)->childCount();
    WorkbookAdoption adoption(project);
    adoption.SetBatchMode(true);
    const struct {
        double templatePt;
        QString title;
        bool fails;
    } steps[] = {
        {TjTemplateA, QStringLiteral("一"), false}, {TjTemplateB, QStringLiteral("甲"), false},
        {DqTemplate, QStringLiteral("子"), false},  {TjTemplateA, QStringLiteral("败"), true},
        {TjTemplateA, QStringLiteral("二"), false}, {DqTemplate, QStringLiteral("丑"), false},
        {TjTemplateB, QStringLiteral("乙"), false}, {DqTemplate, QStringLiteral("寅"), false},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(adoption.Check(Workbook(step.title, QString()), {QString()}));
        const auto pt = adoption.Add(step.templatePt, step.title, step.templatePt, [&step](TTable &) {
            if (step.fails)
                throw std::runtime_error("refused");
        });
        EXPECT_EQ(bool(pt), !step.fails) << step.title.toStdString();
        if (pt) {
            EXPECT_EQ(TextOf(WorksheetFile(project, *pt), password), step.title); // stored protected
        }
    }
    EXPECT_EQ(FindNode(project->treeView, TjTemplateA)->childCount(), shown);
    EXPECT_EQ(Records(), records + 7);
    EXPECT_EQ(Workbooks().size(), files + 7);
    EXPECT_TRUE(adoption.SyncMoved());

    project->SetSysProperty(QStringLiteral("CheckStatus"), QStringLiteral("3"));
    project->RefreshTree();
    const auto titles = [this](double templatePt) {
        QStringList list;
        QTreeWidgetItem *node = FindNode(project->treeView, templatePt);
        for (int i = 0; node && i < node->childCount(); ++i)
            list.append(node->child(i)->text(0));
        return list;
    };
    EXPECT_EQ(titles(TjTemplateA), (QStringList{QStringLiteral("有"), QStringLiteral("一"), QStringLiteral("二")}));
    EXPECT_EQ(titles(TjTemplateB), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(titles(DqTemplate), (QStringList{QStringLiteral("子"), QStringLiteral("丑"), QStringLiteral("寅")}));
}

// A worksheet made or replaced from a workbook takes the workbook's verdict,
// whatever the tree or the source recorded: record Jj and the node's picture.
TEST_F(WorkbookAdoptionTest, RecordAndNodeTakeTheWorkbooksVerdict) {
    const auto book = [&](bool failed) {
        const QString path = home.file(QStringLiteral("v.cll"));
        TCell cell;
        cell.SetCellString(2, 2, 0, QStringLiteral("12"));
        cell.SetCellNote(2, 2, 0, failed ? QStringLiteral("max=[10]\r\nqualified=false")
                                         : QStringLiteral("max=[20]\r\nqualified=true"));
        cell.SetFilePassword(password);
        EXPECT_GT(cell.SaveFile(path, 0), 0);
        return TestHome::readBytes(path);
    };
    const auto jj = [this](double pt) {
        EXPECT_TRUE(project->table->FindKey({pt}));
        return project->table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
    };
    WorkbookAdoption adoption(project);
    for (const bool failed : {true, false}) {
        SCOPED_TRACE(failed);
        ASSERT_TRUE(adoption.Check(book(failed), {password}));
        const auto shown = adoption.Add(TjTemplateA, QStringLiteral("节点"), TjTemplateA, [](TTable &table) {
            table.FieldByName(QStringLiteral("Jj"))->SetAsBoolean(true); // the source's stale record
        });
        ASSERT_TRUE(shown);
        EXPECT_EQ(jj(*shown), !failed);
        EXPECT_EQ(NodeImageIndex(FindNode(project->treeView, *shown)), failed ? 11 : 2);
        EXPECT_EQ(GetNodeRec(FindNode(project->treeView, *shown))->Jj, !failed);

        const double ws = AddWorksheet(project, TjTemplateB, QStringLiteral("替换"));
        ASSERT_TRUE(adoption.Check(book(failed), {password}));
        ASSERT_TRUE(adoption.Replace(ws));
        EXPECT_EQ(jj(ws), !failed);
        EXPECT_EQ(NodeImageIndex(FindNode(project->treeView, ws)), failed ? 11 : 2);
    }
    adoption.SetBatchMode(true);
    ASSERT_TRUE(adoption.Check(book(true), {password}));
    const auto batch = adoption.Add(TjTemplateA, QStringLiteral("批"), TjTemplateA);
    ASSERT_TRUE(batch);
    EXPECT_FALSE(jj(*batch));
}

// A record that cannot be written after the workbook was replaced leaves
// the worksheet with the workbook it had, byte for byte, and nothing beside it.
TEST_F(WorkbookAdoptionTest, AFailedReplaceKeepsTheOldWorkbook) {
    const double ws = AddWorksheet(project, TjTemplateB, QStringLiteral("表"));
    const QString file = WorksheetFile(project, ws);
    const QByteArray before = TestHome::readBytes(file);
    const auto entries = [this] { return QDir(project->GetWorkFolder()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList files = entries();
    project->SetModified(false);
    WorkbookAdoption adoption(project);
    ASSERT_TRUE(adoption.Check(Workbook(QStringLiteral("新内容"), password), {password}));
    EXPECT_FALSE(adoption.Replace(ws, [](TTable &) { throw std::runtime_error("refused"); }));
    EXPECT_EQ(adoption.ErrorText(), QStringLiteral("refused"));
    EXPECT_EQ(TestHome::readBytes(file), before);
    EXPECT_EQ(entries(), files);
    EXPECT_FALSE(project->modified);
    ASSERT_TRUE(project->table->FindKey({ws}));
    EXPECT_EQ(project->table->FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("表"));
}

TEST_F(WorkbookAdoptionTest, ReplaceAndTemplateLookup) {
    const double ws = AddWorksheet(project, TjTemplateB, QStringLiteral("表"));
    const QString file = WorksheetFile(project, ws);
    WorkbookAdoption adoption(project);
    ASSERT_TRUE(adoption.Check(Workbook(QStringLiteral("新内容"), password), {password}));
    ASSERT_TRUE(adoption.Replace(ws));
    EXPECT_EQ(WorksheetFile(project, ws), file);
    EXPECT_EQ(TextOf(file, password), QStringLiteral("新内容"));
    EXPECT_FALSE(adoption.Replace(ws)); // nothing checked any more

    EXPECT_EQ(WorkbookAdoption::FindTemplateRecord(project->table.get(), TjTemplateA), TjTemplateA);
    EXPECT_FALSE(WorkbookAdoption::FindTemplateRecord(project->table.get(), TjFolder)); // a folder
    EXPECT_FALSE(WorkbookAdoption::FindTemplateRecord(project->table.get(), 424242));
    // A template whose key is not its library key is found by OriginPt.
    ASSERT_TRUE(project->table->FindKey({DqTemplate}));
    project->table->Edit();
    project->table->FieldByName(QStringLiteral("OriginPt"))->SetAsFloat(5555);
    project->table->Post();
    EXPECT_EQ(WorkbookAdoption::FindTemplateRecord(project->table.get(), 5555), DqTemplate);
}

} // namespace
