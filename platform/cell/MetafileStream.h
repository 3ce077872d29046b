#pragma once
// The metafile players read their records through the program's byte
// cursor; this is its name in their code.

#include "ByteReader.h"

using MetafileStream = ByteReader;
