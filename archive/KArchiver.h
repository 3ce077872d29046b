#pragma once
// Public header of the archive component: TKArchiver, the archive object the
// program uses for every project, working copy and exchange archive.

#include "BaseArchiver.h"
#include "EFileStreamError.h"
#include "EKARException.h"
#include "KARCodec.h"
#include "KARMatch.h"
#include "KARNames.h"
#include "KARTypes.h"
#include "TKARArchiveItem.h"
#include "TKAROptions.h"
#include "TKARPrompter.h"
#include "TMask.h"

class TKArchiver : public TBaseArchiver {
public:
    // A new object: zlib blocks at mode 1 (method word 0x00FE), options at
    // their defaults.
    explicit TKArchiver(QObject *owner = nullptr);

protected:
    // Method word of new entries: 0x00FF for mode 0, else by algorithm
    // (0x00FE zlib, 0x00FD bzip2, 0x00FC PPM).
    void SetCompMethod() override;
};
