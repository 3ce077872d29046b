/*
 * Shows one outside document of a project in an MDI window. OpenLinkedDocument finds the record,
 * takes the kind and the linked-or-embedded choice from its Type and hands LinkResource on. Word
 * and Excel go to ShowOfficeDocument, which sets documentFile_ and linked_ and runs the shared
 * opener through OpenDocumentFile. Text is decoded into a read-only memo. Closing, destruction by
 * the owner and DestroyWindow all meet in Teardown, which tornDown_ limits to one run; it drops
 * the temporary copy and leaves the project.
 */
#include "TformOLEDoc.h"

#include "CenterController.h"
#include "Gb18030.h"
#include "IMainWindow.h"
#include "NodeRec.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScratchFolder.h"
#include "ShellServices.h"
#include "TBlobField.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

const QString OfficeError = QStringLiteral("调用MS Office发生错误，请确定已经安装Ms Office。");

// A function-local static made on first use: one opener shared by every window.
TformOLEDoc::DocumentOpener &CurrentOpener() {
    static TformOLEDoc::DocumentOpener opener;
    return opener;
}

bool OpenWithOpener(const QString &file) {
    const TformOLEDoc::DocumentOpener &opener = CurrentOpener();
    // An empty function falls back to the desktop default.
    return opener ? opener(file) : ShellServices::OpenDocument(file);
}

// The length of the incomplete UTF-8 character that bytes end in (a lead
// byte and fewer continuation bytes than it announces), else 0: a file cut
// off in the middle of a character is still a UTF-8 file.
qsizetype CutUtf8Tail(const QByteArray &bytes) {
    const qsizetype n = bytes.size();
    // At most the last three bytes are examined, walking back over continuation bytes. Bytes
    // ending E4 B8 (a three-byte lead plus one continuation) give 2; bytes ending E4 B8 AD give 0;
    // an ASCII last byte gives 0.
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar c = uchar(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const int needed = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        return needed > back ? back : 0;
    }
    return 0;
}

// Text bytes as the program reads text files: by their byte-order mark when
// they carry one; else as UTF-8 when they are UTF-8 throughout (a last
// character cut off shows as U+FFFD), else as GB18030; lines end in LF.
QString DecodeText(const QByteArray &bytes) {
    QString text;
    if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder.decode(bytes);
    } else {
        // The cut tail is left out so the stateless decoder does not count it as an error; it is
        // shown afterwards as one U+FFFD.
        const qsizetype cut = CutUtf8Tail(bytes);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(QByteArrayView(bytes).first(bytes.size() - cut));
        if (utf8.hasError())
            text = Gb18030::decode(bytes);
        else if (cut > 0)
            text += QChar::ReplacementCharacter;
    }
    // Only CRLF pairs are changed; a lone CR stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// A file name for the temporary copy of an embedded document: the title
// (without folder separators) with ext appended unless it ends in it.
QString CopyName(const QString &title, const QString &ext) {
    QString name = title;
    // "a/b" becomes "a_b", so the copy stays inside the scratch folder.
    name.replace(u'/', u'_').replace(u'\\', u'_');
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("document");
    // The suffix is compared in lower case: "Report.DOC" is kept as is, "Report" becomes
    // "Report.doc" and an empty title becomes "document.doc".
    if (QFileInfo(name).suffix().toLower() != ext)
        name += u'.' + ext;
    return name;
}

} // namespace

// The owner is not passed on as a parent; its destroyed signal calls DestroyWindow instead.
TformOLEDoc::TformOLEDoc(QObject *owner) {
    setObjectName(QStringLiteral("formOLEDoc"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    pnlDocument = new QWidget(this);
    pnlDocument->setObjectName(QStringLiteral("pnlDocument"));
    auto *row = new QHBoxLayout(pnlDocument);
    lblDocName = new QLabel(pnlDocument);
    lblDocName->setObjectName(QStringLiteral("lblDocName"));
    btnOpen = new QPushButton(QStringLiteral("打开"), pnlDocument);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    row->addWidget(lblDocName, 1);
    row->addWidget(btnOpen);
    layout->addWidget(pnlDocument);
    pnlDocument->hide();
    connect(btnOpen, &QPushButton::clicked, this, &TformOLEDoc::btnOpenClick);

    pnlText = new QLabel(this);
    pnlText->setObjectName(QStringLiteral("pnlText"));
    pnlText->setAlignment(Qt::AlignCenter);
    pnlText->setWordWrap(true);
    layout->addWidget(pnlText, 1);

    subWindow_ = PlaceInMainWindow([this] { FormActivate(); });
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { DestroyWindow(); });
}

// Bar buttons that still point at this window are cleared so they do not act on a freed window.
TformOLEDoc::~TformOLEDoc() {
    if (CenterController *controller = ProgramGlobals::centerController())
        for (const QPointer<QxSpeedButton> &button : std::as_const(controller->windowButtons))
            if (button && button->window == static_cast<IEditWindow *>(this))
                button->window = nullptr;
    // The same steps as Teardown, repeated for a window freed without being closed;
    // SetProjectFile(nullptr) does nothing when it already ran.
    if (projectFile && projectFile->documents.contains(this))
        projectFile->RemoveDocument(int(projectFile->documents.indexOf(this)));
    SetProjectFile(nullptr);
}

TformOLEDoc::DocumentOpener TformOLEDoc::SetDocumentOpener(DocumentOpener opener) {
    // The old opener is moved out before the new one is stored, so it can be returned.
    DocumentOpener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

// --- Window ------------------------------------------------------------------------

QWidget *TformOLEDoc::GetWindow() {
    if (subWindow_)
        return subWindow_;
    return this;
}

void TformOLEDoc::SetProjectFile(ProjectFile *project) {
    // Returning when the project is unchanged keeps HoldWindow and ReleaseWindow paired.
    if (projectFile == project)
        return;
    if (projectFile)
        projectFile->ReleaseWindow(this);
    projectFile = project;
    if (project)
        project->HoldWindow(this);
}

void TformOLEDoc::FormActivate() {
    // The worksheet commands of the main window have nothing to act on here.
    if (IMainWindow *main = ProgramGlobals::formMain()) {
        main->DetachDocumentActions();
        main->MergeChildMenus({});
        main->SetZoomActionsEnabled(false);
        main->SetZoomButtonsEnabled(false);
        main->SetExportExcelEnabled(false);
    }
    if (windowButton)
        windowButton->SetDown(true);
}

void TformOLEDoc::ShowWindow() {
    MaximizeWindow();
    if (windowButton)
        windowButton->SetDown(true);
}

void TformOLEDoc::MaximizeWindow() {
    ShowMaximizedIn(subWindow_);
}

bool TformOLEDoc::CloseWindow() {
    GetWindow()->close();
    // True only when the close ran Teardown.
    return tornDown_;
}

void TformOLEDoc::DestroyWindow() {
    // tornDown_ keeps Teardown from running a second time after a close.
    if (!tornDown_)
        Teardown();
    delete GetWindow();
}

void TformOLEDoc::closeEvent(QCloseEvent *event) {
    // The action is computed but not used: the close is always accepted.
    int action = caFree;
    if (!tornDown_)
        FormClose(action);
    event->accept();
}

void TformOLEDoc::FormClose(int &action) {
    Teardown();
    action = caFree;
}

void TformOLEDoc::Teardown() {
    // The flag is set first, so closeEvent and DestroyWindow skip Teardown even if a later step
    // re-enters them.
    tornDown_ = true;
    LeaveWindowBar();
    if (projectFile && projectFile->documents.contains(this))
        projectFile->RemoveDocument(int(projectFile->documents.indexOf(this)));
    // The outside program has had its time with the copy.
    tempFolder_.reset();
    SetProjectFile(nullptr);
}

// --- Showing the document -------------------------------------------------------------

void TformOLEDoc::OpenLinkedDocument(TTable *table, double pt_) {
    if (!table)
        return;
    // The filter is dropped so FindKey searches all records; a key that is not found leaves the
    // window empty.
    if (!table->Active())
        table->Open();
    if (table->Filtered())
        table->SetFiltered(false);
    if (!table->FindKey({pt_}))
        return;
    pt = pt_;
    title = table->FieldByName(QStringLiteral("Title"))->AsString();
    setWindowTitle(title);
    const int type = table->FieldByName(QStringLiteral("Type"))->AsInteger();
    // Each kind takes two consecutive types: ntOutsideFirst+3 gives kind 1 (Excel). Embedding goes
    // by the type number's own parity, odd meaning embedded.
    const int fileKind = (type - ntOutsideFirst) / 2;
    const bool embedded = type % 2 != 0;
    const QByteArray resource = static_cast<TBlobField *>(table->FieldByName(QStringLiteral("LinkResource")))->AsBytes();

    if (fileKind == 0 || fileKind == 1)
        ShowOfficeDocument(embedded, resource, fileKind);
    else if (fileKind == 2)
        ShowTextDocument(embedded, resource);
    else
        ShowPanelText(QStringLiteral("文件格式不能支持。"));

    // The bar button is added only once, even when a document is loaded again.
    if (CenterController *controller = ProgramGlobals::centerController(); controller && !windowButton)
        controller->AddWindowButton(this);
}

void TformOLEDoc::Retitle(const QString &newTitle) {
    ShowTitle(newTitle);
    // The name label holds text only for Word and Excel documents, so only those get the new
    // title.
    if (!lblDocName->text().isEmpty())
        lblDocName->setText(newTitle);
}

void TformOLEDoc::ShowOfficeDocument(bool embedded, const QByteArray &resource, int fileKind) {
    lblDocName->setText(title);
    pnlDocument->show();
    // linked_ decides later whether OpenDocumentFile checks that the file still exists.
    linked_ = !embedded;
    if (embedded) {
        // A private copy, kept until the window closes.
        tempFolder_ = std::make_unique<ScratchFolder>(QStringLiteral("outside-"));
        const QString file =
            tempFolder_->isValid()
                ? tempFolder_->filePath(CopyName(title, fileKind == 0 ? QStringLiteral("doc") : QStringLiteral("xls")))
                : QString();
        QFile out(file);
        // A missing folder, a file that cannot be opened and a short write all end in the same
        // Office error, and documentFile_ stays empty.
        if (file.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(resource) != resource.size()) {
            out.close();
            ShowMessageBox(QStringLiteral("错误"), OfficeError, mkError, mbOK);
            ShowPanelText(OfficeError);
            return;
        }
        out.close();
        documentFile_ = file;
    } else {
        // A linked record's resource holds the path as GB18030 bytes.
        documentFile_ = Gb18030::decode(resource);
    }
    OpenDocumentFile();
}

bool TformOLEDoc::OpenDocumentFile() {
    if (documentFile_.isEmpty())
        return false;
    // An embedded copy was just written, so only a linked path is checked.
    if (linked_ && !QFileInfo(documentFile_).isFile()) {
        const QString text = QStringLiteral("文件\"") + documentFile_ + QStringLiteral("\"不存在！");
        ShowMessageBox(QStringLiteral("文件不存在"), text, mkError, mbOK);
        ShowPanelText(text);
        return false;
    }
    if (!OpenWithOpener(documentFile_)) {
        ShowMessageBox(QStringLiteral("错误"), OfficeError, mkError, mbOK);
        ShowPanelText(OfficeError);
        return false;
    }
    // Success shows an empty message area, wiping an earlier error.
    ShowPanelText(QString());
    return true;
}

void TformOLEDoc::btnOpenClick() { OpenDocumentFile(); }

void TformOLEDoc::ShowTextDocument(bool embedded, const QByteArray &resource) {
    // The message area gives way to the memo.
    pnlText->hide();
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout()->addWidget(memo);
    if (embedded) {
        memo->setPlainText(DecodeText(resource));
        return;
    }
    // For a linked text document the resource is the GB18030 path; a missing or unreadable file
    // shows its path in the memo.
    const QString path = Gb18030::decode(resource);
    QFile in(path);
    if (QFileInfo(path).isFile() && in.open(QIODevice::ReadOnly))
        memo->setPlainText(DecodeText(in.readAll()));
    else
        memo->setPlainText(QStringLiteral("没有找到文件\"") + path + u'"');
}

void TformOLEDoc::ShowPanelText(const QString &text) {
    pnlText->setText(text);
    pnlText->show();
}
