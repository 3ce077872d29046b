#pragma once
// Options of the entry operations, with the defaults the program keeps.

#include "KARTypes.h"

struct TKAROptions {
    bool Recurse = true;
    TKARStorePathMode StorePath = spRelativePath;
    TKARFileShareMode ShareMode = smShareDenyNone;
    TKAROverwriteMode OverwriteMode = omAlways;
    bool CreateDirs = true;
    bool ReplaceReadOnly = true;
    bool SetAttributes = true;
    int SearchAttr = 10431; // 0x28BF
    bool FlushBuffers = true;
    bool OEMFileNames = true;

    void Assign(const TKAROptions &other) { *this = other; }
};

// Share mode as the file-open flag of the original class library.
int ShareModeToInt(TKARFileShareMode mode);
