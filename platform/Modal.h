#pragma once
// The one seam through which the program asks the user anything modally.
//
// Every message box, input query, file or folder dialog, colour or font
// dialog and every exec() of one of the program's own modal forms goes
// through a function of this class; nothing in the program calls
// QMessageBox, QFileDialog, QInputDialog, QColorDialog, QFontDialog or
// QDialog::exec() directly. In a normal run each function shows the dialog
// and returns what the user chose. When an answerer is installed (tests do
// this through the scripted answerer of the test support library), the
// function instead describes the question as a Modal::Question, hands it to
// the answerer and returns the answerer's Modal::Answer, so no test ever
// waits for a person.
//
// Usage in production code:
//
//   if (Modal::messageBox(this, "操作终止。", title, MB_OK | MB_ICONERROR) ...)
//   QString name = "新工作表";
//   if (Modal::inputQuery("工作表名称", "请输入工作表的名称", name)) ...
//   const QString file = Modal::getOpenFileName(this, "请指定文件名", dir,
//                                               "岚衡列表导出文件(*.dpd)|*.dpd|所有文件(*.*)|*.*");
//   TformOption dialog(this);
//   if (Modal::exec(&dialog) == QDialog::Accepted) ...
//
// The program's own message dialog (core/) reports through messageDialog(),
// passing its caption, text, kind, button bits and detail and a function that
// shows the real dialog. Anything else modal that fits none of the functions
// uses ask() with Kind::Custom, a name and an interactive fallback.
//
// What an answerer sees (Question) and must give back (Answer), by kind:
//   SystemMessageBox  caption, text, buttons = the MB_ flags, icon = flags &
//                     MB_ICONMASK, detail    -> result: IDOK ... IDNO
//   MessageDialog     caption, text, icon = message kind (0 warning, 1 error,
//                     2 information, 3 question), buttons = button bits,
//                     detail                 -> result: the pressed button's
//                                               result (2 = closed)
//   InputQuery        caption, text = prompt, value = initial text
//                                            -> accepted, text
//   OpenFile, OpenFiles, SaveFile, Folder
//                     caption, value = start folder or proposed file,
//                     filter (Qt form "A (*.a);;B (*.b)"), defaultSuffix
//                                            -> accepted, files (one for all
//                                               but OpenFiles), selectedFilter
//   Color             caption, color         -> accepted, color
//   Font              caption, font          -> accepted, font
//   Form              caption = window title, dialog, objectName, className
//                                            -> result (the exec() result)
//   Custom            caption, text, name, value
//                                            -> whatever the caller reads
//
// Forms: under an answerer, exec() first shows the dialog (without a modal
// loop, so its show-time code runs as for a user), then calls the answerer,
// which may fill the dialog's widgets and press its buttons; the result is
// the answer's result, which the dialog also keeps (QDialog::result()). The
// dialog is hidden afterwards. Questions asked while the answerer handles a
// form (a validation message of the form's OK button) reach the answerer in
// turn.
//
// With no answerer installed in a headless run (the "offscreen" platform) a
// question is never shown: it is logged as an error and answered as
// cancelled, so a forgotten script shows up as a failing test, not a hang.
//
// Everything here runs on the user-interface thread.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

class Modal {
public:
    enum class Kind {
        SystemMessageBox,
        MessageDialog,
        InputQuery,
        OpenFile,
        OpenFiles,
        SaveFile,
        Folder,
        Color,
        Font,
        Form,
        Custom,
    };

    struct Question {
        Kind kind = Kind::Custom;
        QString caption;
        QString text;
        QString detail;
        int icon = 0;
        unsigned buttons = 0;
        // The program's message dialog: the answer it starts on (a button
        // bit), 0 for its first button.
        unsigned defaultButton = 0;
        QString value;
        QString filter;
        QString defaultSuffix;
        QColor color;
        QFont font;
        QDialog *dialog = nullptr;
        QString objectName;
        QString className;
        QString name;
        QWidget *parent = nullptr;
    };

    struct Answer {
        int result = 0;
        bool accepted = false;
        QString text;
        QStringList files;
        QString selectedFilter;
        QColor color;
        QFont font;
    };

    using Answerer = std::function<Answer(const Question &)>;

    // Installs answerer (an empty function removes it) and returns the one
    // installed before, so a scope can put it back.
    static Answerer setAnswerer(Answerer answerer);
    static bool hasAnswerer();

    // The answer a question gets when the user cancels it: IDCANCEL (or the
    // box's only way out: IDOK for MB_OK, IDNO for MB_YESNO, IDABORT for
    // MB_ABORTRETRYIGNORE), 2 for the message dialog, 0 for a form, not
    // accepted otherwise.
    static Answer cancelled(const Question &question);

    // A short readable description of a question for test failure messages.
    static QString describe(const Question &question);
    // "system message box", "message dialog", "input query", "form" ...
    static QString kindName(Kind kind);

    // The generic entry: the answerer's answer when one is installed, else
    // interactive() (in a headless run: cancelled()). Every question, by
    // whichever function, gives the focus back afterwards to the widget that
    // had it, when that widget still exists and can take it.
    static Answer ask(const Question &question, const std::function<Answer()> &interactive);

    // The system message box: text, caption (empty: the application name),
    // MB_ flags for buttons, icon and default button, and an optional detail
    // shown on request; returns IDOK ... IDNO.
    static int messageBox(QWidget *parent, const QString &text, const QString &caption, unsigned flags,
                          const QString &detail = QString());

    // The program's own message dialog: show() displays it (with
    // QDialog::exec() directly, as it runs only when no answerer is
    // installed) and returns the pressed button's result.
    static int messageDialog(const QString &caption, const QString &text, int kind, unsigned buttons,
                             const QString &detail, const std::function<int()> &show, unsigned defaultButton = 0);

    // One line of text; true when confirmed, and then value holds the text.
    // On cancel value is left as it was.
    static bool inputQuery(const QString &caption, const QString &prompt, QString &value,
                           QWidget *parent = nullptr);

    // Where a dialog that picks what exists starts for dir: dir when it is a
    // file or folder, else its nearest folder that exists. A path naming
    // nothing is no name to propose: the default project folder not made
    // yet would put "project" in the name box.
    static QString existingStart(const QString &dir);

    // File dialogs. filter may be given in the Qt form or in the form
    // "description|patterns|description|patterns" (patterns split by ";").
    // Empty results (an empty list) mean cancelled.
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString(), QString *selectedFilter = nullptr);
    static QStringList getOpenFileNames(QWidget *parent, const QString &caption,
                                        const QString &dir = QString(), const QString &filter = QString(),
                                        QString *selectedFilter = nullptr);
    // defaultSuffix (without the dot) is added to a name typed without one;
    // confirmOverwrite asks before an existing file is chosen.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                   const QString &filter = QString(), const QString &defaultSuffix = QString(),
                                   bool confirmOverwrite = true, QString *selectedFilter = nullptr);
    static QString getExistingDirectory(QWidget *parent, const QString &caption,
                                        const QString &dir = QString());

    // An invalid colour when cancelled.
    static QColor getColor(const QColor &initial, QWidget *parent = nullptr,
                           const QString &caption = QString());
    // True when confirmed, and then font holds the choice.
    static bool getFont(QFont &font, QWidget *parent = nullptr, const QString &caption = QString());

    // Runs a modal form and returns its result.
    static int exec(QDialog *dialog);

    // A filter in the Qt form; one in the form "desc|patterns|..." is
    // converted ("资料管理工程文件(*.kpj)|*.kpj" -> "资料管理工程文件(*.kpj)").
    static QString qtFilter(const QString &filter);
};
