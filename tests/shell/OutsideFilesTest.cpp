// Outside files in the navigator: "引入文件(&L)..." (linked or embedded),
// "工作表属性(&P)..." and "导出(&E)..." of an embedded file.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "Gb18030.h"
#include "IEditWindow.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TformContent.h"
#include "TTable.h"
#include "TformLinkDoc.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// The child of folder titled name; a new node stands where its key puts it
// among its siblings, not necessarily last.
QTreeWidgetItem *ChildNamed(QTreeWidgetItem *folder, const QString &name) {
    for (int i = 0; folder && i < folder->childCount(); ++i)
        if (folder->child(i)->text(0) == name)
            return folder->child(i);
    return nullptr;
}

QStringList OutsideChildTitles(QTreeWidgetItem *node) {
    QStringList titles;
    for (int i = 0; node && i < node->childCount(); ++i)
        titles.append(node->child(i)->text(0));
    return titles;
}

class OutsideFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = bench.NewProject(QStringLiteral("外部文件"), 0x1);
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(bench.Select(TjRoot));
        QTreeWidgetItem *node = InsertNodeRecord(bench.tree(), project->table.get(), true, QStringLiteral("Title"),
                                                 QStringLiteral("附件"), folder, ntOutsideFolder, -1.0);
        ASSERT_NE(node, nullptr);
        xls = bench.home.file(QStringLiteral("材料统计.xls"));
        ASSERT_TRUE(TestHome::writeBytes(xls, xlsBytes));
    }

    // Answers "引入文档" with these values; checks what it was preset with
    // when expected is given.
    void AnswerLinkDialog(const QString &name, const QString &file, int kind, int link,
                          std::function<void(TformLinkDoc *)> expected = {}) {
        answers.expectForm(QStringLiteral("TformLinkDoc")).withForm<TformLinkDoc>([=](TformLinkDoc *d) {
            if (expected)
                expected(d);
            d->lbledtName->setText(name);
            d->lbledtDocFile->setText(file);
            d->imgcbbFileType->setCurrentIndex(kind);
            d->SetLinkType(link);
            d->OKBtn->click();
            return d->result();
        });
    }

    // Brings the workbook in under the folder; the new node.
    QTreeWidgetItem *LinkIn(const QString &name, int link) {
        EXPECT_TRUE(bench.Select(folder));
        AnswerLinkDialog(name, xls, 1, link);
        bench.navigator()->mnuLinkDocClick();
        return ChildNamed(NodeOf(bench.tree(), folder), name);
    }

    QVariant Field(double pt, const char *name) { return RecordField(project, pt, QString::fromLatin1(name)); }

    Workbench bench;
    ScriptedAnswerer answers;
    ProjectFile *project = nullptr;
    double folder = 0;
    QString xls;
    const QByteArray xlsBytes{"\xD0\xCF\x11\xE0 workbook", 13};
};

} // namespace

// On a folder of outside files the popup offers "引入文件(&L)...". An
// embedded workbook becomes a child of type 53 holding the bytes, a linked
// one a child of type 52 holding the path; both show image 8 and mark the
// project modified. A cancelled dialog adds nothing.
TEST_F(OutsideFilesTest, BringingAFileInLinksOrEmbedsIt) {
    ASSERT_TRUE(bench.Select(folder));
    bench.navigator()->projectPopupPopup();
    EXPECT_TRUE(bench.navigator()->mnuLinkDoc->isVisible());
    EXPECT_TRUE(bench.navigator()->mnuLinkDoc->isEnabled());

    answers.expectForm(QStringLiteral("TformLinkDoc")).reply(2);
    bench.navigator()->mnuLinkDocClick();
    EXPECT_EQ(NodeOf(bench.tree(), folder)->childCount(), 0);

    const struct {
        int link, type;
    } cases[] = {{1, 53}, {0, 52}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        project->SetModified(false);
        QTreeWidgetItem *node = LinkIn(QStringLiteral("统计%1").arg(c.type), c.link);
        ASSERT_NE(node, nullptr);
        const NodeRec *rec = GetNodeRec(node);
        EXPECT_EQ(rec->Type, c.type);
        EXPECT_EQ(NodeImageIndex(node), 8);
        EXPECT_EQ(node->text(0), QStringLiteral("统计%1").arg(c.type));
        EXPECT_EQ(Field(rec->Pt, "Type").toInt(), c.type);
        EXPECT_EQ(Field(rec->Pt, "Fpt").toDouble(), folder);
        const QByteArray stored = Field(rec->Pt, "LinkResource").toByteArray();
        EXPECT_EQ(stored, c.link == 1 ? xlsBytes : Gb18030::encode(xls));
        EXPECT_TRUE(project->modified);
    }
}

// A table that refuses the new record leaves neither node nor record, and
// says so.
TEST_F(OutsideFilesTest, ARefusedInsertionLeavesNothingBehind) {
    TTable *table = project->table.get();
    const int records = table->RecordCount();
    table->Close();
    table->SetReadOnly(true);
    table->Open();
    ASSERT_TRUE(bench.Select(folder));
    AnswerLinkDialog(QStringLiteral("统计"), xls, 1, 1);
    answers.expectMessageDialog(QStringLiteral("发生错误，未能正确引入工作表,请与软件供应商联系。"))
        .caption(QStringLiteral("错误"))
        .icon(1)
        .reply(1);
    bench.navigator()->mnuLinkDocClick();
    EXPECT_EQ(NodeOf(bench.tree(), folder)->childCount(), 0);
    EXPECT_EQ(bench.tree()->currentItem(), NodeOf(bench.tree(), folder));
    table->Close();
    table->SetReadOnly(false);
    table->Open();
    EXPECT_EQ(table->RecordCount(), records);
}

// The properties dialog starts from the record (a linked file's path shown,
// an embedded file asked for again); switching a linked file to embedded
// stores the file's bytes in place of the path, and node caption and image
// follow a new name and kind.
TEST_F(OutsideFilesTest, PropertiesSwitchALinkedFileToEmbedded) {
    QTreeWidgetItem *node = LinkIn(QStringLiteral("统计"), 0);
    ASSERT_NE(node, nullptr);
    const double pt = GetNodeRec(node)->Pt;
    const QString doc = bench.home.file(QStringLiteral("方案.doc"));
    ASSERT_TRUE(TestHome::writeBytes(doc, "word bytes"));

    AnswerLinkDialog(QStringLiteral("施工方案"), doc, 0, 1, [&](TformLinkDoc *d) {
        EXPECT_EQ(d->lbledtName->text(), QStringLiteral("统计"));
        EXPECT_EQ(d->lbledtDocFile->text(), xls);
        EXPECT_EQ(d->imgcbbFileType->currentIndex(), 1);
        EXPECT_EQ(d->LinkType(), 0);
    });
    project->SetModified(false);
    bench.navigator()->mnuLinkedDocPropertyClick();
    EXPECT_EQ(Field(pt, "Type").toInt(), 51);
    EXPECT_EQ(Field(pt, "Title").toString(), QStringLiteral("施工方案"));
    EXPECT_EQ(Field(pt, "LinkResource").toByteArray(), QByteArray("word bytes"));
    node = NodeOf(bench.tree(), pt);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("施工方案"));
    EXPECT_EQ(NodeImageIndex(node), 7);
    EXPECT_EQ(GetNodeRec(node)->Type, 51);
    EXPECT_TRUE(project->modified);

    AnswerLinkDialog(QStringLiteral("施工方案"), doc, 0, 1, [&](TformLinkDoc *d) {
        EXPECT_EQ(d->lbledtDocFile->text(), QString());
        EXPECT_EQ(d->LinkType(), 1);
    });
    bench.navigator()->mnuLinkedDocPropertyClick();
}

// Export proposes the title with the kind's extension unless it already
// ends in it (any case), and nothing for the kind "other"; the file gets
// exactly the stored bytes, also over a longer file of that name.
TEST_F(OutsideFilesTest, ExportProposesTheKindsExtensionAndWritesTheBytes) {
    const struct {
        QString title;
        int kind;
        QString proposed, filter;
    } cases[] = {
        {QStringLiteral("统计"), 1, QStringLiteral("统计.xls"), QStringLiteral("Excel文档(*.xls)")},
        {QStringLiteral("统计.XLS"), 1, QStringLiteral("统计.XLS"), QStringLiteral("Excel文档(*.xls)")},
        {QStringLiteral("记录.txt.bak"), 2, QStringLiteral("记录.txt.bak.txt"), QStringLiteral("纯文本文件(*.txt)")},
        {QStringLiteral("图纸.dwg"), 3, QStringLiteral("图纸.dwg"), QStringLiteral("所有文件(*.*)")},
    };
    const QString target = bench.home.file(QStringLiteral("导出.bin"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ASSERT_TRUE(TestHome::writeBytes(target, QByteArray(100, 'x')));
        ASSERT_TRUE(bench.Select(folder));
        AnswerLinkDialog(c.title, xls, c.kind, 1);
        bench.navigator()->mnuLinkDocClick();
        bench.tree()->setCurrentItem(ChildNamed(NodeOf(bench.tree(), folder), c.title));
        bench.navigator()->projectPopupPopup();
        EXPECT_TRUE(bench.navigator()->mnuExportEmbededDoc->isVisible());
        EXPECT_TRUE(bench.navigator()->mnuExportEmbededDoc->isEnabled());

        answers.expectSaveFile().caption(QStringLiteral("导出文档")).replyFile(target);
        answers.expectMessageDialog(QStringLiteral("成功导出文件。")).icon(2).reply(1);
        bench.navigator()->mnuExportEmbededDocClick();
        const ScriptedAnswerer::Recorded &asked = answers.questions().at(answers.questions().size() - 2);
        EXPECT_EQ(asked.value, c.proposed);
        EXPECT_TRUE(asked.filter.startsWith(c.filter)) << asked.filter.toStdString();
        EXPECT_EQ(TestHome::readBytes(target), xlsBytes);
    }
}

// A write that fails is reported as such, with no success message, and
// leaves no file behind.
TEST_F(OutsideFilesTest, AFailedExportWriteIsReported) {
    QTreeWidgetItem *node = LinkIn(QStringLiteral("统计"), 1);
    ASSERT_NE(node, nullptr);
    bench.tree()->setCurrentItem(node);
    const QString target = bench.home.file(QStringLiteral("没有的目录/统计.xls"));
    answers.expectSaveFile().replyFile(target);
    answers.expectMessageDialog(QStringLiteral("文件导出失败。\n文件夹不存在，不能写入“%1”。").arg(target)).icon(1).reply(1);
    bench.navigator()->mnuExportEmbededDocClick();
    EXPECT_FALSE(QFileInfo::exists(target));
    for (const ScriptedAnswerer::Recorded &asked : answers.questions())
        EXPECT_NE(asked.text, QStringLiteral("成功导出文件。"));
}

// An embedded file is read whole into memory and into the tree table: one
// of the largest size embedding takes goes in, and the project saved with
// it opens again (the table, larger than any entry read into memory, is
// unpacked to disk); one byte more is refused by name and size before
// anything is read, and nothing is added. The files are sparse.
TEST_F(OutsideFilesTest, AnEmbeddedFileIsBoundedWhereItIsBroughtInAndOpensAgain) {
    const auto sparse = [&](const QString &name, qint64 size) {
        const QString file = bench.home.file(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.resize(size));
        return file;
    };
    const QString over = sparse(QStringLiteral("大图纸.dwg"), TformContent::MaxEmbeddedFile + 1);
    ASSERT_TRUE(bench.Select(folder));
    AnswerLinkDialog(QStringLiteral("大图纸"), over, 3, 1);
    answers.expectMessageDialog(QStringLiteral("文件“大图纸.dwg”有 64.0 MB（67108865 字节），大于 64 MB，不能嵌入工程。"
                                               "可以用链接的方式引入它。"))
        .caption(QStringLiteral("错误"))
        .icon(1)
        .reply(1);
    project->SetModified(false);
    bench.navigator()->mnuLinkDocClick();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(NodeOf(bench.tree(), folder)->childCount(), 0);
    EXPECT_FALSE(project->modified);

    const QString largest = sparse(QStringLiteral("图纸.dwg"), TformContent::MaxEmbeddedFile);
    AnswerLinkDialog(QStringLiteral("图纸"), largest, 3, 1);
    bench.navigator()->mnuLinkDocClick();
    QTreeWidgetItem *node = ChildNamed(NodeOf(bench.tree(), folder), QStringLiteral("图纸"));
    ASSERT_NE(node, nullptr);
    const double pt = GetNodeRec(node)->Pt;
    const QString path = bench.home.file(QStringLiteral("嵌入.kpj"));
    bench.SaveAs(project, path);
    bench.CloseWithoutSaving();
    ASSERT_TRUE(bench.navigator()->OpenProject(path));
    ProjectFile *reopened = bench.active();
    ASSERT_NE(reopened, nullptr);
    EXPECT_GT(QFileInfo(reopened->table->TablePath()).size(), TformContent::MaxEmbeddedFile);
    EXPECT_EQ(RecordField(reopened, pt, QStringLiteral("LinkResource")).toByteArray().size(),
              TformContent::MaxEmbeddedFile);
}

// A new project shows the library's folder of outside files at the end of
// every speciality it shows. Through the navigator's own menu a text file
// is brought in there embedded and another linked; both open with a double
// click, the properties rename one, the embedded one is exported, both come
// back with the saved project, and one goes to the recycle bin.
TEST(OutsideFilesInANewProject, TheLibrarysFolderTakesFilesThroughTheMenu) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("引入"), 0x3);
    ASSERT_NE(project, nullptr);
    TformContent *nav = bench.navigator();
    const auto folderOf = [&](double root) -> QTreeWidgetItem * {
        QTreeWidgetItem *rootNode = NodeOf(bench.tree(), root);
        return rootNode && rootNode->childCount() ? rootNode->child(rootNode->childCount() - 1) : nullptr;
    };
    for (const double root : {TjRoot, DqRoot}) {
        QTreeWidgetItem *last = folderOf(root);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(GetNodeRec(last)->Type, ntOutsideFolder);
        EXPECT_EQ(last->text(0), QStringLiteral("外部文件"));
        EXPECT_EQ(last->childCount(), 0);
    }
    const double folder = GetNodeRec(folderOf(TjRoot))->Pt;
    const auto pointOf = [&](double pt) {
        QTreeWidget *tree = bench.tree();
        tree->expandAll();
        tree->scrollToItem(NodeOf(tree, pt));
        QCoreApplication::processEvents();
        return tree->visualItemRect(NodeOf(tree, pt)).center();
    };
    const auto menuOn = [&](double pt) {
        nav->projectPopup->hide();
        QTest::mouseClick(bench.tree()->viewport(), Qt::RightButton, {}, pointOf(pt));
        EXPECT_TRUE(nav->projectPopup->isVisible());
        EXPECT_EQ(GetNodeRec(bench.tree()->currentItem())->Pt, pt);
    };
    ScriptedAnswerer answers;
    const auto answerLinkDialog = [&](const QString &name, const QString &file, int link) {
        answers.expectForm(QStringLiteral("TformLinkDoc")).withForm<TformLinkDoc>([=](TformLinkDoc *d) {
            d->lbledtName->setText(name);
            d->lbledtDocFile->setText(file);
            d->imgcbbFileType->setCurrentIndex(2);
            d->SetLinkType(link);
            d->OKBtn->click();
            return d->result();
        });
    };

    const struct {
        QString name, file, text;
        int link, type;
    } files[] = {
        {QStringLiteral("施工日志"), bench.home.file(QStringLiteral("施工日志.txt")), QStringLiteral("三月五日 晴，基槽验收"), 1, 55},
        {QStringLiteral("材料清单"), bench.home.file(QStringLiteral("材料清单.txt")), QStringLiteral("钢筋 HRB400 12t"), 0, 54},
    };
    QList<double> keys;
    for (const auto &f : files) {
        SCOPED_TRACE(f.type);
        ASSERT_TRUE(TestHome::writeBytes(f.file, Gb18030::encode(f.text)));
        menuOn(folder);
        EXPECT_TRUE(nav->mnuLinkDoc->isVisible());
        answerLinkDialog(f.name, f.file, f.link);
        nav->mnuLinkDoc->trigger();
        nav->projectPopup->hide();
        QTreeWidgetItem *folderNode = NodeOf(bench.tree(), folder);
        ASSERT_EQ(folderNode->childCount(), int(keys.size()) + 1);
        QTreeWidgetItem *node = ChildNamed(folderNode, f.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(GetNodeRec(node)->Type, f.type);
        EXPECT_EQ(NodeImageIndex(node), 9);
        keys.append(GetNodeRec(node)->Pt);
        EXPECT_EQ(RecordField(project, keys.last(), QStringLiteral("Fpt")).toDouble(), folder);
    }
    EXPECT_TRUE(project->modified);

    // A double click opens each in the outside-document window.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(bench.tree()->viewport(), Qt::LeftButton, {}, pointOf(keys[i]));
        QTest::mouseDClick(bench.tree()->viewport(), Qt::LeftButton, {}, pointOf(keys[i]));
        IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), keys[i]);
        ASSERT_NE(window, nullptr) << i;
        auto *memo = window->GetWindow()->findChild<QPlainTextEdit *>(QStringLiteral("memo"));
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText(), files[i].text);
    }

    // The embedded file's menu: properties (a new name), export, recycling.
    menuOn(keys[0]);
    EXPECT_FALSE(nav->mnuLinkDoc->isVisible());
    for (QAction *item : {nav->mnuLinkedDocProperty, nav->mnuExportEmbededDoc, nav->mnuDeleteDoc})
        EXPECT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
    answerLinkDialog(QStringLiteral("施工日志（三月）"), files[0].file, 1);
    nav->mnuLinkedDocProperty->trigger();
    EXPECT_EQ(NodeOf(bench.tree(), keys[0])->text(0), QStringLiteral("施工日志（三月）"));
    EXPECT_EQ(RecordField(project, keys[0], QStringLiteral("Title")).toString(), QStringLiteral("施工日志（三月）"));

    const QString exported = bench.home.file(QStringLiteral("导出的日志.txt"));
    menuOn(keys[0]);
    answers.expectSaveFile().caption(QStringLiteral("导出文档")).replyFile(exported);
    answers.expectMessageDialog(QStringLiteral("成功导出文件。")).reply(1);
    nav->mnuExportEmbededDoc->trigger();
    nav->projectPopup->hide();
    EXPECT_EQ(TestHome::readBytes(exported), Gb18030::encode(files[0].text));

    // Saved and opened again, the folder holds both, the embedded one with
    // its bytes, the linked one with its path.
    const QString file = bench.home.file(QStringLiteral("引入.kpj"));
    bench.SaveAs(project, file);
    bench.CloseWithoutSaving();
    ASSERT_TRUE(nav->OpenProject(file));
    project = bench.active();
    QStringList held = OutsideChildTitles(NodeOf(bench.tree(), folder));
    held.sort();
    EXPECT_EQ(held, (QStringList{QStringLiteral("施工日志（三月）"), QStringLiteral("材料清单")}));
    EXPECT_EQ(RecordField(project, keys[0], QStringLiteral("LinkResource")).toByteArray(), Gb18030::encode(files[0].text));
    EXPECT_EQ(RecordField(project, keys[1], QStringLiteral("LinkResource")).toByteArray(), Gb18030::encode(files[1].file));

    menuOn(keys[1]);
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(6);
    nav->mnuDeleteDoc->trigger();
    nav->projectPopup->hide();
    EXPECT_TRUE(RecordField(project, keys[1], QStringLiteral("Deleted")).toBool());
    EXPECT_EQ(NodeOf(bench.tree(), keys[1]), nullptr);
    EXPECT_EQ(answers.pending(), 0);
}
