#pragma once
// A paint device over a MetafileTarget: a QPainter opened on it writes the
// target's metafile. Its size is the target's frame in pixels at 96 dpi.

#include <QPaintDevice>
#include <memory>

class MetafilePaintEngine;
class MetafileTarget;

class MetafilePaintDevice : public QPaintDevice {
public:
    explicit MetafilePaintDevice(MetafileTarget &target);
    ~MetafilePaintDevice() override;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    MetafileTarget &target_;
    std::unique_ptr<MetafilePaintEngine> engine_;
};
