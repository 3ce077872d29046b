/*
 * Lets the user set, for each cell of a workbook copy, one of four print states, stored in the
 * cell's "PrintVisible" note and shown as its background colour. LoadSetupSheet reads the workbook
 * into cell and keeps the password for later previews. ShowPrintVisibility must come next: it
 * paints every cell from its state and locks the workbook. A right click released over the cells
 * opens pm1 through PopupMenu. The chosen state action writes note and colour to each selected
 * cell via s1Click, while N5 previews the selection through a temporary file that is removed
 * afterwards.
 */
#include "TformCellTaodaSetup.h"

#include "DialogButtons.h"
#include "Modal.h"
#include "TCell.h"
#include "Utility.h"
#include "WorkbookCopy.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The note name is shared by PrintState, which reads it, and s1Click, which writes it, so both
// must use this one constant.
const QString PrintVisible = QStringLiteral("PrintVisible");

// The background of each state "0" to "3" (0x00BBGGRR).
constexpr int StateColors[] = {0xFFFFFF, 0xEEEEEE, 0x00FFFF, 0x999999};

} // namespace

TformCellTaodaSetup::TformCellTaodaSetup(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformCellTaodaSetup"));
    setWindowTitle(QStringLiteral("套打设置"));
    resize(760, 520);
    auto *layout = new QVBoxLayout(this);
    cell = new TCell(this);
    cell->setObjectName(QStringLiteral("cell"));
    cell->LocalizeControl(2052);
    layout->addWidget(cell, 1);
    lbl1 = new QLabel(QStringLiteral("提示：点击鼠标右键，在快捷菜单中设置选中区域的打印条件。\n"
                                     "      底色为白色表示总是打印，浅灰色表示套打时隐藏、黄色表示打印时隐藏，"
                                     "深灰色表示总是隐藏。"),
                      this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    layout->addWidget(lbl1);
    btnOk = DialogButton(this, "btnOk", OkCaption, [this] { done(1); }, EnterKey::Default);
    // Cancel ends with result 2, not the 0 that reject() gives, so callers should test for 1
    // rather than for any non-zero result.
    btnCancel = DialogButton(this, "btnCancel", QStringLiteral("取消"), [this] { done(2); });
    layout->addLayout(ButtonRow({btnOk, btnCancel}));

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    // Each state action passes itself to s1Click, and s1Click tells the states apart only by
    // comparing that pointer with s1 to s4.
    const auto item = [this](QAction *&action, const QString &name, const QString &caption) {
        action = pm1->addAction(caption);
        action->setObjectName(name);
        QAction *self = action;
        connect(action, &QAction::triggered, this, [this, self] { s1Click(self); });
    };
    item(s1, QStringLiteral("s1"), QStringLiteral("设为总是打印"));
    item(s2, QStringLiteral("s2"), QStringLiteral("设为套打时隐藏"));
    item(s3, QStringLiteral("s3"), QStringLiteral("设为打印时隐藏"));
    item(s4, QStringLiteral("s4"), QStringLiteral("设为总是隐藏"));
    pm1->addSeparator();
    N5 = pm1->addAction(QStringLiteral("打印选择区域"));
    N5->setObjectName(QStringLiteral("N5"));
    connect(N5, &QAction::triggered, this, [this] { N5Click(); });

    connect(cell, &TCell::OnMouseRClick, this, &TformCellTaodaSetup::cellMouseRClick);
}

QString TformCellTaodaSetup::LoadSetupSheet(const QString &file, const QString &password) {
    password_ = password;
    return WorkbookCopy::Read(cell, file, password);
}

QString TformCellTaodaSetup::PrintState(int sheet, int col, int row) const {
    // A non-empty note is returned as it stands, even when it is not one of "0" to "3"; PaintCell
    // then leaves such a cell unpainted.
    const QString state = GetCellNoteValue(cell, sheet, col, row, PrintVisible);
    if (!state.isEmpty())
        return state;
    // With no note, a read-only cell counts as "1" (hidden when overprinting) and any other cell
    // as "0" (always printed).
    return IsCellReadOnly(cell, sheet, col, row) ? QStringLiteral("1") : QStringLiteral("0");
}

void TformCellTaodaSetup::PaintCell(int sheet, int col, int row, const QString &state) {
    bool ok = false;
    // toInt alone would accept "02" as 2; the size check also rejects it, so only the four single
    // digits paint a cell.
    const int index = state.toInt(&ok);
    // Other values leave the cell as it is.
    if (!ok || index < 0 || index > 3 || state.size() != 1)
        return;
    cell->SetCellBackColor(col, row, sheet, cell->FindColorIndex(StateColors[index], 1));
}

void TformCellTaodaSetup::ShowPrintVisibility() {
    // Column and row 0 are skipped, and each loop stops one short of GetCols or GetRows for its
    // sheet.
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 1; c < cell->GetCols(s); ++c)
            for (int r = 1; r < cell->GetRows(s); ++r)
                PaintCell(s, c, r, PrintState(s, c, r));
    cell->SetWorkbookReadonly(1);
    for (int s = 0; s < cell->GetTotalSheets(); ++s) {
        cell->ShowSideLabel(0, s);
        cell->ShowTopLabel(0, s);
        cell->ShowSheetLabel(0, s);
    }
}

void TformCellTaodaSetup::s1Click(QObject *sender) {
    QString state;
    // Any sender other than the four state actions is ignored, so nothing is written.
    if (sender == s1)
        state = QStringLiteral("0");
    else if (sender == s2)
        state = QStringLiteral("1");
    else if (sender == s3)
        state = QStringLiteral("2");
    else if (sender == s4)
        state = QStringLiteral("3");
    else
        return;
    const int sheet = cell->GetCurSheet();
    int c = 0, r = 0;
    // GetFirstSelectedCell and GetNextSelectedCell return 0 while they deliver a cell in c and r,
    // and any other value ends the loop; only the current sheet's selection is changed.
    for (int more = cell->GetFirstSelectedCell(c, r); more == 0; more = cell->GetNextSelectedCell(c, r)) {
        SetCellNoteValue(cell, sheet, c, r, PrintVisible, state);
        PaintCell(sheet, c, r, state);
    }
}

void TformCellTaodaSetup::cellMouseRClick(int, int, int updn) {
    // Only updn 1, the button's release, opens the menu; the column and row are not used.
    if (updn == 1)
        PopupMenu();
}

void TformCellTaodaSetup::PopupMenu() {
    Modal::Question q;
    q.kind = Modal::Kind::Custom;
    q.name = QStringLiteral("TformCellTaodaSetup.pm1");
    q.parent = this;
    QStringList lines;
    for (const QAction *action : pm1->actions())
        lines << action->objectName() + u'\t' + (action->isSeparator() ? QString() : action->text());
    q.text = lines.join(u'\n');
    // The lambda pops pm1 up at the cursor and answers the chosen action's object name; a
    // dismissed menu leaves the answer not accepted.
    const Modal::Answer a = Modal::ask(q, [this] {
        Modal::Answer r;
        if (const QAction *chosen = pm1->exec(QCursor::pos())) {
            r.accepted = true;
            r.text = chosen->objectName();
        }
        return r;
    });
    if (!a.accepted)
        return;
    // The answer is matched back to an action by object name, and separators and an empty name
    // never match. trigger() then runs the same slot that a direct click would run.
    for (QAction *action : pm1->actions())
        if (!action->isSeparator() && !a.text.isEmpty() && action->objectName() == a.text) {
            action->trigger();
            return;
        }
}

void TformCellTaodaSetup::N5Click() {
    // The temporary file is removed right after the preview, whether or not the preview worked; a
    // non-empty failure text is shown as the message's detail.
    const QString file = MakeTempFileName(QStringLiteral("cll"));
    const QString failure = WorkbookCopy::PreviewSelectedCells(cell, password_, file);
    QFile::remove(file);
    if (!failure.isEmpty())
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("选择区域不能预览：工作表的临时副本没有做成。"), mkError,
                       mbOK, failure);
}
