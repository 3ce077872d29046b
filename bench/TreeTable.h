#pragma once
// The fields and key of the project's tree tables, as the benchmarks create
// them: the library table (content, tips) or a project or pattern table
// (Content, LinkResource).

#include "TTable.h"

inline void defineTreeTable(TTable &table, bool library) {
    auto &f = table.FieldDefs();
    f.Add("Pt", ftFloat, 0, true);
    f.Add("Fpt", ftFloat);
    f.Add("Title", ftString, 100);
    f.Add("Type", ftSmallint);
    f.Add("Jj", ftBoolean);
    f.Add("Deleted", ftBoolean);
    f.Add("OriginPt", ftFloat);
    f.Add("TempId", ftInteger);
    f.Add("CreateTime", ftDateTime);
    f.Add("ModifyTime", ftDateTime);
    f.Add("FileName", ftString, 40);
    f.Add(library ? "content" : "Content", ftBlob);
    f.Add(library ? "tips" : "LinkResource", library ? ftMemo : ftBlob);
    table.IndexDefs().Add("", "Pt", ixPrimary | ixUnique);
}
