/*
 * Loads the program-wide evaluation settings from the settings file into a fixed-size dialog and
 * writes them back on request. The constructor builds the controls through small helpers and
 * connects the toggle and slider handlers. It then calls LoadSettings, which reads each key with a
 * default and fills the controls. Closing with 1 only validates the warning multiple. SaveSettings
 * is a separate call: it writes every key through one IniFileBatch, then passes the two text
 * colours to the open document windows. Colours travel as ints in 0x00BBGGRR order and are kept as
 * item data in the colour boxes.
 */
#include "TformAutoEvaluateSetup.h"

#include "AppFolder.h"
#include "CellPicture.h"
#include "CenterController.h"
#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "EIniFileException.h"
#include "EvaluationSettings.h"
#include "IDocumentWindow.h"
#include "IniFileBatch.h"
#include "MessageDialogTypes.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "TIniFile.h"
#include "Utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include <array>

namespace {

struct NamedColor {
    const char *name;
    // Red is in the low byte and blue in the third byte.
    int color; // 0x00BBGGRR
};

// The 16 standard colours in their usual order.
constexpr std::array<NamedColor, 16> StandardColors{{
    {"黑色", 0x000000},   {"深红色", 0x000080}, {"绿色", 0x008000},   {"橄榄色", 0x008080},
    {"藏青色", 0x800000}, {"紫色", 0x800080},   {"绿蓝", 0x808000},   {"灰色", 0x808080},
    {"银色", 0xC0C0C0},   {"红色", 0x0000FF},   {"浅绿色", 0x00FF00}, {"黄色", 0x00FFFF},
    {"蓝色", 0xFF0000},   {"紫红色", 0xFF00FF}, {"浅蓝色", 0xFFFF00}, {"白色", 0xFFFFFF},
}};
// Same value as the red entry, so the default entry and "红色" hold the same colour.
constexpr int DefaultColor = 0x0000FF;

// Unpacks 0x00BBGGRR into a QColor. For example, 0x0000FF gives red 255, green 0 and blue 0. The
// top byte is ignored.
QColor ToQColor(int color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QIcon Swatch(int color) {
    // Fills a 16x12 pixmap with the colour and draws a 1-pixel black frame. The rectangle ends at
    // 15,11, so the frame lies on the last column and row.
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

QComboBox *MakeColorBox(QWidget *parent, const QString &name) {
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    // Item 0 is the default entry, and items 1 to 16 follow StandardColors. Each item's data is
    // its colour int, which SelectedColor reads back.
    box->addItem(Swatch(DefaultColor), QStringLiteral("默认"), DefaultColor);
    for (const NamedColor &c : StandardColors)
        box->addItem(Swatch(c.color), QString::fromUtf8(c.name), c.color);
    return box;
}

// The mark picture drawn into the label's size; empty for a missing file.
void ShowPicture(QLabel *label, const QString &path) {
    const CellPicture picture = CellPicture::fromFile(path);
    if (picture.isNull()) {
        label->setPixmap(QPixmap());
        return;
    }
    // Renders the picture at the label's current size. Because MakeDepthPanel sets scaledContents,
    // the pixmap fills the label.
    label->setPixmap(QPixmap::fromImage(picture.toImage(label->size())));
}

QCheckBox *MakeCheck(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry) {
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QComboBox *MakeMarkBox(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    // Item 0 is the triangle and item 1 the circle. The mark values kept in the settings are these
    // indexes.
    box->addItems({QStringLiteral("三角"), QStringLiteral("圆")});
    box->setGeometry(geometry);
    return box;
}

QLabel *MakeLabel(QWidget *parent, const QString &text, const QRect &geometry) {
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A framed depth panel with its track bar and stretched preview.
QSlider *MakeDepthPanel(QWidget *parent, const QString &caption, const QString &slider, const QString &image,
                        int left, QLabel **preview) {
    auto *panel = new QGroupBox(caption, parent);
    // Both panels sit at the same height; only the left edge differs, 8 for the circle and 185 for
    // the triangle.
    panel->setGeometry(left, 100, 168, 106);
    auto *bar = new QSlider(Qt::Horizontal, panel);
    bar->setObjectName(slider);
    // The range comes from EvaluationSettings, with one tick per step. The value 3 is only a
    // starting value, set before any handler is connected, and LoadSettings replaces it.
    bar->setRange(EvaluationSettings::MinDepth, EvaluationSettings::MaxDepth);
    bar->setValue(3);
    bar->setTickInterval(1);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setGeometry(8, 20, 90, 30);
    *preview = new QLabel(panel);
    (*preview)->setObjectName(image);
    (*preview)->setGeometry(104, 20, 56, 56);
    (*preview)->setScaledContents(true);
    return bar;
}

} // namespace

TformAutoEvaluateSetup::TformAutoEvaluateSetup(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formAutoEvaluateSetup"));
    setWindowTitle(QStringLiteral("自动评估设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(361, 247);

    MakeLabel(this, QStringLiteral("临界数字："), QRect(8, 12, 72, 16));
    chkDrawQualified = MakeCheck(this, QStringLiteral("chkDrawQualified"), QStringLiteral("画"), QRect(84, 10, 40, 20));
    cbbDrawQualified = MakeMarkBox(this, QStringLiteral("cbbDrawQualified"), QRect(126, 8, 60, 22));
    MakeLabel(this, QStringLiteral("字体颜色："), QRect(196, 12, 64, 16));
    color1 = MakeColorBox(this, QStringLiteral("color1"));
    color1->setGeometry(260, 8, 94, 22);

    MakeLabel(this, QStringLiteral("不合格数字："), QRect(8, 42, 76, 16));
    chkDrawUnQualified =
        MakeCheck(this, QStringLiteral("chkDrawUnQualified"), QStringLiteral("画"), QRect(84, 40, 40, 20));
    cbbDrawUnQualified = MakeMarkBox(this, QStringLiteral("cbbDrawUnQualified"), QRect(126, 38, 60, 22));
    MakeLabel(this, QStringLiteral("字体颜色："), QRect(196, 42, 64, 16));
    color2 = MakeColorBox(this, QStringLiteral("color2"));
    color2->setGeometry(260, 38, 94, 22);

    chkUpperWarning =
        MakeCheck(this, QStringLiteral("chkUpperWarning"), QStringLiteral("超出临界值"), QRect(8, 70, 90, 20));
    // Starts at 1.5, the same default that LoadSettings uses for the warning multiple.
    edtTimes = new QLineEdit(QStringLiteral("1.5"), this);
    edtTimes->setObjectName(QStringLiteral("edtTimes"));
    edtTimes->setGeometry(100, 68, 60, 22);
    MakeLabel(this, QStringLiteral("倍时警告"), QRect(166, 72, 60, 16));

    tbCircl = MakeDepthPanel(this, QStringLiteral("圆颜色深度："), QStringLiteral("tbCircl"),
                             QStringLiteral("imgCircle"), 8, &imgCircle);
    tbSanjiao = MakeDepthPanel(this, QStringLiteral("三角颜色深度："), QStringLiteral("tbSanjiao"),
                               QStringLiteral("imgSanjiao"), 185, &imgSanjiao);

    btnOK = DialogButton(this, "btnOK", OkCaption, &TformAutoEvaluateSetup::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(190, 214, 75, 25);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformAutoEvaluateSetup::reject, EnterKey::Never);
    btnCancel->setGeometry(278, 214, 75, 25);

    // Connected before LoadSettings, so these handlers also run when loading changes a check box
    // or a slider.
    connect(chkDrawQualified, &QCheckBox::toggled, this, &TformAutoEvaluateSetup::chkDrawQualifiedClick);
    connect(chkDrawUnQualified, &QCheckBox::toggled, this, &TformAutoEvaluateSetup::chkDrawUnQualifiedClick);
    connect(chkUpperWarning, &QCheckBox::toggled, this, &TformAutoEvaluateSetup::chkUpperWarningClick);
    connect(tbCircl, &QSlider::valueChanged, this, &TformAutoEvaluateSetup::tbCirclChange);
    connect(tbSanjiao, &QSlider::valueChanged, this, &TformAutoEvaluateSetup::tbSanjiaoChange);

    LoadSettings();
    CenterOnScreen(this);
}

void TformAutoEvaluateSetup::LoadSettings() {
    // Each read falls back to the given default when its key is missing.
    const TIniFile ini(AppFolder::settingsFile());
    const QString section = EvaluationSettings::Section();
    // A stored mark that is no item shows none selected and is kept.
    const auto loadMark = [&](const QString &key, int def, QCheckBox *check, QComboBox *box) {
        // A mark of -1 means not drawn: the check box is cleared. The values 0 and 1 select an
        // item. Any other value, such as 5, leaves the box checked with no item selected, and
        // SaveSettings writes it back unchanged.
        const int mark = ini.ReadInteger(section, key, def);
        check->setChecked(mark != -1);
        box->setCurrentIndex(mark == 0 || mark == 1 ? mark : -1);
        // setChecked emits toggled only when the state changes. Without this line, a check box
        // that stays unchecked would leave its mark box enabled.
        box->setEnabled(check->isChecked());
        return mark;
    };
    // The defaults are the circle (1) for the borderline row and the triangle (0) for the failed
    // row.
    storedQualified_ = loadMark(QStringLiteral("合格"), 1, chkDrawQualified, cbbDrawQualified);
    storedUnqualified_ = loadMark(QStringLiteral("不合格"), 0, chkDrawUnQualified, cbbDrawUnQualified);

    chkUpperWarning->setChecked(ini.ReadBool(section, QStringLiteral("警告限制"), true));
    // Uses the shortest round-trip text, so 1.5 shows as "1.5" and 2 as "2".
    edtTimes->setText(QString::number(ini.ReadFloat(section, QStringLiteral("警告倍数限制"), 1.5), 'g',
                                      QLocale::FloatingPointShortest));
    // Set here for the same reason as in loadMark.
    edtTimes->setEnabled(chkUpperWarning->isChecked());

    SelectColor(color1, ini.ReadInteger(section, QStringLiteral("临界数字颜色"), DefaultColor));
    SelectColor(color2, ini.ReadInteger(section, QStringLiteral("不合格数字颜色"), DefaultColor));

    tbCircl->setValue(EvaluationSettings::ReadMarkDepth(ini, QStringLiteral("圆颜色深度")));
    tbSanjiao->setValue(EvaluationSettings::ReadMarkDepth(ini, QStringLiteral("三角颜色深度")));
    // setValue emits valueChanged only when the value differs. A stored depth equal to the
    // starting 3 would otherwise leave the preview empty.
    tbCirclChange();
    tbSanjiaoChange();
}

bool TformAutoEvaluateSetup::SaveSettings() {
    const QString section = EvaluationSettings::Section();
    // The colours are read before the batch opens, so the file and the windows receive the same
    // two values.
    const int borderline = SelectedColor(color1), fail = SelectedColor(color2);
    try {
        // Every write goes to the batch and reaches the file only at Commit. An EIniFileException
        // from any step returns false before any window is touched.
        IniFileBatch batch(AppFolder::settingsFile());
        TIniFile &ini = batch.Ini();
        const auto mark = [](const QCheckBox *check, const QComboBox *box, int stored) {
            // An unchecked box writes -1, a checked box with an item writes that item's index, and
            // a checked box with no item writes the mark read at load.
            return !check->isChecked() ? -1 : box->currentIndex() >= 0 ? box->currentIndex() : stored;
        };
        ini.WriteInteger(section, QStringLiteral("合格"), mark(chkDrawQualified, cbbDrawQualified, storedQualified_));
        ini.WriteInteger(section, QStringLiteral("不合格"),
                         mark(chkDrawUnQualified, cbbDrawUnQualified, storedUnqualified_));
        ini.WriteBool(section, QStringLiteral("警告限制"), chkUpperWarning->isChecked());
        ini.WriteFloat(section, QStringLiteral("警告倍数限制"), edtTimes->text().toDouble());
        ini.WriteInteger(section, QStringLiteral("临界数字颜色"), borderline);
        ini.WriteInteger(section, QStringLiteral("不合格数字颜色"), fail);
        ini.WriteInteger(section, QStringLiteral("圆颜色深度"), tbCircl->value());
        ini.WriteInteger(section, QStringLiteral("三角颜色深度"), tbSanjiao->value());
        batch.Commit();
    } catch (const EIniFileException &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("设置没有保存。\n") + e.message(), mkError, mbOK);
        return false;
    }

    // Collects the document windows of every project the controller holds, skipping null entries
    // and edit windows that are not documents. Without a controller, only the preview can be
    // updated.
    QList<IDocumentWindow *> windows;
    if (CenterController *controller = ProgramGlobals::centerController())
        for (ProjectFile *project : controller->Projects())
            for (IEditWindow *window : project->documents)
                if (IDocumentWindow *document = window ? window->AsDocument() : nullptr)
                    windows.append(document);
    // The preview is added only when it is not already a project document and its window exists
    // and is visible, so no window gets the colours twice.
    if (IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
        preview && !windows.contains(preview) && preview->GetWindow() && preview->GetWindow()->isVisible())
        windows.append(preview);
    for (IDocumentWindow *document : windows) {
        document->SetBorderlineColor(borderline);
        document->SetFailColor(fail);
    }
    return true;
}

int TformAutoEvaluateSetup::SelectedColor(const QComboBox *box) {
    // With no item selected, DefaultColor is returned.
    return box->currentIndex() < 0 ? DefaultColor : box->currentData().toInt();
}

void TformAutoEvaluateSetup::SelectColor(QComboBox *box, int color) {
    // The named entry before the default one, so red shows as "红色".
    for (int i = 1; i < box->count(); ++i)
        if (box->itemData(i).toInt() == color) {
            // The search runs to the last item, so an extra entry added by an earlier call is
            // found again.
            box->setCurrentIndex(i);
            return;
        }
    // A colour that no item holds, such as 0x123456, gets an extra entry with its own swatch, and
    // that entry is selected.
    box->addItem(Swatch(color), QStringLiteral("其他颜色"), color);
    box->setCurrentIndex(box->count() - 1);
}

// Checking enables the mark box. Unchecking disables it but keeps its item, which SaveSettings
// ignores while the box is unchecked.
void TformAutoEvaluateSetup::chkDrawQualifiedClick() { cbbDrawQualified->setEnabled(chkDrawQualified->isChecked()); }

void TformAutoEvaluateSetup::chkDrawUnQualifiedClick() {
    cbbDrawUnQualified->setEnabled(chkDrawUnQualified->isChecked());
}

// A disabled edit keeps its text, and btnOKClick still validates it.
void TformAutoEvaluateSetup::chkUpperWarningClick() { edtTimes->setEnabled(chkUpperWarning->isChecked()); }

void TformAutoEvaluateSetup::btnOKClick() {
    const QString text = edtTimes->text();
    // Validation ignores the check box: "0", "-1" or "abc" keep the dialog open even with the
    // warning off, while "2" closes it with 1. Nothing is written here.
    if (IsNumberText(text) && text.toDouble() > 0) {
        done(1);
        return;
    }
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("请输入一个大于0的数字。"), mkError, mbOK);
    edtTimes->selectAll();
    edtTimes->setFocus();
}

void TformAutoEvaluateSetup::tbCirclChange() {
    // CirclePicture gives the file for the depth, and ShowPicture clears the preview when that
    // file cannot be loaded.
    ShowPicture(imgCircle, EvaluationSettings::CirclePicture(tbCircl->value()));
}

void TformAutoEvaluateSetup::tbSanjiaoChange() {
    ShowPicture(imgSanjiao, EvaluationSettings::TrianglePicture(tbSanjiao->value()));
}

// Escape and closing the window also end here, so every way out except a valid OK gives 2.
void TformAutoEvaluateSetup::reject() { done(2); }
