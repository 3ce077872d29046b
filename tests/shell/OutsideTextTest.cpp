// A text file brought in with "引入文件(&L)..." reads in its window as it
// was written: by its byte-order mark, as UTF-8 when it is UTF-8 (a last
// character cut off included), else as GB18030; linked or embedded alike.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "Gb18030.h"
#include "IEditWindow.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TformContent.h"
#include "TformLinkDoc.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// Each QChar is one UTF-16 code unit, so characters beyond it already come as two units and are
// written as they stand. Each unit is split into its high and low byte and written low byte first
// for little-endian, high byte first otherwise, after the mark for that order. For example, the
// unit 0x4E2D becomes 0x2D 0x4E in little-endian and 0x4E 0x2D in big-endian.
QByteArray Utf16(const QString &text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1} : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

TEST(OutsideText, ATextFileReadsAsItWasWritten) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("文本"), 0x1);
    ASSERT_NE(project, nullptr);
    TformContent *nav = bench.navigator();
    QTreeWidgetItem *root = NodeOf(bench.tree(), TjRoot);
    ASSERT_NE(root, nullptr);
    // The folder is taken as the root's last child, where a new project puts its folder of outside
    // files; the assertion at 514 fails if it is not the folder that takes them.
    const double folder = GetNodeRec(root->child(root->childCount() - 1))->Pt;
    // The tree is expanded, the node scrolled into view and events processed so that its rectangle
    // is laid out before the centre is taken for a real mouse click.
    const auto pointOf = [&](double pt) {
        QTreeWidget *tree = bench.tree();
        tree->expandAll();
        tree->scrollToItem(NodeOf(tree, pt));
        QCoreApplication::processEvents();
        return tree->visualItemRect(NodeOf(tree, pt)).center();
    };
    ScriptedAnswerer answers;

    const QString record = QStringLiteral("地基验槽记录\n基底标高 -2.50m，持力层为粉质黏土");
    const QByteArray utf8 = record.toUtf8();
    const QByteArray cut = QStringLiteral("基槽验收").toUtf8().chopped(2); // "收" loses its last two bytes
    // Each case pairs the bytes written to the file with the text the window must show. The cut
    // case expects the three whole characters and then a single replacement character for the
    // broken last one.
    const struct {
        const char *what;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"UTF-8", utf8, record},
        {"UTF-8 with Windows line ends", QByteArray(utf8).replace("\n", "\r\n"), record},
        {"GB18030", Gb18030::encode(record), record},
        {"ASCII", QByteArray("pile 12: 25.3 kN\n"), QStringLiteral("pile 12: 25.3 kN\n")},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + utf8, record},
        {"UTF-16 LE with its mark", Utf16(record, true), record},
        {"UTF-16 BE with its mark", Utf16(record, false), record},
        {"UTF-8 cut in a character", cut, QStringLiteral("基槽验") + QChar::ReplacementCharacter},
        // Two-byte GB18030 characters that happen to pair as UTF-8 at the start.
        {"GB18030 that starts like UTF-8", Gb18030::encode(QStringLiteral("讗記錄 表")), QStringLiteral("讗記錄 表")},
    };
    // Every case runs twice, linked and embedded, so the 9 cases bring in 18 files named 记录1 to
    // 记录18, each distinct so it can be found by title.
    int n = 0;
    for (const auto &k : cases)
        for (const int link : {0, 1}) {
            SCOPED_TRACE(testing::Message() << k.what << (link ? " embedded" : " linked"));
            const QString name = QStringLiteral("记录%1").arg(++n);
            const QString file = bench.home.file(name + QStringLiteral(".txt"));
            ASSERT_TRUE(TestHome::writeBytes(file, k.bytes));
            // Hiding the popup first means the visibility check after the right click reflects
            // that click alone.
            nav->projectPopup->hide();
            QTest::mouseClick(bench.tree()->viewport(), Qt::RightButton, {}, pointOf(folder));
            ASSERT_TRUE(nav->mnuLinkDoc->isVisible());
            // Kind 2 is answered for every file; link 0 brings the file in linked and 1 embedded,
            // as the trace message names them.
            answers.expectForm(QStringLiteral("TformLinkDoc")).withForm<TformLinkDoc>([=](TformLinkDoc *d) {
                d->lbledtName->setText(name);
                d->lbledtDocFile->setText(file);
                d->imgcbbFileType->setCurrentIndex(2);
                d->SetLinkType(link);
                d->OKBtn->click();
                return d->result();
            });
            nav->mnuLinkDoc->trigger();
            nav->projectPopup->hide();
            // The new node is found by title, because it takes its place among its siblings by
            // key. If no child matches, pt stays 0 and the assertion stops this case.
            double pt = 0;
            QTreeWidgetItem *folderNode = NodeOf(bench.tree(), folder);
            for (int i = 0; i < folderNode->childCount(); ++i)
                if (folderNode->child(i)->text(0) == name)
                    pt = GetNodeRec(folderNode->child(i))->Pt;
            ASSERT_GT(pt, 0);
            // The single click makes the node current before the double click opens it.
            QTest::mouseClick(bench.tree()->viewport(), Qt::LeftButton, {}, pointOf(pt));
            QTest::mouseDClick(bench.tree()->viewport(), Qt::LeftButton, {}, pointOf(pt));
            IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
            ASSERT_NE(window, nullptr);
            auto *memo = window->GetWindow()->findChild<QPlainTextEdit *>(QStringLiteral("memo"));
            ASSERT_NE(memo, nullptr);
            EXPECT_EQ(memo->toPlainText(), k.shown);
            // Closing the window lets the next case open its own window, with no earlier one left
            // behind.
            window->CloseWindow();
        }
    // No scripted answer may be left unused once all cases have run.
    EXPECT_EQ(answers.pending(), 0);
}
