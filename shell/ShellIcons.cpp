#include "ShellIcons.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initShellResource() { Q_INIT_RESOURCE(shell); }

namespace {

// A picture read when it is first drawn or measured, not when it is made:
// the pictures of menus and of windows not shown yet are not read at start.
class PictureOnDemand : public QIconEngine {
public:
    explicit PictureOnDemand(const QString &path) : path_(path) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; } // the file is there (Get)
    QString key() const override { return QStringLiteral("PictureOnDemand"); }
    QIconEngine *clone() const override { return new PictureOnDemand(*this); }

private:
    const QIcon &icon() {
        if (!read_) {
            icon_ = QIcon(path_);
            read_ = true;
        }
        return icon_;
    }

    QString path_;
    QIcon icon_;
    bool read_ = false;
};

} // namespace

void ShellIcons::Init() {
    static const bool done = [] {
        initShellResource();
        return true;
    }();
    Q_UNUSED(done);
}

QIcon ShellIcons::Get(const QString &name) {
    Init();
    const QString path = QStringLiteral(":/shell/icons/") + name + QStringLiteral(".png");
    return QFile::exists(path) ? QIcon(new PictureOnDemand(path)) : QIcon();
}
