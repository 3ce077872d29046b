#pragma once
// The in-cell editor of the spreadsheet component: a frameless text box laid
// over the cell being edited. It edits multi-line text (Alt+Enter or
// Ctrl+Enter starts a new line) and reports the keys that end the edit:
// Enter, Tab and their Shift forms commit, Escape cancels. An edit begun by
// typing ends on the arrow keys as well, so a person can type a value and go
// on to the next cell; one begun with F2 or a double-click keeps the arrows
// for moving inside the text.

#include <QPlainTextEdit>

class CellEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CellEditor(QWidget *parent = nullptr);

    // Starts an edit: the text, whether it was begun by typing, and the look.
    void begin(const QString &text, bool typed, const QFont &font, bool wrap);
    bool typedMode() const { return typed_; }
    // The text with line breaks as the cell keeps them (CR LF).
    QString cellText() const;
    // The smallest size that shows the text, at least minimum.
    QSize fittingSize(const QSize &minimum, int maxWidth) const;

signals:
    // key: the key that ended the edit (Qt::Key_Return, Key_Tab, Key_Backtab,
    // an arrow key), with Shift held for the backward forms.
    void commitRequested(int key, Qt::KeyboardModifiers modifiers);
    void cancelRequested();
    void textGrown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool typed_ = false;
};
