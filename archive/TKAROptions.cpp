/*
 * Maps each share mode to its open flag; any value outside the enum gets 0x40.
 */
#include "TKAROptions.h"

int ShareModeToInt(TKARFileShareMode mode) {
    switch (mode) {
    case smShareCompat: return 0;
    case smShareExclusive: return 0x10;
    case smShareDenyWrite: return 0x20;
    case smShareDenyRead: return 0x30;
    case smShareDenyNone: return 0x40;
    }
    return 0x40;
}
