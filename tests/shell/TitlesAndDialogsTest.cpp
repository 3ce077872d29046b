// What the window titles name and how dialogs sit on the screen: an
// outside file renamed in its properties carries its new name into its
// open window and bar button; the shared preview never shows another
// worksheet than the selected node (after a right click, after a move to
// the recycle bin); the dialogs keep the size of what they show; the Excel
// export proposes the worksheet's name.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "IEditWindow.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformExportExcel.h"
#include "TformLinkDoc.h"
#include "TformMain.h"
#include "TformRecoveryProject.h"
#include "TformTips.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// The centre of node pt in its tree's viewport, scrolled into view.
QPoint NodePoint(Workbench &bench, double pt) {
    QTreeWidget *tree = bench.tree();
    tree->expandAll();
    tree->scrollToItem(NodeOf(tree, pt));
    QCoreApplication::processEvents();
    return tree->visualItemRect(NodeOf(tree, pt)).center();
}

void LeftClickNode(Workbench &bench, double pt) {
    bench.navigator()->projectPopup->hide();
    QTest::mouseClick(bench.tree()->viewport(), Qt::LeftButton, {}, NodePoint(bench, pt));
}

void RightClickNode(Workbench &bench, double pt) {
    bench.navigator()->projectPopup->hide();
    QTest::mouseClick(bench.tree()->viewport(), Qt::RightButton, {}, NodePoint(bench, pt));
    EXPECT_TRUE(bench.navigator()->projectPopup->isVisible());
}

// What the shared preview shows a person: the worksheet's key and its
// title, or nothing (-1) when it is not on the screen.
double PreviewShown(Workbench &) {
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    if (!preview || !preview->GetWindow()->isVisible() || !preview->GetDocCell()->isVisible())
        return -1;
    return preview->GetPt();
}

} // namespace

// A click previews a worksheet; a right click on another, the keys, and the
// previewed worksheet gone to the recycle bin leave no preview (and no
// window title) of a worksheet other than the selected node.
TEST(SelectedNodeShown, ThePreviewNeverShowsAnotherWorksheetThanTheSelectedNode) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("预览"), 0x1);
    ASSERT_NE(project, nullptr);
    const QString titleA = QStringLiteral("基槽验收一段"), titleB = QStringLiteral("回填二段");
    const double a = bench.AddWorksheet(ExcavationTemplate, titleA);
    const double b = bench.AddWorksheet(BackfillTemplate, titleB);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    CenterController *controller = bench.main->centerController;
    for (const double pt : {a, b})
        ASSERT_TRUE(controller->FindDocumentWindow(project->GetFileName(), pt)->CloseWindow());
    // A third stays open in its own window, behind the preview.
    const double open = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("基槽验收三段"));
    ASSERT_NE(controller->FindDocumentWindow(project->GetFileName(), open), nullptr);
    const auto selected = [&] { return GetNodeRec(bench.tree()->currentItem())->Pt; };
    const auto titleShows = [&](const QString &title) {
        IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
        return bench.main->windowTitle().contains(title) ||
               (preview && preview->GetWindow()->isVisible() && preview->GetWindow()->windowTitle().contains(title));
    };

    LeftClickNode(bench, a);
    ASSERT_EQ(PreviewShown(bench), a);
    EXPECT_TRUE(titleShows(titleA));

    // A right click selects the other worksheet for its menu, and the
    // selection stays there.
    RightClickNode(bench, b);
    ASSERT_EQ(selected(), b);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected(), b);
    EXPECT_NE(PreviewShown(bench), a);
    EXPECT_FALSE(titleShows(titleA));
    bench.navigator()->projectPopup->hide();
    LeftClickNode(bench, b);
    EXPECT_EQ(PreviewShown(bench), b);
    EXPECT_TRUE(titleShows(titleB));

    // The keys move the selection.
    bench.tree()->setFocus();
    QTest::keyClick(bench.tree(), Qt::Key_Up);
    ASSERT_NE(selected(), b);
    EXPECT_NE(PreviewShown(bench), b);
    EXPECT_FALSE(titleShows(titleB));

    // The previewed worksheet goes to the recycle bin through its menu.
    LeftClickNode(bench, a);
    ASSERT_EQ(PreviewShown(bench), a);
    RightClickNode(bench, a);
    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(6);
    bench.navigator()->mnuDeleteDoc->trigger();
    bench.navigator()->projectPopup->hide();
    ASSERT_EQ(NodeOf(bench.tree(), a), nullptr);
    const double after = selected();
    QCoreApplication::processEvents();
    EXPECT_EQ(selected(), after);
    EXPECT_NE(PreviewShown(bench), a);
    EXPECT_FALSE(titleShows(titleA));
    EXPECT_EQ(answers.pending(), 0);
}

// "工作表属性(&P)..." renames an outside file whose window is open: the
// window's title and its bar button take the new name at once.
TEST(SelectedNodeShown, AnOutsideFilesWindowFollowsItsNewNameAndFile) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("外部"), 0x1);
    ASSERT_NE(project, nullptr);
    QTreeWidgetItem *root = NodeOf(bench.tree(), TjRoot);
    const double folder = GetNodeRec(root->child(root->childCount() - 1))->Pt;
    const QString file = bench.home.file(QStringLiteral("施工日志.txt"));
    ASSERT_TRUE(TestHome::writeBytes(file, QStringLiteral("三月五日 晴").toUtf8()));
    ScriptedAnswerer answers;
    const auto answerLinkDialog = [&](const QString &name) {
        answers.expectForm(QStringLiteral("TformLinkDoc")).withForm<TformLinkDoc>([=](TformLinkDoc *d) {
            d->lbledtName->setText(name);
            d->lbledtDocFile->setText(file);
            d->imgcbbFileType->setCurrentIndex(2);
            d->SetLinkType(0);
            d->OKBtn->click();
            return d->result();
        });
    };
    RightClickNode(bench, folder);
    answerLinkDialog(QStringLiteral("施工日志"));
    bench.navigator()->mnuLinkDoc->trigger();
    QTreeWidgetItem *node = NodeOf(bench.tree(), folder)->child(0);
    ASSERT_NE(node, nullptr);
    const double pt = GetNodeRec(node)->Pt;
    LeftClickNode(bench, pt);
    QTest::mouseDClick(bench.tree()->viewport(), Qt::LeftButton, {}, NodePoint(bench, pt));
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetWindowButton(), nullptr);
    EXPECT_EQ(window->GetCaption(), QStringLiteral("施工日志"));

    RightClickNode(bench, pt);
    answerLinkDialog(QStringLiteral("施工日志（三月）"));
    bench.navigator()->mnuLinkedDocProperty->trigger();
    bench.navigator()->projectPopup->hide();
    EXPECT_EQ(NodeOf(bench.tree(), pt)->text(0), QStringLiteral("施工日志（三月）"));
    EXPECT_EQ(window->GetCaption(), QStringLiteral("施工日志（三月）"));
    EXPECT_EQ(window->GetTitle(), QStringLiteral("施工日志（三月）"));
    EXPECT_EQ(window->GetWindowButton()->FullCaption(), QStringLiteral("施工日志（三月）"));
    EXPECT_EQ(answers.pending(), 0);

    // Switched to another file, the window that showed the old one closes;
    // opened again, it shows the new file.
    const QString other = bench.home.file(QStringLiteral("施工日志（四月）.txt"));
    ASSERT_TRUE(TestHome::writeBytes(other, QStringLiteral("四月一日 雨").toUtf8()));
    RightClickNode(bench, pt);
    answers.expectForm(QStringLiteral("TformLinkDoc")).withForm<TformLinkDoc>([=](TformLinkDoc *d) {
        d->lbledtDocFile->setText(other);
        d->OKBtn->click();
        return d->result();
    });
    bench.navigator()->mnuLinkedDocProperty->trigger();
    bench.navigator()->projectPopup->hide();
    EXPECT_EQ(bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt), nullptr);
    LeftClickNode(bench, pt);
    QTest::mouseDClick(bench.tree()->viewport(), Qt::LeftButton, {}, NodePoint(bench, pt));
    IEditWindow *reopened = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
    ASSERT_NE(reopened, nullptr);
    const auto *memo = reopened->GetWindow()->findChild<QPlainTextEdit *>(QStringLiteral("memo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("四月一日 雨"));
    EXPECT_EQ(answers.pending(), 0);
}

// "每日提示", "待恢复的工程" and "引入文档" keep the size of what they show: a
// drag on their frame changes nothing, and the window manager, told so,
// draws no resize handle along their bottom.
TEST(DialogFrames, DialogsKeepTheSizeOfWhatTheyShow) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    const std::function<QDialog *()> dialogs[] = {
        [] { return new TformTips(nullptr, nullptr, false); },
        [&] { return new TformRecoveryProject(main.get(), main.get()); },
        [] { return new TformLinkDoc(nullptr); },
    };
    for (const auto &make : dialogs) {
        std::unique_ptr<QDialog> dialog(make());
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        QCoreApplication::processEvents();
        const QSize shown = dialog->size();
        EXPECT_EQ(shown, dialog->sizeHint());
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        dialog->resize(shown + QSize(160, 90));
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->size(), shown);
        // Nothing of it lies past its bottom edge.
        for (const QWidget *child : dialog->findChildren<QWidget *>()) {
            if (child->isVisible() && child->parentWidget() == dialog.get()) {
                EXPECT_LE(child->geometry().bottom(), dialog->rect().bottom()) << child->metaObject()->className();
            }
        }
        dialog->hide();
    }
}

// "导出为Excel" proposes the worksheet's name, which OK writes into the
// export folder.
TEST(DialogFrames, TheExcelExportProposesTheWorksheetsName) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("导出"), 0x1);
    ASSERT_NE(project, nullptr);
    const double pt = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("基槽/验收 一段"));
    ASSERT_GT(pt, 0);
    ScriptedAnswerer answers;
    QString proposed;
    answers.expectForm(QStringLiteral("TformExportExcel")).withForm<TformExportExcel>([&](TformExportExcel *form) {
        proposed = form->lbledtTargetFile->text();
        form->btnOK->click();
        return form->result();
    });
    bench.main->toolbtnExportExcel->trigger();
    // A project never saved has no folder: the export folder, in full.
    EXPECT_EQ(proposed, QDir::toNativeSeparators(AppFolder() + QStringLiteral("excel/基槽_验收 一段.xlsx")));
    EXPECT_TRUE(QFileInfo::exists(AppFolder() + QStringLiteral("excel/基槽_验收 一段.xlsx")));
    EXPECT_EQ(answers.pending(), 0);
}
