/*
 * Meters one metafile playing onto a QPainter. The constructor saves the painter, fixes the
 * target's device rectangle and sets a pixel budget from its area. admit and spend draw that
 * budget down: records that paint ask admit for the painter, and clip work pays through spend. The
 * destructor restores the painter and, when a MetafileWorkLog is live on this thread, appends this
 * playing's tallies to it.
 */
#include "MetafileRaster.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {
// This points at the innermost live log on this thread. Each log saves the one it shadows and puts
// it back when destroyed, so logs have to end in reverse order of creation.
thread_local MetafileWorkLog *workLog = nullptr;
}

MetafileWorkLog::MetafileWorkLog() : outer_(workLog) { workLog = this; }

MetafileWorkLog::~MetafileWorkLog() { workLog = outer_; }

// The target on the device is kept within a range whose area stays exact in
// a double, whatever the target.
MetafileRaster::MetafileRaster(QPainter &painter, const QRectF &target) : painter_(painter) {
    painter_.save();
    base_ = painter_.worldTransform();
    // The rectangle is clamped to ±2^20 pixels each way, so width and height are at most 2^21 and
    // their product, 2^42, is exact in a double.
    device_ = base_.mapRect(target.normalized()).toAlignedRect().intersected(
        QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21));
    const double area = double(device_.width()) * device_.height();
    // For a 1000×1000 target the budget is 32 × 10^6 + 4,194,304 pixels, and each call costs
    // max(64, 10^6 / 4096 ≈ 244) pixels.
    pixelsLeft_ = kTargetsPerPlay * area + kExtraPixels;
    callPixels_ = std::max(kLeastCallPixels, area / kCallsPerTarget);
    work_.targetPixels = area;
    QPainterPath targetPath;
    targetPath.addRect(target);
    // resetClip goes back to this path: the painter's clip on entry cut to the target, in base_
    // coordinates.
    baseClip_ = painter_.hasClipping() ? painter_.clipPath().intersected(targetPath) : targetPath;
}

MetafileRaster::~MetafileRaster() {
    painter_.restore();
    if (workLog)
        workLog->plays_.push_back(work_);
}

QPaintDevice *MetafileRaster::device() const { return painter_.device(); }

void MetafileRaster::setTransform(const QTransform &fromBase) { painter_.setWorldTransform(fromBase * base_); }

void MetafileRaster::resetClip() {
    spend(1);
    clipRects_ = 0;
    // The transform is reset first so that baseClip_, taken under base_, lands where it was
    // recorded.
    painter_.setWorldTransform(base_);
    painter_.setClipPath(baseClip_, Qt::ReplaceClip);
}

void MetafileRaster::intersectClip(const QRegion &region) {
    // A region costs one call plus one per 16 of its rectangles. The largest count seen is kept so
    // that later rectangle clips are charged by it.
    spend(1 + region.rectCount() / kRectsPerCall);
    clipRects_ = std::max(clipRects_, qsizetype(region.rectCount()));
    painter_.setClipRegion(region, Qt::IntersectClip);
}

void MetafileRaster::intersectClip(const QRectF &rect) {
    spend(1 + clipRects_ / kRectsPerCall);
    painter_.setClipRect(rect, Qt::IntersectClip);
}

void MetafileRaster::setPen(const QPen &pen) { painter_.setPen(pen); }

void MetafileRaster::setBrush(const QBrush &brush) { painter_.setBrush(brush); }

void MetafileRaster::setFont(const QFont &font) { painter_.setFont(font); }

void MetafileRaster::save() { painter_.save(); }

void MetafileRaster::restore() { painter_.restore(); }

double MetafileRaster::penPixels() const {
    const QPen &pen = painter_.pen();
    if (pen.style() == Qt::NoPen)
        return 0;
    // Cosmetic and zero-width pens are at least one pixel wide, whatever the transform.
    if (pen.isCosmetic() || pen.widthF() == 0)
        return std::max(1.0, pen.widthF());
    const QTransform &t = painter_.worldTransform();
    // Other pens scale by sqrt|det| of the world transform's linear part, so width 2 under a 3×
    // scale gives 6 pixels.
    return std::max(1.0, pen.widthF() * std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21())));
}

// A pen's stroke reaches its width beyond the bounds (half of it, and as
// much again at a mitred corner); an antialiased edge one pixel more.
double MetafileRaster::coveredPixels(const QRectF &bounds, bool stroked) const {
    QRectF box = bounds.normalized();
    double reach = 1;
    const QPen &pen = painter_.pen();
    if (stroked && pen.style() != Qt::NoPen) {
        if (pen.isCosmetic() || pen.widthF() == 0) {
            // A cosmetic pen's width is added after mapping, in device pixels. A scaled pen grows
            // the box before mapping, so its width scales with the transform.
            reach += std::max(1.0, pen.widthF());
        } else {
            const double w = pen.widthF();
            box.adjust(-w, -w, w, w);
        }
    }
    const QRectF onDevice = painter_.worldTransform().mapRect(box).adjusted(-reach, -reach, reach, reach);
    const QRectF within = QRectF(device_);
    // Non-finite bounds are charged the whole target.
    if (!(std::isfinite(onDevice.x()) && std::isfinite(onDevice.y()) && std::isfinite(onDevice.width()) &&
          std::isfinite(onDevice.height())))
        return within.width() * within.height();
    const QRectF covered = onDevice.intersected(within);
    return covered.isEmpty() ? 0 : covered.width() * covered.height();
}

qsizetype MetafileRaster::callsLeft() const {
    // The count is floored, set to 0 once the budget is overspent, and capped so that the double
    // converts to qsizetype.
    return qsizetype(std::clamp(std::floor(pixelsLeft_ / callPixels_), 0.0, 1e15));
}

void MetafileRaster::countClipPolygon(const QPolygon &polygon) {
    double rows = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i)
        rows += std::abs(double(polygon[i].y()) - polygon[(i + 1) % polygon.size()].y()) + 1;
    work_.mostClipEdges = std::max(work_.mostClipEdges, double(polygon.size()));
    work_.clipRows += rows;
}

QPainter *MetafileRaster::admit(const QRectF &bounds, bool stroked, double pixels, double calls) {
    // When pixels is given, it lowers the charge below the covered box.
    const double painted = std::min(coveredPixels(bounds, stroked), pixels);
    const double cost = calls * callPixels_ + painted;
    // The negated comparison also refuses a NaN cost. A refusal still costs one call, so repeated
    // refused attempts drain the budget too.
    if (!(cost <= pixelsLeft_)) {
        spend(1);
        return nullptr;
    }
    pixelsLeft_ -= cost;
    work_.pixels += painted;
    work_.calls += calls;
    return &painter_;
}
