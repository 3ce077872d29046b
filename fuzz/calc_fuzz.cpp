// libFuzzer target for the expression calculator: any bytes as a formula,
// at a precision taken from the first byte. The calculator must answer
// without crashing, reading out of bounds or undefined behaviour.

#include "Unitpfunction.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int precision = int(data[0] % 12) - 2;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    CalculateStr(text, precision);
    return 0;
}
