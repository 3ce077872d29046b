/*
 * Edits the active project's variables as two parallel lists, names_ and values_, with current_
 * the index whose value the edit box shows. A name switch, OK and the advanced dialog each store
 * the edit box back into values_ first, so typed text is kept. showEvent reloads the lists on
 * every showing. OK rebuilds the project's lines from the lists, writes them, then walks the
 * window bar to refresh worksheets.
 */
#include "TformProjectVar.h"

#include "CenterController.h"
#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "IDocumentWindow.h"
#include "IMainWindow.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "TformAdvancedCommonNames.h"
#include "Utility.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <optional>

TformProjectVar::TformProjectVar(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formProjectVar"));
    setWindowTitle(QStringLiteral("工程变量"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(308, 146);

    auto *panel = new QGroupBox(this);
    panel->setGeometry(8, 4, 292, 98);
    auto *caption = new QLabel(QStringLiteral("当前工程的所有变量："), panel);
    caption->setGeometry(10, 10, 200, 16);
    cbbName = new QComboBox(panel);
    cbbName->setObjectName(QStringLiteral("cbbName"));
    cbbName->setGeometry(10, 32, 272, 22);
    edtName = new QLineEdit(panel);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setGeometry(10, 64, 272, 22);

    btnAdvanced = DialogButton(this, "btnAdvanced", QStringLiteral("高级(&A)..."), &TformProjectVar::btnAdvancedClick,
                               EnterKey::Never);
    btnAdvanced->setGeometry(8, 112, 88, 25);
    btnOK = DialogButton(this, "btnOK", OkCaption, &TformProjectVar::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(118, 112, 88, 25);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformProjectVar::reject, EnterKey::Never);
    btnCancel->setGeometry(212, 112, 88, 25);

    connect(cbbName, &QComboBox::currentIndexChanged, this, &TformProjectVar::cbbNameChange);
}

void TformProjectVar::showEvent(QShowEvent *event) {
    // Filled before the base show, so the combo is complete when first painted.
    LoadVariables();
    QDialog::showEvent(event);
    CenterOnMainWindow(this);
}

void TformProjectVar::LoadVariables() {
    project_ = ProgramGlobals::activeProject();
    names_.clear();
    values_.clear();
    if (project_)
        for (const QString &line : std::as_const(project_->properties)) {
            const QString name = NameValueLines::NameOf(line);
            names_.append(name);
            // Values are looked up by name, so repeated names all get the same looked-up value.
            values_.append(NameValueLines::Value(project_->properties, name));
        }
    ShowNames();
}

// The name box from the name list, the first name chosen.
void TformProjectVar::ShowNames() {
    // current_ is cleared and the combo's signals are blocked, so refilling neither runs
    // cbbNameChange nor stores the edit box under a stale index.
    current_ = -1;
    {
        const QSignalBlocker blocker(cbbName);
        cbbName->clear();
        cbbName->addItems(names_);
        cbbName->setCurrentIndex(names_.isEmpty() ? -1 : 0);
    }
    current_ = names_.isEmpty() ? -1 : 0;
    edtName->setText(current_ >= 0 ? values_.at(current_) : QString());
}

void TformProjectVar::StoreCurrent() {
    if (current_ >= 0 && current_ < values_.size())
        values_[current_] = edtName->text();
}

void TformProjectVar::cbbNameChange() {
    StoreCurrent();
    const int chosen = cbbName->currentIndex();
    // With no valid choice the edit is emptied and later stores write nothing.
    current_ = chosen >= 0 && chosen < values_.size() ? chosen : -1;
    edtName->setText(current_ >= 0 ? values_.at(current_) : QString());
}

void TformProjectVar::btnOKClick() {
    StoreCurrent();
    // With no active project nothing is written or refreshed; the dialog still closes with 1.
    if (!project_) {
        done(1);
        return;
    }
    const ProjectFile::BusyScope busy(project_);
    QStringList lines;
    for (qsizetype i = 0; i < names_.size(); ++i)
        lines.append(names_.at(i) + u'=' + values_.value(i));
    project_->properties = lines;
    try {
        project_->WriteProperties(false);
    } catch (const std::exception &e) {
        // On a failed write the lines stay in memory, the project is marked modified, and the
        // refresh below still runs.
        project_->SetModified(true);
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("保存工程变量失败。"), mkError, mbOK,
                       QString::fromLocal8Bit(e.what()));
    }

    // The bar may change while the progress lets messages run: walk a copy
    // and pass over windows closed meanwhile.
    IMainWindow *main = ProgramGlobals::formMain();
    CenterController *controller = ProgramGlobals::centerController();
    const QList<QPointer<QxSpeedButton>> buttons =
        controller ? controller->windowButtons : QList<QPointer<QxSpeedButton>>();
    const int n = int(buttons.size());
    for (int i = 0; i < n; ++i) {
        const QPointer<QxSpeedButton> &button = buttons.at(i);
        if (!button || !button->window)
            continue;
        // With 4 buttons the bar reads 25, 50, 75 and 100 percent. n counts every button in the
        // copy, skipped ones included, and so does the final message.
        if (main)
            main->ShowStatusProgress((i + 1) * 100 / n, QStringLiteral("正在更新工作表 ") + button->window->GetTitle());
        if (!button || !button->window)
            continue;
        if (IDocumentWindow *document = button->window->AsDocument())
            document->RefreshPropertyCells();
    }
    if (main) {
        main->ShowStatusProgress(0, QStringLiteral("更新所有工作表完成，共更新%1篇工作表。").arg(n));
        // The active worksheet's variant menu is rebuilt last, after its cells were refreshed.
        if (IEditWindow *active = main->ActiveEditWindow())
            if (IDocumentWindow *document = active->AsDocument())
                document->BuildCellVariantMenu();
    }
    done(1);
}

void TformProjectVar::btnAdvancedClick() {
    StoreCurrent();
    TformAdvancedCommonNames form(this, values_, names_);
    // On any result but 1 nothing is taken back from the advanced dialog.
    if (Modal::exec(&form) != 1)
        return;
    names_ = form.Names();
    values_ = form.Values();
    // The first name is chosen again, since the old index may no longer exist.
    ShowNames();
}

void TformProjectVar::reject() { done(2); }
