// TformCellSample: the sample texts of one template cell.

#include "TformCellSample.h"

#include "AppFolder.h"
#include "EDatabaseError.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TQuery.h"
#include "TformCellSampleList.h"
#include "Utility.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Caption of the tab that holds a text not yet stored; SaveTab replaces it with the tab's number
// once the text is written, so the caption also tells a renamed tab from a fresh one.
const QString NewTabCaption = QStringLiteral("新建");
// Right-clicks on the tab bar open the menu only when they land within 20 pixels of its top, the
// height of the tab strip.
constexpr int TabHeight = 20;

// Shows an error box that carries the database exception's message as its detail text.
void ReportFailure(const EDatabaseError &e) {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("操作没有完成。"), mkError, mbOK, e.Message());
}

// Turning autoDefault off keeps Enter from going to whichever button has focus, so only
// btnSelectExit, which is made the default, answers Enter.
QPushButton *MakeButton(QWidget *parent, QLayout *layout, const QString &name, const QString &text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

} // namespace

TformCellSample::TformCellSample(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformCellSample"));
    setWindowTitle(QStringLiteral("单元格示范"));
    resize(398, 280);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    tbc1 = new QTabBar(this);
    tbc1->setObjectName(QStringLiteral("tbc1"));
    tbc1->setDrawBase(false);
    tbc1->setExpanding(false);
    // The event filter is needed because QTabBar has no context-menu signal; eventFilter pops up
    // pm1 on a right-button release.
    tbc1->installEventFilter(this);
    left->addWidget(tbc1);
    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo1->setReadOnly(true);
    left->addWidget(mmo1, 1);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    btnAppend = MakeButton(this, right, QStringLiteral("btnAppend"), QStringLiteral("增加空白(&A)"));
    btnAppendFromLib = MakeButton(this, right, QStringLiteral("btnAppendFromLib"), QStringLiteral("从库增加(&L)"));
    btnDelete = MakeButton(this, right, QStringLiteral("btnDelete"), QStringLiteral("删除示范(&R)"));
    btnEdit = MakeButton(this, right, QStringLiteral("btnEdit"), QStringLiteral("编辑(&E)"));
    // Edit and Save stay disabled until ShowTab or AppendNewTab sets them for the tab that is
    // shown.
    btnEdit->setEnabled(false);
    btnSave = MakeButton(this, right, QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    btnSave->setEnabled(false);
    right->addStretch(1);
    btnSelectExit = MakeButton(this, right, QStringLiteral("btnSelectExit"), QStringLiteral("选用并退出(&O)"));
    btnSelectExit->setDefault(true);
    btn1 = MakeButton(this, right, QStringLiteral("btn1"), QStringLiteral("直接退出(&X)"));
    layout->addLayout(right);

    qry1 = new TQuery(this);
    qry1->setObjectName(QStringLiteral("qry1"));
    qry1->SetDatabaseName(AppFolder() + ProjectLibFolderName);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    mnuAppend = pm1->addAction(QStringLiteral("增加空白示范(&A)"));
    mnuAppend->setObjectName(QStringLiteral("mnuAppend"));
    mnuImportFromLib = pm1->addAction(QStringLiteral("从库中增加...(&L)"));
    mnuImportFromLib->setObjectName(QStringLiteral("mnuImportFromLib"));
    pm1->addSeparator()->setObjectName(QStringLiteral("N1"));
    mnuRemove = pm1->addAction(QStringLiteral("删除(&D)"));
    mnuRemove->setObjectName(QStringLiteral("mnuRemove"));

    connect(btnAppend, &QPushButton::clicked, this, &TformCellSample::mnuAppendClick);
    connect(mnuAppend, &QAction::triggered, this, &TformCellSample::mnuAppendClick);
    connect(btnAppendFromLib, &QPushButton::clicked, this, &TformCellSample::mnuImportFromLibClick);
    connect(mnuImportFromLib, &QAction::triggered, this, &TformCellSample::mnuImportFromLibClick);
    connect(btnDelete, &QPushButton::clicked, this, &TformCellSample::mnuRemoveClick);
    connect(mnuRemove, &QAction::triggered, this, &TformCellSample::mnuRemoveClick);
    connect(btnEdit, &QPushButton::clicked, this, &TformCellSample::btnEditClick);
    // The lambda drops btnSaveClick's bool result, which only other callers use.
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnSelectExit, &QPushButton::clicked, this, &TformCellSample::btnSelectExitClick);
    connect(btn1, &QPushButton::clicked, this, &TformCellSample::btn1Click);
    // While SetMemo loads a stored text, settingMemo_ keeps the change from enabling Save, so only
    // the user's typing marks the tab as modified.
    connect(mmo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingMemo_)
            mmo1Change();
    });
    // currentChanged fires after the tab has already switched. When the user cancels the save
    // question, the old tab (shown_) is restored with signals blocked so this handler does not run
    // again. Index -1 comes from emptying the bar, and index == shown_ from that restore.
    connect(tbc1, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index == shown_)
            return;
        if (!tbc1Changing()) {
            const QSignalBlocker blocker(tbc1);
            tbc1->setCurrentIndex(shown_);
            return;
        }
        tbc1Change();
    });
}

TformCellSample::~TformCellSample() = default;

// --- Statements -------------------------------------------------------------------------------

TQuery &TformCellSample::Statement(const QString &sql) {
    qry1->Close();
    qry1->SQL().Clear();
    qry1->SQL().Add(sql);
    const auto bind = [this](const QString &name, const QVariant &value) {
        if (qry1->Params().FindParam(name))
            qry1->ParamByName(name)->SetValue(value);
    };
    bind(QStringLiteral("templateId"), templateId);
    bind(QStringLiteral("sheet"), qlonglong(sheet));
    bind(QStringLiteral("col"), qlonglong(col));
    bind(QStringLiteral("row"), qlonglong(row));
    return *qry1;
}

// Counts the index rows of the text across all cells and templates, this cell's own link included.
int TformCellSample::CountLinks(int sampleId) {
    TQuery &q = Statement(QStringLiteral("select SampleId from CellSampleIndex.db where SampleId=:sampleId"));
    q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(sampleId);
    q.Open();
    const int n = q.RecordCount();
    q.Close();
    return n;
}

bool TformCellSample::CellLinked(int sampleId) {
    TQuery &q = Statement(QStringLiteral("select SampleId from CellSampleIndex.db where TemplateId=:templateId and "
                                         "Sheet=:sheet and Col=:col and Row=:row and SampleId=:sampleId"));
    q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(sampleId);
    q.Open();
    const bool linked = !q.IsEmpty();
    q.Close();
    return linked;
}

// The check first keeps at most one index row per cell and text, so calling this on a text already
// linked does nothing.
void TformCellSample::LinkCell(int sampleId) {
    if (CellLinked(sampleId))
        return;
    TQuery &q = Statement(QStringLiteral("insert into CellSampleIndex.db (TemplateId,Sheet,Col,Row,SampleId) values "
                                         "(:templateId,:sheet,:col,:row,:sampleId)"));
    q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(sampleId);
    q.ExecSQL();
}

void TformCellSample::UnlinkCell(int sampleId) {
    TQuery &q = Statement(QStringLiteral("delete from CellSampleIndex.db where TemplateId=:templateId and "
                                         "Sheet=:sheet and Col=:col and Row=:row and SampleId=:sampleId"));
    q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(sampleId);
    q.ExecSQL();
}

void TformCellSample::UpdateText(int sampleId, const QString &text) {
    TQuery &q = Statement(QStringLiteral("update CellSample.db set content=:content where SampleId=:sampleId"));
    q.ParamByName(QStringLiteral("content"))->SetAsString(text);
    q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(sampleId);
    q.ExecSQL();
}

int TformCellSample::AddLinkedText(const QString &text) {
    // The insert itself gives the number: a live query reads its row back.
    TQuery insert;
    // The insert uses its own query because LinkCell and the cleanup go through Statement, which
    // would close qry1 in the middle of the append.
    insert.SetDatabaseName(qry1->DatabaseName());
    insert.SetRequestLive(true);
    insert.SQL().Add(QStringLiteral("select SampleId,Content from CellSample.db where SampleId<0"));
    insert.Open();
    insert.Append();
    insert.FieldByName(QStringLiteral("Content"))->SetAsString(text);
    insert.Post();
    const int id = insert.FieldByName(QStringLiteral("SampleId"))->AsInteger();
    insert.Close();
    try {
        LinkCell(id);
    } catch (const EDatabaseError &) {
        // A text without its link would only clutter the library.
        try {
            TQuery &q = Statement(QStringLiteral("delete from CellSample.db where SampleId=:sampleId"));
            q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(id);
            q.ExecSQL();
        } catch (const EDatabaseError &) {
            // The link's own failure goes on to the clerk; an unlinked text is
            // never offered.
        }
        // The link's exception is rethrown so SaveTab reports it and the tab stays unsaved.
        throw;
    }
    return id;
}

void TformCellSample::DeleteText(int sampleId) {
    TQuery &q = Statement(QStringLiteral("delete from CellSample.db where SampleId=:sampleId"));
    q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(sampleId);
    q.ExecSQL();
}

// --- Loading and showing ---------------------------------------------------------------------

void TformCellSample::LoadCellSamples(double templateIdValue, int sheetValue, int colValue, int rowValue) {
    // The keys are stored first because Statement binds them into every statement that follows,
    // this one included.
    templateId = templateIdValue;
    sheet = sheetValue;
    col = colValue;
    row = rowValue;
    // The three lists are rebuilt together so that index i refers to the same tab in each.
    contents.clear();
    sampleIds.clear();
    loadedIds.clear();
    TQuery &q = Statement(QStringLiteral("select a.SampleId,content from CellSample.db a,CellSampleIndex.db b where "
                                         "a.SampleId=b.SampleId and templateId=:templateId and sheet=:sheet and "
                                         "col=:col and row=:row order by a.SampleId"));
    q.Open();
    // Tabs are numbered in ascending SampleId order: the text with the smallest number becomes tab
    // "1".
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.Fields(0)->AsInteger();
        sampleIds.append(id);
        loadedIds.append(id);
        contents.append(q.Fields(1)->AsString());
    }
    q.Close();
    // Blocking signals keeps tab removal and addition from running the currentChanged handler,
    // which would otherwise ask the save question.
    const QSignalBlocker blocker(tbc1);
    while (tbc1->count() > 0)
        tbc1->removeTab(0);
    for (int i = 0; i < contents.size(); ++i)
        tbc1->addTab(QString::number(i + 1));
    // The trailing "新建" tab makes the tab count one more than sampleIds, so HasUnsavedTab is true
    // right after loading.
    tbc1->addTab(NewTabCaption);
    tbc1->setCurrentIndex(0);
    ShowTab(0);
    if (contents.isEmpty())
        mmo1->selectAll();
}

// Stored texts use CR LF and the memo uses LF: "a\r\nb" shows as two lines.
void TformCellSample::SetMemo(const QString &text) {
    settingMemo_ = true;
    mmo1->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    settingMemo_ = false;
}

QString TformCellSample::Text() const {
    // The reverse of SetMemo: memo text "a\nb" comes back as "a\r\nb".
    return mmo1->toPlainText().replace(u'\n', QLatin1String("\r\n"));
}

// Any index past contents (the "新建" tab) shows an empty memo. Save is disabled because the memo
// now equals what is stored. Tabs other than the last need Edit before typing.
void TformCellSample::ShowTab(int t) {
    shown_ = t;
    SetMemo(t >= 0 && t < contents.size() ? contents.at(t) : QString());
    const bool last = t == tbc1->count() - 1;
    mmo1->setReadOnly(!last);
    btnEdit->setEnabled(!last);
    btnSave->setEnabled(false);
}

void TformCellSample::AppendNewTab(bool editable) {
    const QSignalBlocker blocker(tbc1);
    // An existing unsaved tab is reused instead of adding a second one, so the bar holds at most
    // one "新建" tab.
    if (!HasUnsavedTab())
        tbc1->addTab(NewTabCaption);
    tbc1->setCurrentIndex(tbc1->count() - 1);
    shown_ = tbc1->count() - 1;
    SetMemo(QString());
    btnSave->setEnabled(false);
    btnEdit->setEnabled(!editable);
    mmo1->setReadOnly(!editable);
}

// With Save disabled there is no typing to lose, so the tab may change without a question.
bool TformCellSample::tbc1Changing() { return !btnSave->isEnabled() || AskToSave(); }

bool TformCellSample::AskToSave() {
    const int answer = ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否保存所作的修改？"), mkQuestion,
                                      mbYes | mbNo | mbCancel);
    // Branch 6 saves the shown tab and the save's own result decides; branch 7 drops the typing;
    // any other answer keeps the tab.
    if (answer == 6)
        return SaveTab(shown_);
    return answer == 7;
}

void TformCellSample::tbc1Change() { ShowTab(tbc1->currentIndex()); }

void TformCellSample::btnEditClick() {
    btnEdit->setEnabled(false);
    mmo1->setReadOnly(false);
}

void TformCellSample::mmo1Change() { btnSave->setEnabled(true); }

bool TformCellSample::eventFilter(QObject *watched, QEvent *event) {
    // The event goes on to QDialog either way, so the tab bar still gets its normal mouse
    // handling.
    if (watched == tbc1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton && mouse->position().y() <= TabHeight)
            pm1->popup(tbc1->mapToGlobal(mouse->position().toPoint()));
    }
    return QDialog::eventFilter(watched, event);
}

bool TformCellSample::HasUnsavedTab() const { return tbc1->count() > sampleIds.size(); }

void TformCellSample::ShowUnsavedTabError() {
    ShowMessageBox(QStringLiteral("错误"),
                   QStringLiteral("当前有新增加的示范内容还没有保存，请保存后再增加新的示范内容。"), mkError, mbOK);
}

// The check runs before the save question, so a second new tab is refused without touching the
// current one.
void TformCellSample::mnuAppendClick() {
    if (HasUnsavedTab()) {
        ShowUnsavedTabError();
        return;
    }
    if (!tbc1Changing())
        return;
    // Re-showing the current tab resets the memo to its stored text, which drops any typing the
    // user chose not to save before the new tab opens.
    tbc1Change();
    AppendNewTab(true);
}

// --- Saving ---------------------------------------------------------------------------------

bool TformCellSample::btnSaveClick() { return SaveTab(tbc1->currentIndex()); }

bool TformCellSample::SaveTab(int t) {
    // An index outside the bar, such as -1 from an empty bar, stores nothing.
    if (t < 0 || t >= tbc1->count())
        return false;
    const QString text = Text();
    try {
        // A tab past sampleIds has no stored row yet, so its text becomes a new row linked to this
        // cell. For example, the third tab (t = 2) is then renamed "3".
        if (t >= sampleIds.size()) {
            const int id = AddLinkedText(text);
            sampleIds.append(id);
            contents.append(text);
            if (tbc1->tabText(t) == NewTabCaption)
                tbc1->setTabText(t, QString::number(t + 1));
            btnSave->setEnabled(false);
            return true;
        }
        const int id = sampleIds.at(t);
        // loaded is the SampleId the tab had at load time. It differs from id after a library text
        // replaced the tab; tabs added during this session use id itself.
        const int loaded = t < loadedIds.size() ? loadedIds.at(t) : id;
        const int links = CountLinks(id);
        const bool own = CellLinked(id);
        // For example, links = 2 with own is shared, and links = 1 without own (a text from the
        // library used by another cell) is shared; links = 1 with own is this cell's alone.
        const bool shared = links > 1 || (links == 1 && !own);
        // A text saved as the library holds it (one just taken from there)
        // is only linked: there is no change to share or to copy.
        const auto lines = [](QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
        // Line breaks are normalised first, so a memo that differs from the stored text only in CR
        // LF against LF counts as unchanged.
        const bool unchanged = lines(text) == lines(contents.at(t));
        // The default 7 takes the in-place branch without a question when the text is not shared
        // or has not changed.
        int answer = 7;
        if (shared && !unchanged)
            answer = ShowMessageBox(QStringLiteral("确认"),
                                    QStringLiteral("其他单元格也使用了本示范文字的内容，是否需要对本单元格创建副本保存？"),
                                    mkQuestion, mbYes | mbNo | mbCancel);
        // The cell is unlinked from the shared text and, when a library text replaced the loaded
        // one, also from the loaded text; the other cells keep their links.
        if (answer == 6) {
            // A copy for this cell in place of its link to the shared text.
            const int copy = AddLinkedText(text);
            UnlinkCell(id);
            if (loaded != id)
                UnlinkCell(loaded);
            sampleIds[t] = copy;
        } else if (answer == 7) {
            if (!unchanged)
                UpdateText(id, text);
            LinkCell(id);
            // A text taken from the library replaces the one the tab showed.
            if (loaded != id)
                UnlinkCell(loaded);
        } else {
            return false;
        }
        // Recording the stored id as loaded keeps a later save from unlinking the replaced text a
        // second time.
        if (t < loadedIds.size())
            loadedIds[t] = sampleIds.at(t);
        if (!unchanged)
            contents[t] = text;
        if (tbc1->tabText(t) == NewTabCaption)
            tbc1->setTabText(t, QString::number(t + 1));
        btnSave->setEnabled(false);
        return true;
    } catch (const EDatabaseError &e) {
        ReportFailure(e);
        return false;
    }
}

// --- The library ----------------------------------------------------------------------------

void TformCellSample::mnuImportFromLibClick() {
    TformCellSampleList list;
    int result = 0;
    try {
        // The list dialog reads the library itself, so its database errors are reported here and
        // nothing changes.
        result = list.ShowForCell(sheet, col, row, templateId);
    } catch (const EDatabaseError &e) {
        ReportFailure(e);
        return;
    }
    const TreeViewData *chosen = list.SelectedData();
    if (result != 1 || !chosen)
        return;
    // On the empty new page there is nothing to replace: the text is
    // taken there without a question.
    const int t = tbc1->currentIndex();
    // An imported text on the new tab counts only while sampleIds has no entry for it, so a second
    // import onto the same tab asks the question.
    const bool emptyNewPage = t >= sampleIds.size() && mmo1->toPlainText().isEmpty();
    const int answer =
        emptyNewPage ? 6
                     : ShowMessageBox(QStringLiteral("确认"),
                                      QStringLiteral("是否替换当前的示范？\r\n选择“是”替换当前内容，选择否则增加新的示范。"),
                                      mkQuestion, mbYes | mbNo | mbCancel);
    // contents keeps the library's own text with CR LF, so an unedited import passes SaveTab's
    // unchanged test and is only linked. The memo gets the LF form.
    const QString text = QString(chosen->content).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // In branch 6 the tab takes the chosen SampleId with no database write. setPlainText (not
    // SetMemo) fires textChanged, which enables Save, so the link is written when the user saves.
    if (answer == 6) {
        if (t >= sampleIds.size()) {
            sampleIds.append(chosen->sampleId);
            contents.append(chosen->content);
        } else {
            sampleIds[t] = chosen->sampleId;
            contents[t] = chosen->content;
        }
        mmo1->setPlainText(text);
    } else if (answer == 7) {
        // A new sample: the page being left asks about its typing first;
        // an unsaved new page left empty takes the text.
        if (!tbc1Changing())
            return;
        tbc1Change();
        // After tbc1Change, Edit is disabled only when the current tab is the last one, so the new
        // tab is editable exactly when that tab was.
        const bool editable = !btnEdit->isEnabled();
        AppendNewTab(editable);
        mmo1->setPlainText(text);
        btnSave->setEnabled(true);
    }
}

// --- Removing --------------------------------------------------------------------------------

void TformCellSample::mnuRemoveClick() {
    const int t = tbc1->currentIndex();
    // With nothing stored, only the memo of the new tab is cleared.
    if (sampleIds.isEmpty() || contents.isEmpty()) {
        if (ShowMessageBox(QStringLiteral("确认"), QStringLiteral("当前内容还没有保存，是否删除内容？"), mkQuestion,
                           mbYes | mbCancel) == 6) {
            SetMemo(QString());
            btnSave->setEnabled(false);
        }
        return;
    }
    if (ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否删除当前的示范内容？"), mkQuestion, mbYes | mbCancel) !=
        6)
        return;
    // After an unsaved tab is removed, the last stored tab becomes current.
    if (t >= sampleIds.size()) {
        // The unsaved tab: nothing stored to remove.
        const QSignalBlocker blocker(tbc1);
        tbc1->removeTab(t);
        tbc1->setCurrentIndex(tbc1->count() - 1);
        ShowTab(tbc1->count() - 1);
        mmo1->setReadOnly(btnEdit->isEnabled());
        return;
    }
    const int id = sampleIds.at(t);
    try {
        const int links = CountLinks(id);
        const bool own = CellLinked(id);
        // Only this cell uses the text, so both its link and the text row go.
        if (links == 1 && own) {
            UnlinkCell(id);
            DeleteText(id);
        } else if (links > 1 || (links == 1 && !own)) {
            int answer = 7;
            if (links > 1)
                answer = ShowMessageBox(QStringLiteral("确认"),
                                        QStringLiteral("此示范文字还被其他单元格所使用，选择“是”删除所有示范文字，"
                                                       "选择“否”，保留其他单元格使用。"),
                                        mkQuestion, mbYes | mbNo | mbCancel);
            // Branch 6 removes the links of every cell, then the text.
            if (answer == 6) {
                TQuery &q = Statement(QStringLiteral("delete from CellSampleIndex.db where SampleId=:sampleId"));
                q.ParamByName(QStringLiteral("sampleId"))->SetAsInteger(id);
                q.ExecSQL();
                DeleteText(id);
            } else if (answer == 7) {
                // The text stays for the cells that use it.
                UnlinkCell(id);
            } else {
                return;
            }
        }
    } catch (const EDatabaseError &e) {
        ReportFailure(e);
        return;
    }
    // The lists shrink only after the database work has succeeded, so a failure leaves the tab and
    // its entries in place.
    sampleIds.removeAt(t);
    contents.removeAt(t);
    if (t < loadedIds.size())
        loadedIds.removeAt(t);
    const QSignalBlocker blocker(tbc1);
    tbc1->removeTab(t);
    if (tbc1->count() == 0) {
        // One tab always stays: an empty "新建".
        tbc1->addTab(NewTabCaption);
        tbc1->setCurrentIndex(0);
        ShowTab(0);
        return;
    }
    // The tab left last is shown read-only with Edit enabled, which overrides ShowTab's rule for
    // the last tab.
    tbc1->setCurrentIndex(tbc1->count() - 1);
    ShowTab(tbc1->count() - 1);
    btnEdit->setEnabled(true);
    mmo1->setReadOnly(true);
}

// --- Leaving ---------------------------------------------------------------------------------

void TformCellSample::btnSelectExitClick() {
    if (btnSave->isEnabled()) {
        const int answer = ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否保存所作的修改？"), mkQuestion,
                                          mbYes | mbNo | mbCancel);
        // If the save fails, the dialog stays open with the typing.
        if (answer == 6 && !SaveTab(tbc1->currentIndex()))
            return;
        // Any answer other than 6 or 7 closes without result 1, so the caller takes no text.
        if (answer != 6 && answer != 7) {
            reject();
            return;
        }
    }
    // The caller takes Text(), which is the memo as shown; after answer 7 that includes typing
    // that was not stored.
    done(1);
}

// A failed save keeps the dialog open. Every other answer closes it without result 1, so the cell
// is not changed.
void TformCellSample::btn1Click() {
    if (btnSave->isEnabled()) {
        const int answer = ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否保存所作的修改？"), mkQuestion,
                                          mbYes | mbNo | mbCancel);
        if (answer == 6 && !SaveTab(tbc1->currentIndex()))
            return;
    }
    reject();
}
