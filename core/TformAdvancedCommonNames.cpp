/*
 * Edits copies of parallel name and value lists in a modal dialog. The list box mirrors names_,
 * and the two edits show the selected entry. Every edit, add and delete keeps names_, values_,
 * builtIn_ and the list rows in step, index for index. Selecting a row runs ShowEntry, which fills
 * the edits and, for a built-in entry, makes the name read-only and disables Delete. Typing writes
 * straight into the selected entry, so saving copies nothing back: btnSaveClick only validates and
 * closes with 1, and reject closes with 2.
 */
#include "TformAdvancedCommonNames.h"

#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "MessageDialogTypes.h"
#include "TformAddProjectProperty.h"
#include "Utility.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// With auto-default off, a focused button does not become the dialog's default button, so Enter
// keeps its default target.
QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

// Places a caption label above a 180-pixel edit, 18 pixels lower, and makes the label the edit's
// buddy.
QLineEdit *MakeLabelledEdit(QWidget *parent, const QString &name, const QString &caption, int top) {
    auto *label = new QLabel(caption, parent);
    label->setGeometry(12, top, 160, 16);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(12, top + 18, 180, 22);
    label->setBuddy(edit);
    return edit;
}

} // namespace

TformAdvancedCommonNames::TformAdvancedCommonNames(QWidget *owner, const QStringList &values,
                                                   const QStringList &names)
    : QDialog(owner), values_(values), names_(names) {
    setObjectName(QStringLiteral("formAdvancedCommonNames"));
    setWindowTitle(QStringLiteral("名称定义维护（高级）"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(430, 219);
    // Pads values_ so every name has a value. For example, three names and one value give two
    // extra empty values, which keeps values_.at(row) in ShowEntry in range. Values beyond the
    // last name are kept but never shown.
    while (values_.size() < names_.size())
        values_.append(QString());
    // An entry is built in by what it was named when the dialog opened, not
    // by what its name reads while it is being typed.
    for (const QString &name : names_)
        builtIn_.append(IsProtectedName(name));

    auto *caption = new QLabel(QStringLiteral("现有名称定义列表："), this);
    caption->setGeometry(8, 8, 200, 16);
    lstNameItems = new QListWidget(this);
    lstNameItems->setObjectName(QStringLiteral("lstNameItems"));
    lstNameItems->setGeometry(8, 26, 200, 152);
    lstNameItems->addItems(names_);

    auto *detail = new QGroupBox(QStringLiteral("名称定义明细"), this);
    detail->setGeometry(216, 8, 206, 170);
    lbledtName = MakeLabelledEdit(detail, QStringLiteral("lbledtName"), QStringLiteral("名称："), 20);
    lbledtValue = MakeLabelledEdit(detail, QStringLiteral("lbledtValue"), QStringLiteral("值："), 66);
    btnAdd = MakeButton(detail, QStringLiteral("btnAdd"), QStringLiteral("增加(&A)"), QRect(12, 130, 80, 25));
    btnDelete = MakeButton(detail, QStringLiteral("btnDelete"), QStringLiteral("删除(&D)"), QRect(112, 130, 80, 25));

    btnSave = DialogButton(this, "btnSave", OkCaption, &TformAdvancedCommonNames::btnSaveClick, EnterKey::Default);
    btnSave->setGeometry(260, 186, 75, 25);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformAdvancedCommonNames::reject, EnterKey::Never);
    btnCancel->setGeometry(347, 186, 75, 25);

    connect(lstNameItems, &QListWidget::currentRowChanged, this, &TformAdvancedCommonNames::lstNameItemsClick);
    connect(lbledtName, &QLineEdit::textEdited, this, &TformAdvancedCommonNames::lbledtNameChange);
    connect(lbledtValue, &QLineEdit::textEdited, this, &TformAdvancedCommonNames::lbledtValueChange);
    connect(btnAdd, &QPushButton::clicked, this, &TformAdvancedCommonNames::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TformAdvancedCommonNames::btnDeleteClick);

    // No row is current yet, so the edits start empty, the name edit is writable and Delete is
    // disabled.
    ShowEntry(-1);
    CenterOnScreen(this);
}

bool TformAdvancedCommonNames::IsProtectedName(const QString &name) {
    static const QStringList names{QStringLiteral("工程名称"), QStringLiteral("建设单位"), QStringLiteral("施工单位"),
                                   QStringLiteral("备注")};
    // Matches the name exactly, with case, against the four fixed names.
    return names.contains(name);
}

int TformAdvancedCommonNames::Selected() const {
    const int row = lstNameItems->currentRow();
    // Checks the list widget's row against names_: no row (-1) or a row outside names_ gives -1.
    return row >= 0 && row < names_.size() ? row : -1;
}

// The entry's name and value in the edits; with none, empty edits that
// change nothing.
void TformAdvancedCommonNames::ShowEntry(int row) {
    // showing_ makes the two change handlers ignore anything raised while the edits are refilled.
    showing_ = true;
    // A locked row keeps a read-only name edit and a disabled Delete button.
    const bool locked = row >= 0 && builtIn_.at(row);
    lbledtName->setText(row >= 0 ? names_.at(row) : QString());
    lbledtValue->setText(row >= 0 ? values_.at(row) : QString());
    lbledtName->setReadOnly(locked);
    btnDelete->setEnabled(row >= 0 && !locked);
    showing_ = false;
}

void TformAdvancedCommonNames::lstNameItemsClick() { ShowEntry(Selected()); }

void TformAdvancedCommonNames::lbledtNameChange() {
    const int row = Selected();
    // A built-in entry keeps its name. The list row is renamed together with the entry, so the
    // list box keeps matching names_.
    if (showing_ || row < 0 || builtIn_.at(row))
        return;
    names_[row] = lbledtName->text();
    lstNameItems->item(row)->setText(lbledtName->text());
}

void TformAdvancedCommonNames::lbledtValueChange() {
    const int row = Selected();
    if (showing_ || row < 0)
        return;
    values_[row] = lbledtValue->text();
}

void TformAdvancedCommonNames::btnAddClick() {
    // Commits both edits to the entry being left, keeping a built-in entry's name, before the new
    // entry is appended.
    if (const int row = Selected(); row >= 0) {
        if (!builtIn_.at(row)) {
            names_[row] = lbledtName->text();
            lstNameItems->item(row)->setText(lbledtName->text());
        }
        values_[row] = lbledtValue->text();
    }
    // The three lists and the list box grow together so their indexes keep matching. ShowEntry
    // then shows the new, empty entry with a writable name.
    names_.append(QString());
    values_.append(QString());
    builtIn_.append(false);
    lstNameItems->addItem(QString());
    lstNameItems->setCurrentRow(lstNameItems->count() - 1);
    ShowEntry(lstNameItems->count() - 1);
    lbledtName->setFocus();
}

void TformAdvancedCommonNames::btnDeleteClick() {
    const int row = Selected();
    if (row < 0 || builtIn_.at(row))
        return;
    if (ShowMessageBox(QStringLiteral("确认"), QStringLiteral("确实要删除 ") + names_.at(row) + u'?', mkQuestion,
                       0xB) != 6)
        return;
    // The three lists shrink before the item is taken. Any row change the list reports while
    // taking it therefore already indexes the shortened lists. ShowEntry then shows whichever row
    // is current afterwards, or clears the edits.
    names_.removeAt(row);
    values_.removeAt(row);
    builtIn_.removeAt(row);
    delete lstNameItems->takeItem(row);
    ShowEntry(Selected());
}

void TformAdvancedCommonNames::btnSaveClick() {
    const int n = int(names_.size());
    // Each name is first checked for being empty, then compared with every other name, exactly and
    // with case. The first problem found is reported with 1-based positions, and its row is
    // selected. Example: the names A, B, A stop at c = 0, i = 2, which reports items 1 and 3 and
    // selects the third row.
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < n; ++i) {
            if (names_.at(i).isEmpty()) {
                ShowMessageBox(QStringLiteral("错误"),
                               QStringLiteral("列表中包含空名称！\r\n第%1是空名称。").arg(i + 1), mkError, mbOK);
                lstNameItems->setCurrentRow(i);
                return;
            }
            if (i != c && names_.at(i) == names_.at(c)) {
                ShowMessageBox(QStringLiteral("错误"), QStringLiteral("列表中包含两个相同的名称！"), mkError, mbOK,
                               QStringLiteral("相同的项目是第%1和第%2个，名称是\"%3\"").arg(c + 1).arg(i + 1).arg(names_.at(i)));
                lstNameItems->setCurrentRow(i);
                return;
            }
        }
    // A name must stay one name=value line of the project's list.
    for (int i = 0; i < n; ++i) {
        QString why;
        // Built-in names are not passed to IsValidPropertyName. For any other name, why receives
        // the reason, which is shown together with the name.
        if (!builtIn_.at(i) && !TformAddProjectProperty::IsValidPropertyName(names_.at(i), &why)) {
            ShowMessageBox(QStringLiteral("错误"), why, mkError, mbOK, names_.at(i));
            lstNameItems->setCurrentRow(i);
            return;
        }
    }
    done(1);
}

// Escape and closing the window also go through reject, so every way out except a valid save gives
// 2.
void TformAdvancedCommonNames::reject() { done(2); }
