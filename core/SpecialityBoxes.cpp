/*
 * Serves the wizard's speciality boxes from one fixed table, and keeps the last chosen mask in the
 * settings file under SysProperty/LastCheckStatus, reading and writing it through a new TIniFile
 * on each call.
 */
#include "SpecialityBoxes.h"

#include "AppFolder.h"
#include "TIniFile.h"

const std::array<SpecialityBoxes::Box, 18> &SpecialityBoxes::Boxes() {
    // Built once, on the first call. The rows run in the grid's tab order rather than in bit
    // order, so 0x100 comes after 0x2000. The 18 bits together make AllSpecialityBits, 0xFB7FF.
    static const std::array<Box, 18> boxes{{
        {"chkTj", "土建", 0x1, 1, 1, "土建部分|显示土建部分文档模板"},
        {"chkDq", "电气", 0x2, 1, 2, "电气工程|显示建筑电气工程文档模板"},
        {"chkKt", "空调", 0x4, 1, 3, "通风与空调工程|显示通风与空调工程文档模板"},
        {"chkDt", "电梯", 0x8, 2, 1, "电梯工程|显示电梯工程文档模板"},
        {"chkJps", "水暖", 0x10, 2, 2, "建筑给水排水及采暖工程|显示建筑给水排水及采暖工程文档模板"},
        {"chkGjg", "钢结构", 0x20, 2, 3, "钢结构|显示钢结构文档模板"},
        {"chkMq", "幕墙", 0x40, 3, 1, "幕墙工程|显示幕墙工程文档模板"},
        {"chkZj", "桩基", 0x80, 3, 2, "桩基工程|显示桩基工程文档模板"},
        {"chkJl", "监理", 0x200, 3, 3, ""},
        {"chkSz", "市政", 0x400, 4, 1, ""},
        {"chkXf", "消防", 0x1000, 4, 2, ""},
        {"chkYzgc", "优质工程", 0x2000, 4, 3, ""},
        {"chkAq", "安全管理", 0x100, 5, 1, ""},
        {"chkZn", "智能建筑", 0x8000, 5, 2, ""},
        {"chkZljd", "质量监督档案", 0x10000, 5, 3, ""},
        {"chkSyld", "省优路灯", 0x40000, 6, 1, ""},
        {"chkTb", "通病防治", 0x80000, 6, 2, ""},
        {"chkZb", "增补表格", 0x20000, 6, 3, ""},
    }};
    return boxes;
}

unsigned SpecialityBoxes::ReadLastCheckStatus() {
    // The stored integer is cast back to unsigned, so a mask written by WriteLastCheckStatus comes
    // back unchanged. A missing key yields 0.
    return unsigned(TIniFile(AppFolder::settingsFile())
                        .ReadInteger(QStringLiteral("SysProperty"), QStringLiteral("LastCheckStatus"), 0));
}

void SpecialityBoxes::WriteLastCheckStatus(unsigned mask) {
    TIniFile(AppFolder::settingsFile())
        .WriteInteger(QStringLiteral("SysProperty"), QStringLiteral("LastCheckStatus"), int(mask));
}
