/*
 * Reports a size and resolution taken from a MetafileTarget's frame, and gives QPainter an engine
 * that writes to that same target. The device and its engine both hold the target by reference, so
 * the target must outlive them.
 */
#include "MetafilePaintDevice.h"

#include "MetafilePaintEngine.h"
#include "MetafileTarget.h"

MetafilePaintDevice::MetafilePaintDevice(MetafileTarget &target)
    : target_(target), engine_(std::make_unique<MetafilePaintEngine>(target)) {}

MetafilePaintDevice::~MetafilePaintDevice() = default;

QPaintEngine *MetafilePaintDevice::paintEngine() const { return engine_.get(); }

int MetafilePaintDevice::metric(PaintDeviceMetric metric) const {
    const QSize px = target_.framePixels();
    switch (metric) {
    case PdmWidth: return px.width();
    case PdmHeight: return px.height();
    // Millimetres follow from the fixed 96 dpi: a 960-pixel width gives 960 × 25.4 / 96 = 254 mm.
    case PdmWidthMM: return qRound(px.width() * 25.4 / 96);
    case PdmHeightMM: return qRound(px.height() * 25.4 / 96);
    case PdmNumColors: return 0x7FFFFFFF;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: break;
    }
    return 0;
}
