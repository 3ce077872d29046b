// Key texts: the shortest text that reads back to the same double.

#include "KeyText.h"

#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The German default locale uses a comma as its decimal separator, so these cases show that
// FromDouble writes a point anyway; the saved default is restored afterwards.
TEST(TableKeyTextTest, ShortestTextWithPointWhateverTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::pair<double, const char *> cases[] = {
        {3203.5, "3203.5"}, {12, "12"},          {0, "0"},       {-0.0, "0"},      {-1, "-1"},
        {0.1, "0.1"},       {3203.1, "3203.1"},  {1e-7, "1e-07"}, {123456789012.0, "123456789012"},
        {0.1 + 0.2, "0.30000000000000004"},      {3203.2, "3203.2"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(KeyText::FromDouble(value).toStdString(), text);
        // Each text must also read back to exactly its value; -0.0 compares equal to 0, so its
        // text "0" passes.
        EXPECT_EQ(KeyText::ToDouble(text), value) << text;
    }
    QLocale::setDefault(saved);
}

TEST(TableKeyTextTest, EveryDoubleReadsBackExactly) {
    // A fixed seed gives the same 20,000 bit patterns on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        quint64 bits = random.generate64();
        double value;
        // Raw bits become a double so that subnormals and extreme exponents are covered;
        // infinities and NaNs are skipped.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        const auto back = KeyText::ToDouble(KeyText::FromDouble(value));
        ASSERT_TRUE(back.has_value()) << KeyText::FromDouble(value).toStdString();
        ASSERT_EQ(*back, value) << KeyText::FromDouble(value).toStdString();
    }
}

TEST(TableKeyTextTest, RejectsWhatIsNoKeyText) {
    for (const char *text : {"", " ", "3,5", "abc", "nan", "inf", "1.5x", "0x10", "--1"})
        EXPECT_FALSE(KeyText::ToDouble(text).has_value()) << text;
    // Spaces around a number are accepted, though a space alone is rejected.
    EXPECT_EQ(KeyText::ToDouble(" 12 "), 12);
}

} // namespace
