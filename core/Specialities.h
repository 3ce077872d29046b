#pragma once
// The 18 specialities (专业) of the speciality mask CheckStatus, in the
// mask's bit order. Bits 0x800 and 0x4000 belong to none.

#include <array>

struct Speciality {
    unsigned bit;
    const char *caption; // UTF-8
};

constexpr std::array<Speciality, 18> Specialities{{
    {0x1, "土建"},        {0x2, "电气"},     {0x4, "空调"},     {0x8, "电梯"},         {0x10, "水暖"},
    {0x20, "钢构"},       {0x40, "幕墙"},    {0x80, "桩基"},    {0x100, "安全"},       {0x200, "监理"},
    {0x400, "市政"},      {0x1000, "消防"},  {0x2000, "优质工程"}, {0x8000, "智能"},  {0x10000, "质量监督档案"},
    {0x20000, "增补"},    {0x40000, "省优路灯"}, {0x80000, "通病防治"},
}};

// All 18 bits.
constexpr unsigned AllSpecialityBits = 0xFB7FF;
