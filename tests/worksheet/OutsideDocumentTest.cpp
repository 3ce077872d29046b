// The outside-document window and the "引入文档" dialog: text documents in
// a memo, other kinds refused, Word and Excel documents handed to the
// desktop's program (a linked file itself, an embedded one as a private copy
// that lives as long as the window), and the messages of missing files and
// a failing program.

#include "WorksheetTestSupport.h"

#include "CenterController.h"
#include "Gb18030.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScriptedAnswerer.h"
#include "TBlobField.h"
#include "TField.h"
#include "TTable.h"
#include "TformDocument.h"
#include "TformLinkDoc.h"
#include "TformOLEDoc.h"
#include "Utility.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Records what the desktop is asked to open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList files;
public slots:
    void open(const QUrl &url) { files << url.toLocalFile(); }
};

class OutsideDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("滨江花园"));
    }

    // Adds an outside-file record below the first root; its key.
    double AddOutside(int type, const QString &title, const QByteArray &resource) {
        TTable *table = project->table.get();
        table->SetFiltered(false);
        table->Last();
        const double pt = table->FieldByName(QStringLiteral("Pt"))->AsFloat() + 1;
        table->Append();
        table->FieldByName(QStringLiteral("Pt"))->SetAsFloat(pt);
        table->FieldByName(QStringLiteral("Fpt"))->SetAsFloat(1);
        table->FieldByName(QStringLiteral("Title"))->SetAsString(title);
        table->FieldByName(QStringLiteral("Type"))->SetAsInteger(type);
        static_cast<TBlobField *>(table->FieldByName(QStringLiteral("LinkResource")))->SetAsBytes(resource);
        table->Post();
        return pt;
    }

    TformOLEDoc *Open(double pt, int type) {
        return dynamic_cast<TformOLEDoc *>(project->OpenDocument(pt, nullptr, type));
    }

    QString Missing() const { return env.temp.filePath(QStringLiteral("不在了/说明.doc")); }

    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    ProjectFile *project = nullptr;
};

} // namespace

// Text documents are read into a read-only, word-wrapped memo (GB18030, or
// by their byte-order mark); a linked text file that is gone says so in the
// memo; other kinds show only the refusal. Every window is on the bar.
TEST_F(OutsideDocumentTest, TextAndOtherDocumentsShowInTheWindow) {
    const QString textFile = env.temp.filePath(QStringLiteral("记录.txt"));
    ASSERT_TRUE(TestHome::writeBytes(textFile, Gb18030::encode(QStringLiteral("混凝土强度合格"))));
    const QString gone = env.temp.filePath(QStringLiteral("丢失.txt"));
    const struct {
        int type;
        QByteArray resource;
        QString memo;  // empty: no memo
        QString panel; // the panel text of a window without memo
    } cases[] = {
        {55, Gb18030::encode(QStringLiteral("钢筋隐蔽验收\r\n第二行")), QStringLiteral("钢筋隐蔽验收\n第二行"), {}},
        {55, QByteArray("\xEF\xBB\xBF") + QStringLiteral("带标记的文字").toUtf8(), QStringLiteral("带标记的文字"), {}},
        {54, Gb18030::encode(textFile), QStringLiteral("混凝土强度合格"), {}},
        {54, Gb18030::encode(gone), QStringLiteral("没有找到文件\"") + gone + u'"', {}},
        {56, Gb18030::encode(textFile), {}, QStringLiteral("文件格式不能支持。")},
        {57, QByteArray("PK\x03\x04"), {}, QStringLiteral("文件格式不能支持。")},
    };
    OpenedFiles opened;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString title = QStringLiteral("文档%1").arg(++n);
        TformOLEDoc *window = Open(AddOutside(c.type, title, c.resource), c.type);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), title);
        ASSERT_NE(window->GetWindowButton(), nullptr);
        if (c.memo.isEmpty()) {
            EXPECT_EQ(window->memo, nullptr);
            EXPECT_EQ(window->pnlText->text(), c.panel);
        } else {
            ASSERT_NE(window->memo, nullptr);
            EXPECT_EQ(window->memo->toPlainText(), c.memo);
            EXPECT_TRUE(window->memo->isReadOnly());
            EXPECT_EQ(window->memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        }
    }
    EXPECT_TRUE(opened.files.isEmpty());
    EXPECT_EQ(answers.questions().size(), 0);
    EXPECT_EQ(project->documents.size(), n);
}

// A linked Word document opens the linked file itself with the desktop's
// program, and "打开" opens it again; when the file is gone the message and
// the panel name it and nothing is opened.
TEST_F(OutsideDocumentTest, ALinkedDocumentOpensItsOwnFileOrNamesTheMissingOne) {
    const QString file = env.temp.filePath(QStringLiteral("施工方案.doc"));
    ASSERT_TRUE(TestHome::writeBytes(file, "word"));
    OpenedFiles opened;
    TformOLEDoc *window = Open(AddOutside(50, QStringLiteral("施工方案"), Gb18030::encode(file)), 50);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(opened.files, QStringList{file});
    EXPECT_EQ(window->lblDocName->text(), QStringLiteral("施工方案"));
    window->btnOpen->click();
    EXPECT_EQ(opened.files, QStringList({file, file}));
    EXPECT_EQ(window->pnlText->text(), QString());

    const QString text = QStringLiteral("文件\"") + Missing() + QStringLiteral("\"不存在！");
    answers.expectMessageDialog(text).caption(QStringLiteral("文件不存在")).icon(1).reply(1);
    TformOLEDoc *missing = Open(AddOutside(50, QStringLiteral("旧方案"), Gb18030::encode(Missing())), 50);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->pnlText->text(), text);
    EXPECT_EQ(opened.files.size(), 2);
}

// An embedded workbook is opened from a private copy holding its bytes,
// named after the title with its extension; the copy stays while the window
// is open (the outside program reads it when it likes) and goes with the
// window, which also leaves the bar and its project's windows.
TEST_F(OutsideDocumentTest, AnEmbeddedDocumentsCopyLivesAsLongAsItsWindow) {
    const QByteArray bytes("\xD0\xCF\x11\xE0 excel bytes", 17);
    OpenedFiles opened;
    TformOLEDoc *window = Open(AddOutside(53, QStringLiteral("材料统计"), bytes), 53);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(opened.files.size(), 1);
    const QString copy = opened.files.first();
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("材料统计.xls"));
    EXPECT_TRUE(copy.startsWith(QFileInfo(GetTempFolder()).canonicalFilePath()) ||
                copy.startsWith(GetTempFolder()));
    EXPECT_EQ(TestHome::readBytes(copy), bytes);
    EXPECT_EQ(env.controller->windowButtons.size(), 1);

    EXPECT_TRUE(window->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path()));
    EXPECT_TRUE(project->documents.isEmpty());
    EXPECT_TRUE(env.controller->windowButtons.isEmpty());
}

// An outside document in front lets go of the worksheet commands and
// presses its own bar button; when the worksheet before it closes, its
// button moves up and keeps working.
TEST_F(OutsideDocumentTest, AnOutsideDocumentSharesTheBarWithWorksheets) {
    const double sheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
    TformDocument *doc = env.Open(project, sheet);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(env.main.docToolBar);
    OpenedFiles opened;
    TformOLEDoc *window = Open(AddOutside(51, QStringLiteral("会议纪要"), "word"), 51);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(env.main.docToolBar);
    ASSERT_EQ(env.controller->windowButtons.size(), 2);
    EXPECT_TRUE(window->GetWindowButton()->IsDown());
    EXPECT_FALSE(doc->GetWindowButton()->IsDown());

    EXPECT_TRUE(doc->CloseWindow());
    WorksheetEnvironment::FlushDeletes();
    ASSERT_EQ(env.controller->windowButtons.size(), 1);
    EXPECT_EQ(window->GetWindowButton()->Tag, 0);
    EXPECT_EQ(project->documents, QList<IEditWindow *>{window});
    EXPECT_EQ(window->GetProjectIndex(), 0);
}

// When the desktop cannot open the document, the Office message is shown
// and stays in the window; "打开" tries again.
TEST_F(OutsideDocumentTest, AFailingProgramGivesTheOfficeMessage) {
    const QString office = QStringLiteral("调用MS Office发生错误，请确定已经安装Ms Office。");
    int tries = 0;
    const TformOLEDoc::DocumentOpener previous = TformOLEDoc::SetDocumentOpener([&](const QString &) {
        ++tries;
        return false;
    });
    answers.expectMessageDialog(office).caption(QStringLiteral("错误")).icon(1).times(2).reply(1);
    TformOLEDoc *window = Open(AddOutside(51, QStringLiteral("会议纪要.doc"), "word"), 51);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pnlText->text(), office);
    window->btnOpen->click();
    EXPECT_EQ(tries, 2);
    TformOLEDoc::SetDocumentOpener(previous);
}

// "引入文档": the extension picks the kind in any case, an empty name is
// proposed from the file and a typed one kept; OK needs a name first (even
// without a file) and then an existing file, named in quotes when missing.
TEST_F(OutsideDocumentTest, TheLinkDialogProposesAndChecks) {
    const QString report = env.temp.filePath(QStringLiteral("报告.DOC"));
    ASSERT_TRUE(TestHome::writeBytes(report, "word"));
    const QString sheet = env.temp.filePath(QStringLiteral("统计.Xls"));
    ASSERT_TRUE(TestHome::writeBytes(sheet, "excel"));

    TformLinkDoc dialog;
    EXPECT_EQ(dialog.LinkType(), 0);
    answers.expectOpenFile().replyFile(report);
    dialog.btnBrowse->click();
    EXPECT_EQ(dialog.lbledtDocFile->text(), report);
    EXPECT_EQ(dialog.imgcbbFileType->currentIndex(), 0);
    EXPECT_EQ(dialog.lbledtName->text(), QStringLiteral("报告.DOC"));

    dialog.lbledtName->setText(QStringLiteral("我的报表"));
    answers.expectOpenFile().replyFile(sheet);
    dialog.btnBrowse->click();
    EXPECT_EQ(dialog.imgcbbFileType->currentIndex(), 1);
    EXPECT_EQ(dialog.lbledtName->text(), QStringLiteral("我的报表"));
    EXPECT_EQ(answers.questions().last().value, report); // the dialog starts at the file shown

    const struct {
        QString name, file, message;
    } refused[] = {
        {QString(), QString(), QStringLiteral("工作表档名称不能为空。")},
        {QString(), report, QStringLiteral("工作表档名称不能为空。")},
        {QStringLiteral("图纸"), Missing(), u'"' + Missing() + QStringLiteral("\"文件不存在！")},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.message.toStdString());
        dialog.lbledtName->setText(r.name);
        dialog.lbledtDocFile->setText(r.file);
        dialog.setResult(0);
        answers.expectMessageDialog(r.message).icon(1).reply(1);
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.result(), 0);
    }
    dialog.lbledtName->setText(QStringLiteral("图纸"));
    dialog.lbledtDocFile->setText(sheet);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), 1);
}

#include "OutsideDocumentTest.moc"
