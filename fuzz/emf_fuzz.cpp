// Fuzz target: the EMF player.

#include "FuzzSupport.h"

#include "CellPicture.h"
#include "EmfPlayer.h"

// libFuzzer calls this once before any input, so whatever FuzzApplication sets up serves every
// run.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

// Hands each input to FuzzPlayMetafile with the EMF player and cell picture types, returning zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzPlayMetafile<EmfPlayer, CellPicture>(FuzzBytes(data, size));
    return 0;
}
