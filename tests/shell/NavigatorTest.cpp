// The navigator: the library's speciality roots, the new-project wizard,
// opening projects into pages, the speciality boxes and their mask, the
// tree clicks with the automatic preview, the tool strip and the tree's
// popup rules.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "KArchiver.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "TTable.h"
#include "TValueListEditor.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TformProjectProperty.h"
#include "TformProjectSubItems.h"
#include "TframeProjProp.h"
#include "Utility.h"
#include "WorksheetFactory.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QFileInfo>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>

using namespace shelltest;

namespace {

QString LastCheckStatus() {
    return TIniFile(AppFolder::settingsFile()).ReadString(QStringLiteral("SysProperty"), QStringLiteral("LastCheckStatus"), {});
}

// Replaces a name=value line of an archive's list entry.
void RewriteList(const QString &archive, const QString &entry, const QString &name, const QString &value) {
    QStringList lines = ArchiveList(archive, entry);
    NameValueLines::Set(lines, name, value);
    TKArchiver a;
    a.FileName = archive;
    a.OpenArchive(KAR::fmOpenReadWrite);
    a.BeginUpdate();
    a.AddFromString(entry, NameValueLines::ToBytes(lines), 0x20);
    a.EndUpdate();
    a.CloseArchive();
}

} // namespace

// The 18 root keys come from the library's roots in table order (消防 is
// the 17th), the boxes start as designed and the empty caption shows.
TEST(Navigator, RootKeysAndBoxesAtStart) {
    Workbench bench;
    TformContent *nav = bench.navigator();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(ProgramGlobals::formContent(), static_cast<INavigator *>(nav));
    EXPECT_EQ(nav->windowTitle(), QStringLiteral("导航窗口"));
    EXPECT_TRUE(nav->boxEventsEnabled);
    const int roots[] = {nav->GetTjRootPt(),  nav->GetDqRootPt(),   nav->GetKtRootPt(),   nav->GetDtRootPt(),
                         nav->GetJpsRootPt(), nav->GetGjgRootPt(),  nav->GetMqRootPt(),   nav->GetZjRootPt(),
                         nav->GetAqRootPt(),  nav->GetJlRootPt(),   nav->GetSzRootPt(),   nav->GetXfRootPt(),
                         nav->GetYzgcRootPt(), nav->GetZnRootPt(),  nav->GetZljdRootPt(), nav->GetZbRootPt(),
                         nav->GetSyldRootPt(), nav->GetTbRootPt()};
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 12, 13, 14, 15, 16, 18};
    for (size_t i = 0; i < std::size(roots); ++i)
        EXPECT_EQ(roots[i], expected[i]) << i;
    EXPECT_EQ(nav->GetRootPt(0x1000), 17);
    EXPECT_EQ(nav->GetRootPt(0x800), -1);

    QStringList checked;
    for (QCheckBox *box : nav->findChildren<QCheckBox *>())
        if (box->objectName().startsWith(QStringLiteral("chk")) && box->parentWidget() == nav->pnlChkBox && box->isChecked())
            checked.append(box->text());
    checked.sort();
    QStringList designed{"土建", "电气", "空调", "水暖", "钢构", "幕墙"};
    designed.sort();
    EXPECT_EQ(checked, designed);
    EXPECT_EQ(nav->chkTj->toolTip(), QStringLiteral("土建部分"));
    EXPECT_EQ(nav->chkTj->statusTip(), QStringLiteral("显示土建部分文档模板"));
    EXPECT_TRUE(nav->chkZj->toolTip().isEmpty());
    EXPECT_EQ(nav->PageCount(), 0);
    EXPECT_EQ(nav->ActivePageIndex(), -1);
    EXPECT_TRUE(nav->panelUserProject->isVisibleTo(nav));
    EXPECT_EQ(nav->panelUserProject->text(), QStringLiteral("没有打开的工程"));
    EXPECT_NE(nav->GetLibraryTable(), nullptr);
    EXPECT_FALSE(nav->btnSearchAgain->isEnabled());
    EXPECT_FALSE(nav->btnCloseSearchResult->isEnabled());
    EXPECT_TRUE(nav->btnShowTreeToggle->isChecked());
    EXPECT_TRUE(nav->btnLessSize->isHidden());
    EXPECT_EQ(bench.main->panelLeft->widget(), nav);
}

// A library of 12 roots: the members of the 13th to 18th roots are -1 and
// their boxes find nothing to add or remove.
TEST(Navigator, LibraryWithTwelveRoots) {
    ShellHome probe; // the library is copied per home: trim this one first
    {
        TQuery query;
        query.SetDatabaseName(AppFolder() + LibFolderName);
        query.SQL().SetText(QStringLiteral("delete from tarvelin.DB where Fpt=0 and Pt>12"));
        query.ExecSQL();
    }
    const auto factory = std::make_unique<WorksheetFactory>();
    auto main = ShowMainWindow(probe);
    TformContent *nav = main->contentForm;
    for (int root : {nav->GetZnRootPt(), nav->GetZljdRootPt(), nav->GetZbRootPt(), nav->GetSyldRootPt(),
                     nav->GetXfRootPt(), nav->GetTbRootPt()})
        EXPECT_EQ(root, -1);
    EXPECT_EQ(nav->GetYzgcRootPt(), 12);
    main.reset();
}

// A missing library table is a question; "忽略(&I)" keeps a navigator
// without roots whose box clicks are ignored until a mask is applied.
TEST(Navigator, MissingLibraryAsks) {
    for (const int answer : {mrIgnore, mrCancel}) {
        ShellHome home;
        QFile::remove(AppFolder() + LibFolderName + QStringLiteral("/tarvelin.DB"));
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("严重错误：没有找到库文件！请重新安装程序。"))
            .icon(mkQuestion)
            .buttons(mbIgnore | mbCancel)
            .reply(answer);
        auto main = ShowMainWindow(home);
        TformContent *nav = main->contentForm;
        ASSERT_NE(nav, nullptr);
        EXPECT_FALSE(nav->boxEventsEnabled);
        EXPECT_EQ(nav->GetTjRootPt(), 0);
        EXPECT_EQ(nav->GetLibraryTable(), nullptr);
        nav->chkTj->click(); // ignored: no page and no library
        EXPECT_FALSE(nav->boxEventsEnabled);
        nav->ApplyCheckStatus(0x1);
        EXPECT_TRUE(nav->boxEventsEnabled);
    }
}

// The wizard: 土建 and 电气 ticked give "CheckStatus=3" (and
// "LastCheckStatus" 3); ticking 安全 in the navigator stores 259 in the
// project at once and appends its root; unticking 土建 removes that root
// with its subtree and nothing else.
TEST(Navigator, NewProjectAndItsSpecialityMask) {
    Workbench bench;
    TformContent *nav = bench.navigator();
    ProjectFile *project = bench.NewProject(QStringLiteral("一号楼"), 0x3);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("3"));
    EXPECT_EQ(project->GetSysProperty(QStringLiteral("HasPassword")), QStringLiteral("y"));
    EXPECT_TRUE(ArchiveList(project->tempFileName, QStringLiteral("sysProp")).contains(QStringLiteral("CheckStatus=3")));
    EXPECT_TRUE(ArchiveList(project->tempFileName, QStringLiteral("properties")).contains(QStringLiteral("工程名称=一号楼")));
    EXPECT_EQ(LastCheckStatus(), QStringLiteral("3"));
    EXPECT_EQ(nav->PageControl1->tabText(0), QStringLiteral("一号楼"));
    EXPECT_EQ(nav->BoxMask(), 0x3u);
    EXPECT_EQ(TopLevelTitles(bench.tree()), QStringList({"土建", "电气"}));
    EXPECT_TRUE(bench.main->FileSaveAction->isEnabled());
    EXPECT_TRUE(bench.main->ProjectPropertyAction->isEnabled());
    EXPECT_TRUE(bench.main->mnuProjectPassword->isEnabled());
    EXPECT_TRUE(bench.main->actionFileImport->isEnabled());
    EXPECT_TRUE(bench.main->ShowContentAction->isChecked());
    EXPECT_TRUE(nav->isVisible());
    EXPECT_FALSE(nav->panelUserProject->isVisibleTo(nav));

    nav->chkAq->click();
    EXPECT_EQ(project->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("259"));
    EXPECT_TRUE(ArchiveList(project->tempFileName, QStringLiteral("sysProp")).contains(QStringLiteral("CheckStatus=259")));
    EXPECT_EQ(LastCheckStatus(), QStringLiteral("259"));
    EXPECT_EQ(TopLevelTitles(bench.tree()), QStringList({"土建", "电气", "安全"}));
    QTreeWidgetItem *safety = NodeOf(bench.tree(), AqRoot);
    ASSERT_NE(safety, nullptr);
    EXPECT_GT(safety->childCount(), 0);

    const int before = bench.tree()->topLevelItemCount();
    nav->chkTj->click();
    EXPECT_EQ(TopLevelTitles(bench.tree()), QStringList({"电气", "安全"}));
    EXPECT_EQ(bench.tree()->topLevelItemCount(), before - 1);
    EXPECT_EQ(NodeOf(bench.tree(), TjFolder), nullptr);
    EXPECT_NE(NodeOf(bench.tree(), 1001), nullptr); // 电气's folder stays
    nav->chkTj->click();
    EXPECT_EQ(TopLevelTitles(bench.tree()), QStringList({"电气", "安全", "土建"}));
    EXPECT_NE(NodeOf(bench.tree(), ExcavationTemplate), nullptr);
}

// "上一步(&P)" goes back to the specialities with the ticks kept; a cancel
// on either page creates nothing.
TEST(Navigator, WizardBackAndCancel) {
    Workbench bench;
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("formProjectSubItems")).withForm<TformProjectSubItems>([](TformProjectSubItems *f) {
            f->SetCheckStatus(0x10);
            ScriptedAnswerer::click(f, QStringLiteral("btnNextStep"));
            return f->result();
        });
        answers.expectForm(QStringLiteral("formProjectProperty")).withForm<TformProjectProperty>([](TformProjectProperty *f) {
            EXPECT_GE(f->frmProjProp->vlstedtProjectProp->FindRow(QStringLiteral("工程名称")), 0);
            ScriptedAnswerer::click(f, QStringLiteral("btnPreviewSetup"));
            return f->result();
        });
        answers.expectForm(QStringLiteral("formProjectSubItems")).withForm<TformProjectSubItems>([](TformProjectSubItems *f) {
            EXPECT_EQ(f->CheckStatus(), 0x10u);
            ScriptedAnswerer::click(f, QStringLiteral("btnNextStep"));
            return f->result();
        });
        answers.expectForm(QStringLiteral("formProjectProperty")).withForm<TformProjectProperty>([](TformProjectProperty *f) {
            ScriptedAnswerer::click(f, QStringLiteral("btnCancel"));
            return f->result();
        });
        EXPECT_FALSE(bench.navigator()->NewProject());
        answers.expectForm(QStringLiteral("formProjectSubItems")).reply(2);
        EXPECT_FALSE(bench.navigator()->NewProject());
    }
    EXPECT_EQ(bench.navigator()->PageCount(), 0);
    EXPECT_TRUE(bench.main->centerController->Projects().isEmpty());
    EXPECT_FALSE(bench.main->FileSaveAction->isEnabled());
}

// Without a name a new project is called "新工程" and its tab position.
TEST(Navigator, UnnamedProjectsAreNumbered) {
    Workbench bench;
    ASSERT_NE(bench.NewProject(QString()), nullptr);
    ASSERT_NE(bench.NewProject(QString()), nullptr);
    EXPECT_EQ(bench.navigator()->PageControl1->tabText(0), QStringLiteral("新工程1"));
    EXPECT_EQ(bench.navigator()->PageControl1->tabText(1), QStringLiteral("新工程2"));
    EXPECT_EQ(bench.navigator()->ActivePageIndex(), 1);
}

// Opening a second project makes its page active with its own mask;
// opening the first again only shows its page (and its mask).
TEST(Navigator, OpenProjectsFollowTheirOwnMasks) {
    Workbench bench;
    const QString a = bench.home.file(QStringLiteral("甲.kpj")), b = bench.home.file(QStringLiteral("乙.kpj"));
    bench.SaveAs(bench.NewProject(QStringLiteral("甲"), 0x1), a);
    bench.SaveAs(bench.NewProject(QStringLiteral("乙"), 0x102), b);
    bench.CloseWithoutSaving();
    bench.CloseWithoutSaving();
    ASSERT_EQ(bench.navigator()->PageCount(), 0);
    EXPECT_FALSE(bench.main->FileSaveAction->isEnabled());

    bench.main->FileOpenActionAccept(a);
    bench.main->FileOpenActionAccept(b);
    TformContent *nav = bench.navigator();
    ASSERT_EQ(nav->PageCount(), 2);
    EXPECT_EQ(nav->ActivePageIndex(), 1);
    EXPECT_EQ(nav->BoxMask(), 0x102u);
    EXPECT_EQ(TopLevelTitles(bench.tree()), QStringList({"电气", "安全"}));
    EXPECT_EQ(nav->PageControl1->tabText(1), QStringLiteral("乙"));
    EXPECT_EQ(TIniFile(AppFolder::settingsFile()).ReadString(QStringLiteral("SysProperty"), QStringLiteral("LastProjectDir"), {}),
              QFileInfo(b).absolutePath());
    EXPECT_TRUE(bench.main->FileSaveAction->isEnabled());

    EXPECT_TRUE(nav->OpenProject(a));
    EXPECT_EQ(nav->PageCount(), 2);
    EXPECT_EQ(nav->ActivePageIndex(), 0);
    EXPECT_EQ(nav->BoxMask(), 0x1u);

    // The user's own page change applies that page's mask.
    nav->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(nav->BoxMask(), 0x102u);
}

// A stored mask that is no number is reported once and the project takes
// the boxes' mask; bits outside the 18 boxes are dropped.
TEST(Navigator, UnreadableAndWideMasks) {
    Workbench bench;
    const QString empty = bench.home.file(QStringLiteral("empty.kpj")), wide = bench.home.file(QStringLiteral("wide.kpj"));
    bench.SaveAs(bench.NewProject(QStringLiteral("空"), 0x1), empty);
    bench.SaveAs(bench.NewProject(QStringLiteral("宽"), 0x1), wide);
    bench.CloseWithoutSaving();
    bench.CloseWithoutSaving();
    RewriteList(empty, QStringLiteral("sysProp"), QStringLiteral("CheckStatus"), QString());
    RewriteList(wide, QStringLiteral("sysProp"), QStringLiteral("CheckStatus"), QString::number(0x4802));

    TformContent *nav = bench.navigator();
    nav->ApplyCheckStatus(0x6);
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("工程文件属性错误，statusCode=")).icon(mkWarning).reply(mrOk);
        ASSERT_TRUE(nav->OpenProject(empty));
        EXPECT_EQ(answers.questions().first().detail, QStringLiteral("详细异常信息：“”不是有效的整数。"));
    }
    EXPECT_EQ(bench.active()->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("6"));
    ASSERT_TRUE(nav->OpenProject(wide));
    EXPECT_EQ(bench.active()->GetSysProperty(QStringLiteral("CheckStatus")), QStringLiteral("2"));
}

// A project whose "properties" inflates beyond what is read into memory is
// called damaged, naming the entry, and leaves nothing behind.
TEST(Navigator, AnOversizedProjectListIsCalledDamaged) {
    Workbench bench;
    const QString huge = bench.home.file(QStringLiteral("huge.kpj"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PALVEN_SOURCE_DIR "/tests/archive/data/huge-properties.kpj"), huge));
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("工程文件已损坏：其中的“properties”解开后大于 64 MB，不能读取。"))
        .icon(mkError)
        .reply(mrOk);
    EXPECT_FALSE(bench.navigator()->OpenProject(huge));
    EXPECT_EQ(answers.questions().value(0).detail, huge);
    EXPECT_EQ(bench.navigator()->PageCount(), 0);
    EXPECT_TRUE(bench.main->centerController->Projects().isEmpty());
    EXPECT_TRUE(QDir(GetTempFolder() + ProjectsFolderName).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// Files that cannot be opened leave no page behind: missing, no archive,
// an archive without a table, and a project of the first format whose
// conversion is declined.
TEST(Navigator, RefusedOpensLeaveNoPage) {
    Workbench bench;
    const QString old = bench.home.file(QStringLiteral("old.kpj"));
    bench.SaveAs(bench.NewProject(QStringLiteral("旧"), 0x1), old);
    bench.CloseWithoutSaving();
    RewriteList(old, QStringLiteral("sysProp"), QStringLiteral("version"), QStringLiteral("1"));
    const QString junk = bench.home.file(QStringLiteral("junk.kpj"));
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an archive at all");
    }
    const QString empty = bench.home.file(QStringLiteral("empty.kpj"));
    {
        TKArchiver a;
        a.FileName = empty;
        a.OpenArchive(KAR::fmCreate);
        a.BeginUpdate();
        a.AddFromString(QStringLiteral("properties"), QByteArray("工程名称=空\r\n"), 0x20);
        a.AddFromString(QStringLiteral("sysProp"), QByteArray("version=2\r\n"), 0x20);
        a.EndUpdate();
        a.CloseArchive();
    }
    const struct {
        QString file;
        QString message;
        Modal::Kind kind;
    } cases[] = {
        {bench.home.file(QStringLiteral("gone.kpj")), QStringLiteral("严重错误：没有找到项目文件！"), Modal::Kind::MessageDialog},
        {junk, QStringLiteral("工程文件的格式不正确，不能打开工程。"), Modal::Kind::MessageDialog},
        {empty, QStringLiteral("工程文件的格式不正确，不能打开工程。"), Modal::Kind::MessageDialog},
        {old, QStringLiteral("工程文件格式需要进行转换后才能使用，现在进行格式转换吗？"), Modal::Kind::SystemMessageBox},
    };
    for (const auto &c : cases) {
        ScriptedAnswerer answers;
        answers.expect(c.kind).text(c.message).reply(1);
        EXPECT_FALSE(bench.navigator()->OpenProject(c.file)) << c.file.toStdString();
        // Every unreadable project names its file.
        if (c.message.startsWith(QStringLiteral("工程文件的格式不正确"))) {
            EXPECT_TRUE(answers.questions().value(0).detail.contains(c.file)) << c.file.toStdString();
        }
        EXPECT_EQ(bench.navigator()->PageCount(), 0);
        EXPECT_TRUE(bench.main->centerController->Projects().isEmpty());
    }
    // Nothing was left in the program's folders by the refusals.
    EXPECT_TRUE(QDir(GetTempFolder() + ProjectsFolderName).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QDir(AppFolder() + ProjectsFolderName).entryList({QStringLiteral("*.kpt")}).isEmpty());
}

// A project file cut short is called incomplete or damaged wherever the
// cut falls, never a file of the wrong format or one without a table. One
// cut after its table opens with what it holds and names the worksheets
// it lost.
TEST(Navigator, TruncatedProjectIsCalledIncomplete) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("截断"), 0x1);
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开挖"));
    bench.AddWorksheet(BackfillTemplate, QStringLiteral("回填"));
    const QString whole = bench.home.file(QStringLiteral("截断.kpj"));
    bench.SaveAs(project, whole);
    bench.CloseWithoutSaving();
    const QByteArray bytes = TestHome::readBytes(whole);
    int incomplete = 0;
    for (int i = 1; i < 16; ++i) {
        const QString cut = bench.home.file(QStringLiteral("截断%1.kpj").arg(i));
        {
            QFile file(cut);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes.left(bytes.size() * i / 16));
        }
        QStringList texts;
        Modal::Answerer before = Modal::setAnswerer([&](const Modal::Question &q) {
            texts.append(q.text);
            return Modal::cancelled(q); // 中止 for a damaged entry
        });
        const bool opened = bench.navigator()->OpenProject(cut);
        Modal::setAnswerer(before);
        SCOPED_TRACE(QStringLiteral("%1/16: ").arg(i).toStdString() + texts.join(u'|').toStdString());
        for (const QString &text : texts) {
            EXPECT_FALSE(text.contains(QStringLiteral("格式不正确")));
            EXPECT_FALSE(text.contains(QStringLiteral("没有工程的表")));
        }
        if (opened) {
            // Whatever was lost is named; a worksheet is lost or there.
            const int kept = int(QDir(bench.active()->GetWorkFolder()).entryList({QStringLiteral("*.cll")}).size());
            const QString warning = texts.value(0);
            EXPECT_EQ(texts.size(), 1);
            EXPECT_EQ(warning.contains(QStringLiteral("“开挖”")) + warning.contains(QStringLiteral("“回填”")), 2 - kept);
            EXPECT_TRUE(warning.startsWith(QStringLiteral("工程文件“%1”不完整或已损坏").arg(cut))) << warning.toStdString();
            bench.CloseWithoutSaving();
            continue;
        }
        ASSERT_FALSE(texts.isEmpty());
        if (texts.first() == QStringLiteral("工程文件不完整或已损坏，不能打开工程。"))
            ++incomplete;
        else
            EXPECT_TRUE(texts.first().contains(QStringLiteral("已损坏，不能读取。"))) << texts.first().toStdString();
    }
    EXPECT_GT(incomplete, 0);
}

// Showing and hiding the recycle bin keeps what the clerk had open: the
// expanded nodes and the current worksheet. Nothing tells of a speciality
// the project does not show: its root is never shown on the way, and the
// status bar says nothing of its box when the menu closes over it.
TEST(Navigator, RecycleBinViewKeepsTheTree) {
    Workbench bench;
    bench.NewProject(QStringLiteral("回收视图"), 0x1);
    const double kept = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("留"));
    const double recycled = bench.AddWorksheet(BackfillTemplate, QStringLiteral("弃"));
    ASSERT_TRUE(bench.Select(recycled));
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(mrYes);
    bench.navigator()->mnuDeleteDocClick();
    QTreeWidget *tree = bench.tree();
    tree->collapseAll();
    for (const double pt : {TjRoot, TjFolder, ExcavationTemplate})
        NodeOf(tree, pt)->setExpanded(true);
    ASSERT_TRUE(bench.Select(kept));
    const auto expandedKeys = [tree] {
        QList<double> keys;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->isExpanded())
                keys.append(GetNodeRec(*it)->Pt);
        return keys;
    };
    const QList<double> before = expandedKeys();
    QStringList shownRoots;
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, tree,
                     [&](const QModelIndex &parent, int first, int last) {
                         if (parent.isValid() || !tree->isVisible())
                             return;
                         for (int i = first; i <= last; ++i)
                             shownRoots.append(tree->topLevelItem(i)->text(0));
                     });
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        bench.main->mnuShowTrashDoc->trigger();
        EXPECT_EQ(bench.main->mnuShowTrashDoc->isChecked(), shown);
        EXPECT_EQ(NodeOf(tree, recycled) != nullptr, shown);
        EXPECT_EQ(expandedKeys(), before);
        const NodeRec *current = GetNodeRec(tree->currentItem());
        EXPECT_EQ(current ? current->Pt : 0, kept);
        EXPECT_TRUE(tree->isVisible());
    }
    EXPECT_TRUE(shownRoots.isEmpty()) << shownRoots.join(u',').toStdString();

    // The menu closing over the box of 电气, which the project does not
    // show, leaves the status bar alone; moving over the box shows its tip.
    QCheckBox *box = bench.navigator()->chkDq;
    ASSERT_FALSE(box->isChecked());
    const QString status = bench.main->statusPanel0->text();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(box, &enter);
    EXPECT_EQ(bench.main->statusPanel0->text(), status);
    QHoverEvent move(QEvent::HoverMove, QPointF(6, 5), box->mapToGlobal(QPointF(6, 5)), QPointF(5, 5));
    QCoreApplication::sendEvent(box, &move);
    EXPECT_EQ(bench.main->statusPanel0->text(), QStringLiteral("显示建筑电气工程文档模板"));
}

// Clicks on nodes: a template and a worksheet without window are
// previewed; a folder hides the active worksheet's sheet, its node shows it
// again; a closing project takes the preview's link to it along.
TEST(Navigator, ClicksPreviewAndHide) {
    Workbench bench;
    bench.NewProject(QStringLiteral("预览"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    ASSERT_GT(ws, 0);
    const double other = bench.AddWorksheet(BackfillTemplate, QStringLiteral("回填"));
    ASSERT_GT(other, 0);
    CenterController *controller = bench.main->centerController;
    IEditWindow *otherWindow = controller->FindDocumentWindow(bench.active()->GetFileName(), other);
    ASSERT_NE(otherWindow, nullptr);
    ASSERT_TRUE(otherWindow->CloseWindow());

    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->tvSysStructureClick();
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetDocKind(), 2);
    EXPECT_EQ(preview->GetPt(), ExcavationTemplate);
    ASSERT_TRUE(bench.Select(other));
    nav->tvSysStructureClick();
    EXPECT_EQ(ProgramGlobals::formDocumentPreview(), preview);
    EXPECT_EQ(preview->GetDocKind(), 3);
    EXPECT_EQ(preview->GetPt(), other);

    // The worksheet with a window: brought forward; a folder hides its sheet.
    auto *document = controller->FindDocumentWindow(bench.active()->GetFileName(), ws)->AsDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(bench.Select(ws));
    nav->tvSysStructureClick();
    EXPECT_EQ(bench.main->ActiveEditWindow(), static_cast<IEditWindow *>(document));
    ASSERT_TRUE(bench.Select(TjFolder));
    nav->tvSysStructureClick();
    EXPECT_FALSE(document->GetSplitter()->isVisibleTo(document->GetSplitter()->parentWidget()));
    ASSERT_TRUE(bench.Select(ws));
    nav->tvSysStructureClick();
    EXPECT_TRUE(document->GetSplitter()->isVisibleTo(document->GetSplitter()->parentWidget()));

    // With the automatic previews off a template click previews nothing.
    bench.main->mnuAutoPreviewTemplate->setChecked(false);
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    nav->tvSysStructureClick();
    EXPECT_EQ(preview->GetPt(), other);

    ASSERT_TRUE(preview->GetWindow()->isVisible());
    // The preview, its title and hint leave the main window with the last project.
    bench.CloseWithoutSaving();
    EXPECT_EQ(ProgramGlobals::formDocumentPreview(), nullptr);
    EXPECT_TRUE(bench.main->mdiArea->subWindowList().isEmpty());
    // The next project's preview shows again.
    bench.NewProject(QStringLiteral("再预览"), 0x1);
    bench.main->mnuAutoPreviewTemplate->setChecked(true);
    bench.tree()->expandAll();
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->tvSysStructureClick();
    preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->GetWindow()->isVisible());
}

// Widening uses two thirds of the main window and shows only the button
// that narrows again, which restores the width.
TEST(Navigator, WidenHideBoxesAndTreeForm) {
    Workbench bench;
    bench.NewProject(QStringLiteral("宽窄"), 0x1);
    TformContent *nav = bench.navigator();
    nav->btnLargerSize->click();
    EXPECT_TRUE(nav->btnLargerSize->isHidden());
    EXPECT_FALSE(nav->btnLessSize->isHidden());
    const int saved = nav->savedWidth;
    EXPECT_GT(saved, 0);
    nav->btnLessSize->click();
    EXPECT_FALSE(nav->btnLargerSize->isHidden());
    EXPECT_TRUE(nav->btnLessSize->isHidden());

    nav->btnHideChkBox->click();
    EXPECT_TRUE(nav->pnlChkBox->isHidden());
    EXPECT_EQ(nav->btnHideChkBox->toolTip(), QStringLiteral("显示专业选择框"));
    nav->btnHideChkBox->click();
    EXPECT_FALSE(nav->pnlChkBox->isHidden());
    EXPECT_EQ(nav->btnHideChkBox->toolTip(), QStringLiteral("隐藏专业选择框"));

    // Tree form up: a flat list of the worksheets of the checked boxes.
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("平铺"));
    nav->btnShowTreeToggle->click();
    EXPECT_FALSE(nav->IsTreeFormShown());
    EXPECT_EQ(TopLevelTitles(bench.tree()), QStringList({"平铺"}));
    EXPECT_EQ(GetNodeRec(bench.tree()->topLevelItem(0))->Pt, ws);
    nav->btnShowTreeToggle->click();
    EXPECT_EQ(TopLevelTitles(bench.tree()), QStringList({"土建"}));
}

// The popup shows per node type what the rules say.
TEST(Navigator, PopupRulesPerNodeType) {
    Workbench bench;
    bench.NewProject(QStringLiteral("菜单"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    const auto shown = [&](double pt) {
        EXPECT_TRUE(bench.Select(pt));
        nav->projectPopupPopup();
        QStringList names;
        for (QAction *item : nav->projectPopup->actions())
            if (item->isVisible() && !item->isSeparator() && item != nav->mnuClearDeletedDoc)
                names.append(item->objectName());
        return names;
    };
    EXPECT_EQ(shown(ws), QStringList({"mnuEditDoc", "mnuClone", "mnuSaveDoc", "mnuCloseDoc", "mnuExportCell",
                                      "mnuImportCell", "mnuRename", "mnuPrint", "mnuTaoda", "mnuPrintPreview",
                                      "mnuDeleteDoc", "mnuMoveUp", "mnuMoveDown"}));
    EXPECT_EQ(nav->projectPopup->defaultAction(), nav->mnuEditDoc);
    EXPECT_EQ(shown(ExcavationTemplate),
              QStringList({"MenuItemAddDoc", "mnuRefCellAddDoc", "mnuQuickAddDoc", "mnuImportCell", "mniRenameTemplate",
                           "mnuPrint", "mnuPrintPreview", "mnuEditTemplate", "mnuExportTemplate", "mnuImportTemplate",
                           "mnuDeleteTemplate"}));
    // Templates and folders keep their keys: no moving; with the sort
    // button down a worksheet is not moved either.
    EXPECT_EQ(shown(TjFolder), QStringList({"mnuPrint", "mnuImportTemplate", "mnuGenContentList",
                                            "mnuGenTotalContentList"}));
    EXPECT_EQ(shown(TjRoot), QStringList({"mnuPrint", "mnuImportTemplate", "mnuGenContentList", "mnuGenTotalContentList"}));
    bench.main->btnAlphaSort->setChecked(true);
    EXPECT_FALSE(shown(ws).contains(QStringLiteral("mnuMoveUp")));
    bench.main->btnAlphaSort->setChecked(false);
    // "汇总(&H)" under a "统表2" template; save and close only with a window.
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(bench.active()->GetFileName(), ws);
    ASSERT_TRUE(window->CloseWindow());
    EXPECT_FALSE(shown(ws).contains(QStringLiteral("mnuSaveDoc")));
    const double summary = bench.AddWorksheet(102, QStringLiteral("汇总"));
    EXPECT_TRUE(shown(summary).contains(QStringLiteral("mnuGenerateSummary")));
    EXPECT_TRUE(nav->mnuClearDeletedDoc->isVisible());
}

// The main window with a project open and a worksheet being edited, kept in
// the build folder for a person to look at.
TEST(Navigator, ScreenshotWithAProjectOpen) {
    Workbench bench;
    bench.NewProject(QStringLiteral("岚衡大厦"), 0x103);
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层土方开挖"));
    bench.main->setWindowState(Qt::WindowNoState);
    bench.main->resize(1280, 800);
    QCoreApplication::processEvents();
    const QImage shot = bench.main->grab().toImage();
    const QString folder = QStringLiteral(PALVEN_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/shell-main-window-project.png");
    ASSERT_TRUE(shot.save(file));
    EXPECT_EQ(QImage(file).size(), shot.size());
    EXPECT_TRUE(bench.navigator()->isVisible());
    EXPECT_EQ(bench.main->mdiArea->subWindowList().size(), 1);
}

// What a person does with the mouse and keys: a right click selects the
// node and pops the menu up, whose "增加工作表(&A)" adds a worksheet; a double
// click opens a worksheet; a click on the selected worksheet starts
// renaming; a right click on a tab pops up the save and close items.
TEST(Navigator, MouseAndKeys) {
    Workbench bench;
    bench.NewProject(QStringLiteral("鼠标"), 0x1);
    TformContent *nav = bench.navigator();
    QTreeWidget *tree = bench.tree();
    tree->expandAll();
    QCoreApplication::processEvents();
    const auto pointOf = [tree](double pt) { return tree->visualItemRect(NodeOf(tree, pt)).center(); };

    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, pointOf(ExcavationTemplate));
    EXPECT_EQ(GetNodeRec(tree->currentItem())->Pt, ExcavationTemplate);
    EXPECT_TRUE(nav->projectPopup->isVisible());
    EXPECT_TRUE(nav->MenuItemAddDoc->isVisible());
    {
        ScriptedAnswerer answers;
        answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("右键增加"));
        nav->MenuItemAddDoc->trigger();
    }
    nav->projectPopup->hide();
    const QList<double> added = ChildKeys(NodeOf(tree, ExcavationTemplate));
    ASSERT_EQ(added.size(), 1);
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(bench.active()->GetFileName(), added.first());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->CloseWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    tree->expandAll();
    QCoreApplication::processEvents();
    // A double click as a mouse delivers it: press, release, double click.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pointOf(added.first()));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, pointOf(added.first()));
    EXPECT_NE(bench.main->centerController->FindDocumentWindow(bench.active()->GetFileName(), added.first()), nullptr);

    // A click on the selected node, then a pause: its title is edited.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pointOf(added.first()));
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    auto *editor = tree->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("点击改名"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits on its next turn
    EXPECT_EQ(RecordField(bench.active(), added.first(), QStringLiteral("Title")).toString(), QStringLiteral("点击改名"));

    QTabBar *tabs = nav->PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(nav->popUserProjectTab->isVisible());
    EXPECT_EQ(nav->popUserProjectTab->actions(), QList<QAction *>({bench.main->FileSaveAction, bench.main->FileCloseAction}));
    nav->popUserProjectTab->hide();
}

// A first click on a node selects (and previews) it and never opens the
// title editor, not even after the double-click interval; a right click,
// also on a node just clicked, shows the navigator's popup, not a line
// editor's menu. Only a click on a node already selected renames.
TEST(Navigator, FirstClickSelectsWithoutRenaming) {
    Workbench bench;
    bench.NewProject(QStringLiteral("单击"), 0x1);
    TformContent *nav = bench.navigator();
    QTreeWidget *tree = bench.tree();
    tree->expandAll();
    QCoreApplication::processEvents();
    const auto pointOf = [tree](double pt) { return tree->visualItemRect(NodeOf(tree, pt)).center(); };
    const auto editing = [tree] {
        const auto *editor = tree->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    };
    const int pause = QApplication::doubleClickInterval() + 200;
    const QString title = NodeOf(tree, ExcavationTemplate)->text(0);
    const QString libraryTitle = LibraryTitle(QStringLiteral("tarvelin.DB"), ExcavationTemplate);

    struct Step {
        const char *what;
        double pt;
        Qt::MouseButton button;
    };
    const Step steps[] = {
        {"first left click on a template", ExcavationTemplate, Qt::LeftButton},
        {"first left click on another template", BackfillTemplate, Qt::LeftButton},
        {"right click on a node not selected", ExcavationTemplate, Qt::RightButton},
        {"right click on the selected node", ExcavationTemplate, Qt::RightButton},
    };
    for (const Step &step : steps) {
        QTest::mouseClick(tree->viewport(), step.button, {}, pointOf(step.pt));
        QTest::qWait(pause);
        EXPECT_EQ(GetNodeRec(tree->currentItem())->Pt, step.pt) << step.what;
        EXPECT_FALSE(editing()) << step.what;
        EXPECT_EQ(nav->projectPopup->isVisible(), step.button == Qt::RightButton) << step.what;
        nav->projectPopup->hide();
    }
    // Typing after the clicks renames nothing.
    QTest::keyClicks(tree, QStringLiteral("abc"));
    EXPECT_EQ(NodeOf(tree, ExcavationTemplate)->text(0), title);
    EXPECT_EQ(LibraryTitle(QStringLiteral("tarvelin.DB"), ExcavationTemplate), libraryTitle);

    // A click on the node selected before the press does rename.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pointOf(ExcavationTemplate));
    QTest::qWait(pause);
    EXPECT_TRUE(editing());
    if (auto *editor = tree->findChild<QLineEdit *>())
        QTest::keyClick(editor, Qt::Key_Escape);
}
