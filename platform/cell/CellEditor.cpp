/*
 * Implements the in-cell text box. begin() loads the text with its line breaks turned into LF, the
 * key handlers turn the keys that end an edit into commit or cancel signals, and cellText() hands
 * the text back with CR LF breaks. fittingSize() gives the size the box needs for its current
 * text, and textGrown is emitted on every text change, so that size can be asked for again.
 */
#include "CellEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>

CellEditor::CellEditor(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("cellEditor"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, &CellEditor::textGrown);
    hide();
}

void CellEditor::begin(const QString &text, bool typed, const QFont &font, bool wrap) {
    typed_ = typed;
    setFont(font);
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QString t = text;
    // Both CR LF and a lone CR become LF, so "a\r\nb\rc" shows as three lines; cellText() turns
    // each LF back into CR LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    setPlainText(t);
    // The cursor starts at the end, so typing adds to the existing text.
    moveCursor(QTextCursor::End);
}

QString CellEditor::cellText() const {
    QString t = toPlainText();
    t.replace(u'\n', QLatin1String("\r\n"));
    return t;
}

QSize CellEditor::fittingSize(const QSize &minimum, int maxWidth) const {
    const QFontMetrics fm(font());
    int w = minimum.width();
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        ++lines;
        // Only unwrapped text widens the box: each line needs its own width plus two average
        // characters and 6 pixels.
        if (lineWrapMode() == QPlainTextEdit::NoWrap)
            w = std::max(w, fm.horizontalAdvance(b.text()) + fm.averageCharWidth() * 2 + 6);
    }
    // The width is capped at maxWidth, but never goes below the minimum width, even when maxWidth
    // is smaller.
    w = std::min(w, std::max(minimum.width(), maxWidth));
    // Each paragraph counts as one line spacing, so an empty editor is still one line tall.
    int h = std::max(1, lines) * fm.lineSpacing() + 6;
    if (lineWrapMode() != QPlainTextEdit::NoWrap)
        h = std::max(h, int(document()->documentLayout()->documentSize().height() * fm.lineSpacing()) + 6);
    return QSize(w, std::max(minimum.height(), h));
}

bool CellEditor::event(QEvent *e) {
    // Accepting ShortcutOverride stops window shortcuts bound to these keys from taking them
    // before keyPressEvent sees them.
    if (e->type() == QEvent::ShortcutOverride) {
        // The keys that end an edit belong to the editor, not to shortcuts.
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            e->accept();
            return true;
        default: break;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Tab and Backtab go straight to keyPressEvent, so they always reach the commit logic
        // rather than the base class's own Tab handling.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void CellEditor::keyPressEvent(QKeyEvent *e) {
    // Keypad keys carry KeypadModifier. Dropping it lets keypad Enter and the keypad arrows count
    // as unmodified.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt+Enter or Ctrl+Enter adds a line break instead of ending the edit.
        if (mods & (Qt::AltModifier | Qt::ControlModifier)) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        emit commitRequested(Qt::Key_Return, mods & Qt::ShiftModifier);
        return;
    case Qt::Key_Tab:
        emit commitRequested(Qt::Key_Tab, mods & Qt::ShiftModifier);
        return;
    case Qt::Key_Backtab:
        // Backtab is reported as Tab with Shift, so the receiver sees a single key for both
        // directions.
        emit commitRequested(Qt::Key_Tab, Qt::ShiftModifier);
        return;
    case Qt::Key_Escape:
        emit cancelRequested();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Only a bare arrow in an edit begun by typing commits. With any modifier, or in an edit
        // not begun by typing, the arrow falls through and moves or selects inside the text.
        if (typed_ && mods == Qt::NoModifier) {
            emit commitRequested(e->key(), Qt::NoModifier);
            return;
        }
        break;
    default: break;
    }
    QPlainTextEdit::keyPressEvent(e);
}
