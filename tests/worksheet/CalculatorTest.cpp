// The expression calculator: values of formulas, the texts CalculateStr
// leaves, and formulas that must fail without harm.

#include "Unitpfunction.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The value StrToReal(text, true) gives, as the calculator writes numbers;
// nothing when it fails.
std::optional<std::string> Value(const std::string &text) {
    // StrToReal reports a formula it cannot evaluate by throwing ECalcError; catching it here lets
    // each failing formula show up as an empty optional in the table below.
    try {
        return CalcNumberText(StrToReal(text, true));
    } catch (const ECalcError &) {
        return std::nullopt;
    }
}

// One formula and the text Value should give for it; nullopt means evaluation must fail. For
// example, "2*-3" fails because a sign right after an operator is refused, while "2*(-3)" gives
// "-6".
struct ValueCase {
    const char *text;
    std::optional<std::string> value;
};

TEST(CalculatorTest, FormulaValues) {
    const ValueCase cases[] = {
        {"1+2*3", "7"},
        {"8/2/2", "2"},
        {"-3+5", "2"},
        {"2*(-3)", "-6"},
        {"2*-3", std::nullopt},
        {"(1+2)*(3+4)", "21"},
        {"SQRT(16)+ABS(-2)", "6"},
        {"2*PI", "6.28318530717958"},
        {"1E-3*2", "0.002"},
        {"1E+3", "1000"},
        {"1E+3*2", std::nullopt},
        {"IF(3>2,10,20)", "10"},
        {"IF((3>2),10,20)", "10"},
        {"if(3>2,10,20)", "10"},
        {"IF(3>=2,10,20)", std::nullopt},
        {"IF(1>2 OR 2>1,10,20)", "10"},
        {"IF(1>2 OR 2>1 AND 1>2,10,20)", "20"},
        {"(3>2)", std::nullopt},
        {"POWER(2,3)", "8"},
        {"POWER(-2,3)", "-8"},
        {"1+POWER(-2,3)", "-7"},
        {"POWER(0,2)", "0"},
        {"POWER(0,-1)", std::nullopt},
        {"POWER(0,0)", std::nullopt},
        {"POWER(-8,1/3)", std::nullopt},
        {"STRCOMP(\"abc\",\"abd\")", "-1"},
        {"STRCOMP(\"abc\",\"abc\")", "0"},
        {"STRCOMP(\"abd\",\"abc\")", "1"},
        {"POST(\"b\",\"abc\")", "2"},
        {"POST(\"x\",\"abc\")", "0"},
        {"LENGTH(\"\xB0\xA1\xB0\xA2\")", "4"}, // two Chinese characters
        {"1/0", std::nullopt},
        {"LN(0)", std::nullopt},
        {"SQRT(-1)", std::nullopt},
        {"EXP(1000)", std::nullopt},
        {"1E200*1E200", std::nullopt},
        {"C(2.1)", "3"},
        {"CEIL(-2.5)", "-2"},
        {"C(1E12)", std::nullopt},
        {"FRAC(-2.5)", "-0.5"},
        {"INT(-2.5)", "-2"},
        {"SQR(3)", "9"},
        // A call whose assumed name would begin before the text.
        {"ER(2,3)", std::nullopt},
        {"1+ER(2,3)", std::nullopt},
        {"F(2)", std::nullopt},
        {"(1+2", std::nullopt},
        {"1+2)", std::nullopt},
        {"0.00001", "1E-5"},
        {"1E20", "1E20"},
        {"0.0001", "0.0001"},
        {"123456789012345", "123456789012345"},
        {"1E15", "1E15"},
    };
    // Each failure message carries the formula text, so a broken row can be found without counting
    // rows.
    for (const ValueCase &c : cases)
        EXPECT_EQ(Value(c.text), c.value) << c.text;
}

// precision is the digit count passed to CalculateStr, ok is its return value, and result is the
// text it leaves behind. Rounding is half up: "2.675" at 2 gives "2.68" but "-2.675" gives
// "-2.67", and "-0.001" at 2 loses its sign as "0.00". Precision 9 and -1 both give fifteen digits
// for 1/3.
struct TextCase {
    const char *text;
    int precision;
    bool ok;
    const char *result;
};

TEST(CalculatorTest, CalculateStrTexts) {
    const TextCase cases[] = {
        {"50%", 4, true, "0.5000"},
        {"3+50%", 2, true, "3.50"},
        {"2.675", 2, true, "2.68"},
        {"-2.675", 2, true, "-2.67"},
        {"2.5", 0, true, "3"},
        {"-2.5", 0, true, "-2"},
        {"0.125", 2, true, "0.13"},
        {"1000000000.5", 0, true, "1000000001"},
        {"-0.001", 2, true, "0.00"},
        {"1/3", 9, true, "0.333333333333333"},
        {"1/3", -1, true, "0.333333333333333"},
        {"1 + 2", 0, true, "3"},
        {"1+\r\n2", 5, true, "3.00000"},
        {"1+", 0, false, "1+"},
        {"9.5+0.5", 5, true, "10.00000"},
        // A quoted "(" opens no group, and quoted blanks count.
        {"STRCOMP(\"a(b\",\"a(b\")", 0, true, "0"},
        {"LENGTH(\"a b\")", 0, true, "3"},
        {"POST(\"%\",\"a%\")", 0, true, "2"},
        {"C(1E12)", 0, false, "C(1E12)"},
        {"EXP(1000)", 5, false, "EXP(1000)"},
        {"ER(2,3)", 5, false, "ER(2,3)"},
        {"", 4, false, ""},
    };
    for (const TextCase &c : cases) {
        // CalculateStr rewrites its argument in place, so each case works on a copy rather than on
        // the literal in the table.
        std::string text = c.text;
        EXPECT_EQ(CalculateStr(text, c.precision), c.ok) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

// The same call taking a QString: each of the two Chinese characters counts two, as the
// std::string case with LENGTH gives 4, so LENGTH plus 1 gives 5.
TEST(CalculatorTest, ProgramTextTravelsAsGb18030) {
    QString text = QStringLiteral("LENGTH(\"合格\")+1");
    ASSERT_TRUE(CalculateStr(text, 0));
    EXPECT_EQ(text, QStringLiteral("5"));
    // A failure hands the text back with its characters intact.
    text = QStringLiteral("合格 1");
    EXPECT_FALSE(CalculateStr(text, 0));
    EXPECT_EQ(text, QStringLiteral("合格1"));
}

// Helpers that the tables above never reach.
TEST(CalculatorTest, UnusedHelpers) {
    std::string text = "\"abc\"";
    // SetstrFunc strips one pair of enclosing double quotes and returns false for text that is not
    // quoted.
    EXPECT_TRUE(SetstrFunc(text));
    EXPECT_EQ(text, "abc");
    text = "abc";
    EXPECT_FALSE(SetstrFunc(text));

    // IfFuncDRS splits condition;then;else on semicolons. A true condition picks the second part,
    // and CACULATE2(1/3) there is evaluated to two decimals, giving "0.33". A false condition
    // picks the third part.
    text = "3>2;CACULATE2(1/3);second";
    EXPECT_TRUE(IfFuncDRS(text));
    EXPECT_EQ(text, "0.33");
    text = "3<2;first;second";
    EXPECT_TRUE(IfFuncDRS(text));
    EXPECT_EQ(text, "second");
    // Exactly three parts are required: two parts or four parts make the call return false.
    text = "3<2;first";
    EXPECT_FALSE(IfFuncDRS(text));
    text = "3<2;a;b;c";
    EXPECT_FALSE(IfFuncDRS(text));
}

} // namespace
