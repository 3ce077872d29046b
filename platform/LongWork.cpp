#include "LongWork.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

int depth = 0;

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// The widget an event is for: the receiver, or the widget owning it (a
// shortcut's action).
QWidget *OwningWidget(QObject *receiver) {
    for (QObject *o = receiver; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<QWidget *>(o);
    return nullptr;
}

// Whether w belongs to the dialog the work shows: inside it, or a popup
// (a drop-down list, a completer's list, a menu), which only that dialog
// can have opened while the rest of the program takes no input.
bool InsideModal(QWidget *w) {
    if (!w)
        return false;
    if (w->window()->windowType() == Qt::Popup)
        return true;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (QWidget *p = w; p; p = p->parentWidget())
        if (p == modal)
            return true;
    return false;
}

class InputGuard : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!IsInput(event->type()) || watched->isWindowType())
            return false;
        return !InsideModal(OwningWidget(watched));
    }
};

InputGuard *guard = nullptr;

} // namespace

LongWork::LongWork() {
    if (depth++ == 0 && qApp) {
        guard = new InputGuard;
        qApp->installEventFilter(guard);
    }
}

LongWork::~LongWork() {
    if (--depth == 0 && guard) {
        if (qApp)
            qApp->removeEventFilter(guard);
        delete guard;
        guard = nullptr;
    }
}

bool LongWork::Running() { return depth > 0; }

// The input held back here waits for the next turn of the event loop; the
// loop is woken for it, as some platforms (xcb) keep held input where a
// sleeping loop does not look until other events arrive, and a key pressed
// meanwhile would act only with the next key, twice at once.
void LongWork::LetPaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}
