/*
 * Builds the about dialog: the program picture, the product name, the version, two link labels and
 * an OK button, arranged in a grid. Link styles a label to look like a hyperlink. A Clickable,
 * parented to each link label, turns a mouse release on it into a call to lblURLClick or
 * lblWriteEmailClick. Both calls hand the label's text to ShellServices.
 */
#include "TformAboutBox.h"

#include "DialogButtons.h"
#include "ShellIcons.h"
#include "ShellServices.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef PALVEN_VERSION
// Used only when the application has no version of its own.
#define PALVEN_VERSION "0"
#endif

namespace {

QLabel *Link(const QString &name, const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: #1a4fa0; text-decoration: underline;"));
    return label;
}

// A label that reports a left click.
class Clickable : public QObject {
public:
    // Parenting to the label ties this filter's lifetime to the label's, so the objects created in
    // the constructor need no other owner.
    Clickable(QLabel *label, std::function<void()> click) : QObject(label), click_(std::move(click)) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // A mouse-button release counts as the click and is consumed. All other events pass
        // through to the label.
        if (event->type() == QEvent::MouseButtonRelease) {
            click_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> click_;
};

} // namespace

QString TformAboutBox::FileVersion() {
    const QString version = QCoreApplication::applicationVersion();
    // The application's version wins; the compiled-in constant is the fallback.
    return version.isEmpty() ? QStringLiteral(PALVEN_VERSION) : version;
}

TformAboutBox::TformAboutBox(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formAboutBox"));
    setWindowTitle(QStringLiteral("关于岚衡施工资料管理"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    // ShellIcons::Get gives an empty icon when the picture is missing, so the label then shows
    // nothing.
    ProgramIcon->setPixmap(ShellIcons::Get(QStringLiteral("program")).pixmap(64, 64));
    ProgramIcon->setFixedSize(64, 64);
    ProgramIcon->setScaledContents(true);
    ProductName = new QLabel(QStringLiteral("岚衡施工资料管理软件"), Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    // The product name is drawn 1.3 times the default point size and in bold.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    ProductName->setFont(big);
    Version = new QLabel(QStringLiteral("版本："), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    lblVersion = new QLabel(FileVersion(), Panel1);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblWebsite = new QLabel(QStringLiteral("网站："), Panel1);
    lblWebsite->setObjectName(QStringLiteral("lblWebsite"));
    lblURL = Link(QStringLiteral("lblURL"), QStringLiteral("http://www.kelmorath.com"), Panel1);
    lblEMail = new QLabel(QStringLiteral("Email："), Panel1);
    lblEMail->setObjectName(QStringLiteral("lblEMail"));
    lblWriteEmail = Link(QStringLiteral("lblWriteEmail"), QStringLiteral("support@kelmorath.com"), Panel1);
    auto *maker = new QLabel(QStringLiteral("岚衡软件 KELMORATH"), Panel1);
    maker->setObjectName(QStringLiteral("lblCompany"));
    auto *support = new QLabel(QStringLiteral("技术支持：请发送电子邮件，写明工程名称与问题经过。"), Panel1);
    support->setObjectName(QStringLiteral("lblSupport"));
    support->setWordWrap(true);

    auto *grid = new QGridLayout(Panel1);
    // The icon spans rows 0 to 2 of column 0, aligned to the top, beside the name, version and
    // website rows.
    grid->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(Version, 1, 1);
    grid->addWidget(lblVersion, 1, 2);
    grid->addWidget(lblWebsite, 2, 1);
    grid->addWidget(lblURL, 2, 2);
    grid->addWidget(lblEMail, 3, 1);
    grid->addWidget(lblWriteEmail, 3, 2);
    grid->addWidget(maker, 4, 1, 1, 2);
    grid->addWidget(support, 5, 1, 1, 2);

    OKButton = DialogButton(this, "OKButton", OkCaption, &QDialog::accept, EnterKey::Default);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(ButtonRow({OKButton}));

    // No pointer is kept to the filters, because the labels own them.
    new Clickable(lblURL, [this] { lblURLClick(); });
    new Clickable(lblWriteEmail, [this] { lblWriteEmailClick(); });
}

// Opens the label's text itself, so changing that text changes the target.
void TformAboutBox::lblURLClick() { ShellServices::OpenDocument(lblURL->text()); }

// The mailto: prefix makes the shell open a mail composer for the address shown.
void TformAboutBox::lblWriteEmailClick() { ShellServices::OpenDocument(QStringLiteral("mailto:") + lblWriteEmail->text()); }
