/*
 * Reads what a file dialog's list shows for one path by polling the dialog's file system model
 * until its listing fills in the text or ten seconds pass.
 */
#include "DialogListing.h"

#include <QAbstractProxyModel>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>

QString DialogListedText(QFileDialog &dialog, const QString &path, int column) {
    auto *files = dialog.findChild<QFileSystemModel *>();
    if (!files)
        return QString();
    const QAbstractProxyModel *shown = dialog.proxyModel();
    QElapsedTimer timer;
    timer.start();
    // Each round maps the source index through the dialog's proxy model, when one is set, so the
    // text is what the view shows. qWait keeps the event loop running so the listing's results can
    // arrive.
    while (timer.elapsed() < 10000) {
        const QModelIndex listed = files->index(path, column);
        const QModelIndex index = shown ? shown->mapFromSource(listed) : listed;
        const QString text = index.isValid() ? index.data().toString() : QString();
        if (!text.isEmpty())
            return text;
        QTest::qWait(20);
    }
    return QString();
}
