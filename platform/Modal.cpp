/*
 * Every public function here fills a Question describing its dialog and hands it to ask() together
 * with a lambda that shows the real Qt dialog; ask() returns the installed answerer's Answer, a
 * cancelled answer in a headless run, or the lambda's result, and the function then reads its
 * return value from that Answer. The answerer is held in one function-local static that
 * setAnswerer swaps. A FocusKeeper spans every ask(), so focus returns to the asking widget
 * whichever way the question was answered. The four file functions share fileQuestion, which
 * converts the filter before asking and adds the default suffix after it. Forms under an answerer
 * are shown without a modal loop and take the answer's result.
 */
#include "Modal.h"

#include "FileDialogColumns.h"
#include "MessageBoxFlags.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace {

// Built on first use and empty until setAnswerer installs a function, so ask() runs the real
// dialogs by default.
Modal::Answerer &installed() {
    static Modal::Answerer answerer;
    return answerer;
}

// Only the offscreen and minimal platforms count as headless; there ask() never runs an
// interactive dialog, which no one could answer.
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// One button of a system message box: its UTF-8 caption (converted with fromUtf8), the ID returned
// when it is clicked, and the role QMessageBox places it by.
struct BoxButton {
    const char *caption;
    int id;
    QMessageBox::ButtonRole role;
};

// The buttons of a system message box, left to right, for its MB_ type.
std::vector<BoxButton> boxButtons(unsigned flags) {
    // Only the low four bits choose the set; MB_OK and any value not listed fall to the
    // single-button default.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{"确定", IDOK, QMessageBox::AcceptRole}, {"取消", IDCANCEL, QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{"中止(&A)", IDABORT, QMessageBox::RejectRole},
                {"重试(&R)", IDRETRY, QMessageBox::AcceptRole},
                {"忽略(&I)", IDIGNORE, QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{"是(&Y)", IDYES, QMessageBox::YesRole},
                {"否(&N)", IDNO, QMessageBox::NoRole},
                {"取消", IDCANCEL, QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{"是(&Y)", IDYES, QMessageBox::YesRole}, {"否(&N)", IDNO, QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{"重试(&R)", IDRETRY, QMessageBox::AcceptRole}, {"取消", IDCANCEL, QMessageBox::RejectRole}};
    default:
        return {{"确定", IDOK, QMessageBox::AcceptRole}};
    }
}

// Runs a file dialog through the seam; returns the chosen files (empty when
// cancelled).
QStringList fileQuestion(Modal::Kind kind, QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter, const QString &defaultSuffix, bool confirmOverwrite,
                         QString *selectedFilter) {
    // The answerer sees dir unchanged in value, while the real dialog starts at start, which for
    // the open and folder kinds may be a parent folder of dir.
    Modal::Question q;
    q.kind = kind;
    q.parent = parent;
    q.caption = caption;
    q.value = dir;
    // Converted once, so the answerer and the real dialog see the same Qt-form filter.
    q.filter = Modal::qtFilter(filter);
    q.defaultSuffix = defaultSuffix;
    // A save proposes a name that need not exist yet, so its dialog starts at dir itself; the
    // other kinds start at the nearest path that exists.
    const QString start = kind == Modal::Kind::SaveFile ? dir : Modal::existingStart(dir);
    const Modal::Answer a = Modal::ask(q, [&] {
        QFileDialog dialog(parent, caption, start, q.filter);
        FileDialogColumns::Install(dialog);
        switch (kind) {
        case Modal::Kind::OpenFiles:
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case Modal::Kind::SaveFile:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(defaultSuffix);
            // The Qt option is the inverse of confirmOverwrite: true asks before an existing file
            // is chosen.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
            break;
        case Modal::Kind::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        default:
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        }
        // A caller's earlier choice is preselected only when it is not empty; with a null pointer
        // nothing is preselected.
        if (selectedFilter && !selectedFilter->isEmpty())
            dialog.selectNameFilter(*selectedFilter);
        Modal::Answer r;
        // Files and filter are read only on acceptance, so a cancelled dialog leaves the answer's
        // files empty.
        r.accepted = dialog.exec() == QDialog::Accepted;
        if (r.accepted) {
            r.files = dialog.selectedFiles();
            r.selectedFilter = dialog.selectedNameFilter();
        }
        return r;
    });
    // A cancelled answer gives an empty list and leaves *selectedFilter as it was.
    if (!a.accepted)
        return {};
    if (selectedFilter && !a.selectedFilter.isEmpty())
        *selectedFilter = a.selectedFilter;
    QStringList files = a.files;
    // Added after ask(), so names from an answerer get the suffix too: with defaultSuffix "dpd",
    // "/tmp/list" becomes "/tmp/list.dpd", while "/tmp/list.txt" is kept.
    if (kind == Modal::Kind::SaveFile && !defaultSuffix.isEmpty())
        for (QString &f : files)
            if (!f.isEmpty() && QFileInfo(f).suffix().isEmpty())
                f += u'.' + defaultSuffix;
    return files;
}

} // namespace

Modal::Answerer Modal::setAnswerer(Answerer answerer) {
    // std::exchange yields the previous answerer, so a scope that installs one can restore the
    // outer one on leaving.
    return std::exchange(installed(), std::move(answerer));
}

bool Modal::hasAnswerer() { return bool(installed()); }

Modal::Answer Modal::cancelled(const Question &question) {
    Answer a;
    switch (question.kind) {
    case Kind::SystemMessageBox:
        // The masked button type picks the ID: the cancel button where the set has one, otherwise
        // the set's way out.
        switch (question.buttons & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            a.result = IDCANCEL;
            break;
        case MB_ABORTRETRYIGNORE:
            a.result = IDABORT;
            break;
        case MB_YESNO:
            a.result = IDNO;
            break;
        default:
            a.result = IDOK;
            break;
        }
        break;
    case Kind::MessageDialog:
        // 2 is the result the message dialog gives when it is closed without a button.
        a.result = 2;
        break;
    default:
        // Forms and the other kinds get result 0 and accepted left false.
        a.result = 0;
        break;
    }
    return a;
}

QString Modal::kindName(Kind kind) {
    switch (kind) {
    case Kind::SystemMessageBox:
        return QStringLiteral("system message box");
    case Kind::MessageDialog:
        return QStringLiteral("message dialog");
    case Kind::InputQuery:
        return QStringLiteral("input query");
    case Kind::OpenFile:
        return QStringLiteral("open-file dialog");
    case Kind::OpenFiles:
        return QStringLiteral("open-files dialog");
    case Kind::SaveFile:
        return QStringLiteral("save-file dialog");
    case Kind::Folder:
        return QStringLiteral("folder dialog");
    case Kind::Color:
        return QStringLiteral("colour dialog");
    case Kind::Font:
        return QStringLiteral("font dialog");
    case Kind::Form:
        return QStringLiteral("form");
    case Kind::Custom:
        break;
    }
    return QStringLiteral("question");
}

// With flags MB_YESNO | MB_ICONQUESTION (0x24) this gives: system message box caption="T"
// text="..." icon=32 buttons=0x24, name, class and detail appearing only when set.
QString Modal::describe(const Question &q) {
    QString s = kindName(q.kind);
    if (!q.name.isEmpty())
        s += QStringLiteral(" \"%1\"").arg(q.name);
    if (!q.className.isEmpty() || !q.objectName.isEmpty())
        s += QStringLiteral(" %1/%2").arg(q.className, q.objectName);
    s += QStringLiteral(" caption=\"%1\"").arg(q.caption);
    if (!q.text.isEmpty())
        s += QStringLiteral(" text=\"%1\"").arg(q.text);
    if (q.kind == Kind::SystemMessageBox || q.kind == Kind::MessageDialog)
        s += QStringLiteral(" icon=%1 buttons=0x%2").arg(q.icon).arg(q.buttons, 0, 16);
    if (!q.detail.isEmpty())
        s += QStringLiteral(" detail=\"%1\"").arg(q.detail);
    return s;
}

namespace {

// Gives the focus back to the widget that had it when a question was asked,
// if that widget is still there to take it: a dialog that closes leaves the
// focus wherever the window system puts it, and a worksheet's shortcuts work
// only while the focus is inside it.
// A question asked right after another may find no window active yet (the
// window system gives the activation back later): the focus the last
// question gave back still counts as where the focus is.
class FocusKeeper {
public:
    FocusKeeper() : widget_(QApplication::focusWidget()) {
        // With no focus widget and no active window, the widget the last question gave focus back
        // to counts, but only while it is still its window's focus widget.
        if (!widget_ && !QApplication::activeWindow() && givenBack() && givenBack()->window()->focusWidget() == givenBack())
            widget_ = givenBack();
    }
    ~FocusKeeper() {
        QWidget *widget = widget_.data();
        // Nothing is done when the widget is gone (the QPointer is null), already has the focus,
        // or is hidden or disabled.
        if (!widget || QApplication::focusWidget() == widget || !widget->isVisible() || !widget->isEnabled())
            return;
        if (QWidget *window = widget->window(); window && QApplication::activeWindow() != window)
            window->activateWindow();
        // In a window not active yet this makes it the window's focus, which
        // it takes when the window comes back.
        widget->setFocus(Qt::OtherFocusReason);
        // Remembered, so a question asked before the window system reactivates the window still
        // finds this widget.
        givenBack() = widget;
    }
    FocusKeeper(const FocusKeeper &) = delete;
    FocusKeeper &operator=(const FocusKeeper &) = delete;

private:
    static QPointer<QWidget> &givenBack() {
        static QPointer<QWidget> widget;
        return widget;
    }
    QPointer<QWidget> widget_;
};

} // namespace

Modal::Answer Modal::ask(const Question &question, const std::function<Answer()> &interactive) {
    // Constructed first, so its destructor gives the focus back after every branch below returns,
    // the answerer's included.
    const FocusKeeper focus;
    const Answerer answerer = installed(); // a copy: the answerer may replace itself
    if (answerer)
        return answerer(question);
    // Checked only when no answerer is installed: an answerer takes precedence in a headless run
    // too.
    if (headless()) {
        qCritical("Modal question without an answerer in a headless run: %s",
                  qUtf8Printable(describe(question)));
        return cancelled(question);
    }
    return interactive();
}

int Modal::messageBox(QWidget *parent, const QString &text, const QString &caption, unsigned flags,
                      const QString &detail) {
    Question q;
    q.kind = Kind::SystemMessageBox;
    q.parent = parent;
    // The application's display name replaces an empty caption before both the answerer and the
    // box see it.
    q.caption = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
    q.text = text;
    q.detail = detail;
    q.buttons = flags;
    // The icon is just the masked icon bits: MB_ICONQUESTION gives 32.
    q.icon = int(flags & MB_ICONMASK);
    return ask(q, [&] {
        QMessageBox box(parent);
        box.setWindowTitle(q.caption);
        box.setText(text);
        if (!detail.isEmpty())
            box.setDetailedText(detail);
        switch (flags & MB_ICONMASK) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        const std::vector<BoxButton> layout = boxButtons(flags);
        std::vector<std::pair<QAbstractButton *, int>> made;
        for (const BoxButton &b : layout) {
            QPushButton *button = box.addButton(QString::fromUtf8(b.caption), b.role);
            made.emplace_back(button, b.id);
            // Escape goes to the cancel button, or to the only button of a one-button box; abort,
            // retry, ignore and yes, no get no escape button here.
            if (b.id == IDCANCEL || layout.size() == 1)
                box.setEscapeButton(button);
        }
        // Bits 8 to 11 give the default's index, clamped to the last button: MB_DEFBUTTON3 (0x200)
        // on MB_YESNO gives 2, clamped to 1, the second button. boxButtons always returns at least
        // one button, so made.size() - 1 cannot wrap.
        const size_t def = qMin<size_t>((flags & MB_DEFMASK) >> 8, made.size() - 1);
        box.setDefaultButton(static_cast<QPushButton *>(made[def].first));
        box.exec();
        // Starts from the cancelled answer, which stands when none of the made buttons is the
        // clicked one.
        Answer a = cancelled(q);
        for (const auto &[button, id] : made)
            if (box.clickedButton() == button)
                a.result = id;
        return a;
    }).result;
}

int Modal::messageDialog(const QString &caption, const QString &text, int kind, unsigned buttons,
                         const QString &detail, const std::function<int()> &show, unsigned defaultButton) {
    Question q;
    q.kind = Kind::MessageDialog;
    q.caption = caption;
    q.text = text;
    // icon carries the message dialog's own kind (0 to 3), not an MB_ value.
    q.icon = kind;
    q.buttons = buttons;
    q.defaultButton = defaultButton;
    q.detail = detail;
    return ask(q, [&] {
        Answer a;
        a.result = show();
        return a;
    }).result;
}

bool Modal::inputQuery(const QString &caption, const QString &prompt, QString &value, QWidget *parent) {
    Question q;
    q.kind = Kind::InputQuery;
    q.parent = parent;
    q.caption = caption;
    q.text = prompt;
    q.value = value;
    const Answer a = ask(q, [&] {
        QInputDialog dialog(parent);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextValue(value);
        Answer r;
        r.accepted = dialog.exec() == QDialog::Accepted;
        // The text is read even on cancel; the caller's value changes only when the answer is
        // accepted.
        r.text = dialog.textValue();
        return r;
    });
    if (a.accepted)
        value = a.text;
    return a.accepted;
}

QString Modal::existingStart(const QString &dir) {
    QString start = dir;
    // Walks up until the path is empty, exists as a folder or file, or is a root, whose absolute
    // path equals itself: "/home/u/project" with only "/home/u" existing gives "/home/u".
    while (!start.isEmpty() && !QFileInfo(start).isDir() && !QFileInfo(start).isFile() &&
           QFileInfo(start).absolutePath() != QFileInfo(start).absoluteFilePath())
        start = QFileInfo(start).absolutePath();
    return start;
}

QString Modal::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filter, QString *selectedFilter) {
    // value(0) gives an empty string for a cancelled, empty list.
    return fileQuestion(Kind::OpenFile, parent, caption, dir, filter, QString(), false, selectedFilter)
        .value(0);
}

QStringList Modal::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter, QString *selectedFilter) {
    return fileQuestion(Kind::OpenFiles, parent, caption, dir, filter, QString(), false, selectedFilter);
}

QString Modal::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filter, const QString &defaultSuffix, bool confirmOverwrite,
                               QString *selectedFilter) {
    return fileQuestion(Kind::SaveFile, parent, caption, dir, filter, defaultSuffix, confirmOverwrite,
                        selectedFilter)
        .value(0);
}

QString Modal::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) {
    return fileQuestion(Kind::Folder, parent, caption, dir, QString(), QString(), false, nullptr).value(0);
}

QColor Modal::getColor(const QColor &initial, QWidget *parent, const QString &caption) {
    Question q;
    q.kind = Kind::Color;
    q.parent = parent;
    q.caption = caption;
    q.color = initial;
    const Answer a = ask(q, [&] {
        Answer r;
        r.color = QColorDialog::getColor(initial, parent, caption);
        // QColorDialog::getColor returns an invalid colour on cancel, so validity stands for
        // acceptance.
        r.accepted = r.color.isValid();
        return r;
    });
    // An answer that is not accepted gives an invalid colour, whatever colour it carries.
    return a.accepted ? a.color : QColor();
}

bool Modal::getFont(QFont &font, QWidget *parent, const QString &caption) {
    Question q;
    q.kind = Kind::Font;
    q.parent = parent;
    q.caption = caption;
    q.font = font;
    const Answer a = ask(q, [&] {
        Answer r;
        // QFontDialog::getFont reports acceptance through the pointer into r.accepted.
        r.font = QFontDialog::getFont(&r.accepted, font, parent, caption);
        return r;
    });
    if (a.accepted)
        font = a.font;
    return a.accepted;
}

int Modal::exec(QDialog *dialog) {
    // A null dialog gives 0 without asking anything.
    if (!dialog)
        return 0;
    Question q;
    q.kind = Kind::Form;
    q.dialog = dialog;
    q.parent = dialog->parentWidget();
    q.caption = dialog->windowTitle();
    q.objectName = dialog->objectName();
    q.className = QString::fromLatin1(dialog->metaObject()->className());
    // Without an answerer the form still goes through ask(), so a headless run logs it and returns
    // 0 instead of entering a modal loop.
    if (!hasAnswerer())
        return ask(q, [&] {
                   Answer a;
                   a.result = dialog->exec();
                   return a;
               })
            .result;
    // Watched through a QPointer so that, if the dialog is destroyed while the answerer works, it
    // is not touched afterwards.
    QPointer<QDialog> guard(dialog);
    // Cleared before showing, so code reading result() while the answerer fills and presses the
    // form does not see a result from an earlier run.
    dialog->setResult(0);
    dialog->show();
    const Answer a = ask(q, [] { return Answer(); });
    if (guard) {
        if (guard->isVisible())
            guard->hide();
        // Kept in the dialog too, so callers reading QDialog::result() see the answer's result.
        guard->setResult(a.result);
    }
    return a.result;
}

QString Modal::qtFilter(const QString &filter) {
    // Text without a '|' is taken to be in the Qt form already and returned unchanged.
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are taken in pairs, description then patterns; a description with no patterns after it
    // is kept on its own.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QStringList patterns;
        if (i + 1 < parts.size())
            for (const QString &p : parts[i + 1].split(u';', Qt::SkipEmptyParts))
                patterns << p.trimmed();
        if (patterns.isEmpty()) {
            if (!desc.isEmpty())
                out << desc;
            continue;
        }
        // Keep a description that already ends with its own patterns.
        const qsizetype open = desc.lastIndexOf(u'(');
        // "Lists (*.a;*.b)|*.a;*.b" keeps its description because the shown patterns equal the
        // given ones, while "Lists|*.a;*.b" becomes "Lists (*.a *.b)".
        QStringList shown;
        if (open >= 0 && desc.endsWith(u')'))
            for (const QString &p : desc.mid(open + 1, desc.size() - open - 2)
                                        .split(QRegularExpression(QStringLiteral("[;\\s]+")),
                                               Qt::SkipEmptyParts))
                shown << p;
        // The comparison is by order: "Lists (*.b *.a)|*.a;*.b" becomes "Lists (*.b *.a) (*.a
        // *.b)".
        out << (shown == patterns ? desc : desc + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    // Entries are joined with ";;", the separator of Qt's name filters: "A (*.a)|*.a|B (*.b)|*.b"
    // gives "A (*.a);;B (*.b)".
    return out.join(QStringLiteral(";;"));
}
