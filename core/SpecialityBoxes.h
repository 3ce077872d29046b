#pragma once
// The 18 boxes of the speciality choice (the first page of the new-project
// wizard), in tab order, with the mask bit each stands for, and the last
// choice kept in the settings ("LastCheckStatus" in "SysProperty"). The
// navigator builds a new project's mask "CheckStatus" from the boxes.

#include <array>

class SpecialityBoxes {
public:
    struct Box {
        const char *name;    // object name, e.g. "chkTj"
        const char *caption; // UTF-8
        unsigned bit;
        int row, column;  // 1-based place in the grid of three columns
        const char *hint; // "short|long" or empty: tool tip | status-bar text
    };

    static const std::array<Box, 18> &Boxes();

    // "LastCheckStatus" of "SysProperty" in the settings (default 0).
    static unsigned ReadLastCheckStatus();
    // Raises EIniFileException when the settings cannot be written.
    static void WriteLastCheckStatus(unsigned mask);
};
