#pragma once
// The open-window bar's button of one editing window: a flat toggle button
// with the glyph "DocGlyph" and the window's caption. A click brings the
// window forward, a double click closes it, a right click opens the bar's
// popup menu. At most one bar button is down at a time (none may be).
//
// The button dies with its window. Its Tag is its index in
// CenterController::windowButtons, set by LayoutWindowButtons.

#include <QPointer>
#include <QToolButton>

class IDocumentWindow;
class IEditWindow;

class QxSpeedButton : public QToolButton {
    Q_OBJECT
public:
    QxSpeedButton(QWidget *owner, bool isDocument, IEditWindow *window);
    ~QxSpeedButton() override;

    // The worksheet window when the window is one, else none; the window
    // the button stands for (the worksheet window's destructor clears it).
    IDocumentWindow *document = nullptr;
    bool isDocument = false;
    IEditWindow *window = nullptr;
    int Tag = 0;

    // The caption the button was made with; the bar may show it shortened.
    QString FullCaption() const { return fullCaption_; }
    void SetFullCaption(const QString &caption);

    // Pressed state; pressing one button releases every other bar button.
    void SetDown(bool down);
    bool IsDown() const { return isChecked(); }

    void ButtonClick();
    void ButtonDblClick();
    void ButtonMouseUp(Qt::MouseButton button, const QPoint &pos);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString fullCaption_;
};
