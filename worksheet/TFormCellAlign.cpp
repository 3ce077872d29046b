/*
 * Builds the cell-alignment dialog: four lists, each with a default item first, laid out in a form
 * above an OK and a Cancel button. The dialog only collects the choices; the caller applies them
 * from the list indexes.
 */
#include "TFormCellAlign.h"

#include "DialogButtons.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormCellAlign::TFormCellAlign(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormCellAlign"));
    setWindowTitle(QStringLiteral("设置对齐方式"));
    setFixedSize(313, 214);

    // Each list is parented to the dialog and starts on item 0, the default entry.
    const auto list = [this](const char *name, const QStringList &items) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(name));
        combo->addItems(items);
        combo->setCurrentIndex(0);
        return combo;
    };
    comboHorizontalAlign = list("comboHorizontalAlign", {QStringLiteral("缺省（居左）"), QStringLiteral("居左"),
                                                         QStringLiteral("居中"), QStringLiteral("居右")});
    comboVerticalAlign = list("comboVerticalAlign", {QStringLiteral("缺省（居下）"), QStringLiteral("居上"),
                                                     QStringLiteral("居中"), QStringLiteral("居下")});
    comboWordWrap = list("comboWordWrap", {QStringLiteral("缺省（单行显示）"), QStringLiteral("单行显示"),
                                           QStringLiteral("自动折行"), QStringLiteral("地方不够显示...")});
    comboWordDirection = list("comboWordDirection", {QStringLiteral("缺省（水平方向）"), QStringLiteral("水平方向"),
                                                     QStringLiteral("垂直向上"), QStringLiteral("垂直向下")});

    // OK, which is also the Enter key's default, closes with 1 and Cancel closes with 2; the
    // caller tells them apart by the result.
    OKBtn = DialogButton(this, "OKBtn", OkCaption, [this] { done(1); }, EnterKey::Default);
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, [this] { done(2); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("水平对齐："), comboHorizontalAlign);
    form->addRow(QStringLiteral("垂直对其："), comboVerticalAlign);
    form->addRow(QStringLiteral("正文显示选项："), comboWordWrap);
    form->addRow(QStringLiteral("文字方向："), comboWordDirection);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}));
}
