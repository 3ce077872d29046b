// Fuzz target: the workbook reader without a password.

#define PALVEN_FUZZ_WORKBOOK
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Workbook book;
    FuzzCheckRead(CllCodec::decode(FuzzBytes(data, size), QString(), book), book);
    return 0;
}
