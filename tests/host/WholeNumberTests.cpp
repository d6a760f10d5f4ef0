/*
 * Checks parseWholeNumber against a table: it accepts only an optional minus followed by decimal
 * digits, with leading zeros allowed; signs, spaces, fractions, exponents and hex give nothing.
 */
#include "tools/host/WholeNumber.h"

#include <gtest/gtest.h>

namespace
{
// One reading for every whole number zelpad takes: options, note fields and automation positions.
TEST (WholeNumberTest, ReadsPlainDigitsWithAnOptionalMinusAndNothingElse)
{
    struct Case
    {
        const char* text;
        std::optional<juce::int64> expected;
    };
    // Fifteen nines are read with either sign, but 1000000000000000 is refused, so the size limit
    // lies between them.
    const Case cases[] {
        { "0", 0 },
        { "48000", 48000 },
        { "-1", -1 },
        { "007", 7 },
        { "999999999999999", 999999999999999 },
        { "-999999999999999", -999999999999999 },
        { "1000000000000000", std::nullopt },
        { "48000.5", std::nullopt },
        { "1e3", std::nullopt },
        { "+5", std::nullopt },
        { " 5", std::nullopt },
        { "5 ", std::nullopt },
        { "0x10", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "--5", std::nullopt },
        { "5-", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zel::host::parseWholeNumber (c.text), c.expected) << "'" << c.text << "'";
}
} // namespace
