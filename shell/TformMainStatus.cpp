// TformMain: the status bar — progress, the busy indicator, hints and the
// scrolling tips with their popup and window.

#include "TformMain.h"

#include "AppFolder.h"
#include "LongWork.h"
#include "Modal.h"
#include "TIniFile.h"
#include "TTable.h"
#include "ProjectFile.h"
#include "TformTips.h"
#include "TipsCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

const QString TformMain::ReadyText = QStringLiteral("就绪");

void TformMain::ShowStatusProgress(int position, const QString &text) {
    progressBar->setValue(qBound(0, position, 100));
    statusPanel0->setText(text);
    // A text that reports a finished action (a sentence, with no progress
    // left: "打开完成。") stays for a while; the next action's text replaces
    // it sooner. What an action under way says ("正在…") stays with it.
    if (position == 0 && text.endsWith(u'。')) {
        if (!statusReportTimer) {
            statusReportTimer = new QTimer(this);
            statusReportTimer->setSingleShot(true);
            connect(statusReportTimer, &QTimer::timeout, this, &TformMain::ExpireStatusReport);
        }
        reportedStatus = text;
        const ProjectFile *front = ActiveProject();
        reportedPage = front ? front->tabSheet : nullptr;
        reportedOnPage = front != nullptr;
        statusReportTimer->start(statusReportLifetime);
    } else if (statusReportTimer) {
        statusReportTimer->stop();
    }
    LongWork::LetPaint();
}

// Back to "就绪" unless the bar shows something newer, or an action is still
// under way (then the text is looked at again later).
void TformMain::ExpireStatusReport() {
    if (statusPanel0->text() != reportedStatus)
        return;
    if (LongWork::Running() || busyTimerId != 0) {
        statusReportTimer->start(statusReportLifetime);
        return;
    }
    progressBar->setValue(0);
    statusPanel0->setText(ReadyText);
}

void TformMain::StartBusyProgress(const QString &text) {
    busyPosition = 0;
    busyText = text;
    if (busyTimerId != 0)
        killTimer(busyTimerId);
    busyTimerId = startTimer(5);
}

void TformMain::StopBusyProgress(const QString &text) {
    if (busyTimerId != 0) {
        killTimer(busyTimerId);
        busyTimerId = 0;
    }
    busyPosition = 0;
    ShowStatusProgress(0, text);
}

void TformMain::timerEvent(QTimerEvent *event) {
    if (busyTimerId != 0 && event->timerId() == busyTimerId) {
        BusyTimerProc();
        return;
    }
    QMainWindow::timerEvent(event);
}

void TformMain::BusyTimerProc() {
    busyPosition = (busyPosition + 1) % 100;
    ShowStatusProgress(busyPosition, busyText);
}

void TformMain::tmrProgressBarTimer() { BusyTimerProc(); }

QString TformMain::FrameTitle() const {
    const ProjectFile *front = ActiveProject();
    return front && front->IsReadOnlyFile() ? QStringLiteral("%1（只读）").arg(front->DisplayName()) : QString();
}

void TformMain::FrontProjectChanged() {
    const ProjectFile *front = ActiveProject();
    const bool readOnly = front && front->IsReadOnlyFile();
    statusReadOnly->setVisible(readOnly);
    statusReadOnly->setToolTip(readOnly && front->IsOpenedReadOnly() ? front->HolderOfFile() : QString());
    // A maximized worksheet puts its title after this one.
    setWindowTitle(FrameTitle());
    if (reportedOnPage && !reportedPage && statusReportTimer && statusReportTimer->isActive() &&
        statusPanel0->text() == reportedStatus) {
        statusReportTimer->stop();
        progressBar->setValue(0);
        statusPanel0->setText(ReadyText);
    }
}

void TformMain::DisplayHint(const QString &hint) {
    const int bar = hint.indexOf(u'|');
    statusPanel0->setText(bar < 0 ? hint : hint.mid(bar + 1));
}

// --- Scrolling tips ------------------------------------------------------------------

bool TformMain::GotoRandomTip() { return TipsCursor::GotoRandomTip(tblTips, tipsCount); }

namespace {

QString CurrentTipTitle(TTable *tips) {
    if (!tips->Active() || tips->IsEmpty())
        return QString();
    TField *title = tips->FindField(QStringLiteral("Title"));
    return title ? title->AsString() : QString();
}

} // namespace

void TformMain::tmrTipsTimer() {
    if (GotoRandomTip())
        statusPanel2->setText(CurrentTipTitle(tblTips));
}

void TformMain::mnuPauseTipsClick() {
    if (tmrTips->isActive())
        tmrTips->stop();
    else
        tmrTips->start();
    mnuPauseTips->setText(tmrTips->isActive() ? QStringLiteral("暂停(&P)") : QStringLiteral("继续自动显示(&P)"));
}

void TformMain::mnuNextTipClick() {
    TipsCursor::GotoNextTip(tblTips);
    statusPanel2->setText(CurrentTipTitle(tblTips));
}

void TformMain::mnuPriorTipClick() {
    TipsCursor::GotoPriorTip(tblTips);
    statusPanel2->setText(CurrentTipTitle(tblTips));
}

void TformMain::mnuViewDetailTipClick() { ShowTipsDialog(false); }

void TformMain::StatusBar1DblClick() { ShowTipsDialog(true); }

// The tips window, modal; afterwards the scrolling tips run as its box says.
// A double click applies the box only when the window was closed with OK.
void TformMain::ShowTipsDialog(bool fromDoubleClick) {
    const bool wasRunning = tmrTips->isActive();
    tmrTips->stop();
    TformTips tips(this, tblTips, false);
    const int result = Modal::exec(&tips);
    bool run = wasRunning;
    if (!fromDoubleClick || result == QDialog::Accepted) {
        if (tips.chkAutoTipGoes->isChecked()) {
            if (mnuPauseTips->text().contains(QStringLiteral("暂停")))
                run = true;
        } else {
            statusPanel2->setText(QStringLiteral("提示已关闭。"));
            run = false;
        }
    }
    if (run)
        tmrTips->start();
}

// Right button released or double click on the tips panel (beyond the
// progress panel): the tips popup or the tips window.
bool TformMain::eventFilter(QObject *watched, QEvent *event) {
    if (QScrollBar *under = docsScroller->horizontalScrollBar();
        watched == under && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        panelOpenedDocs->setFixedHeight(OpenedDocsHeight + (event->type() == QEvent::Show ? under->sizeHint().height() : 0));
    if (watched == statusPanel2 || watched == StatusBar1) {
        const auto beyondProgress = [this](QObject *w, const QPointF &pos) {
            const QPoint inBar = static_cast<QWidget *>(w)->mapTo(StatusBar1, pos.toPoint());
            return inBar.x() > progressBar->geometry().right();
        };
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton && beyondProgress(watched, mouse->position())) {
                pmTips->popup(mouse->globalPosition().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && beyondProgress(watched, mouse->position())) {
                StatusBar1DblClick();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
