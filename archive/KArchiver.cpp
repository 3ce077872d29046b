/*
 * Builds the archiver at the fastest compression level, and picks the method word of new entries:
 * stored blocks at mode 0, otherwise by algorithm.
 */
#include "KArchiver.h"

TKArchiver::TKArchiver(QObject *owner) : TBaseArchiver(owner) {
    SetCompressionLevel(clFastest);
}

void TKArchiver::SetCompMethod() {
    if (CompressionMode() == 0) {
        compressionMethod_ = KAR::MethodBlocksStored;
        return;
    }
    switch (CompressionAlgorithm) {
    case caZLIB: compressionMethod_ = KAR::MethodBlocksZlib; break;
    case caBZIP: compressionMethod_ = KAR::MethodBlocksBzip; break;
    case caPPM: compressionMethod_ = KAR::MethodBlocksPpm; break;
    }
}
