/*
 * Checks zel::host::parseDecimalNumber against a table of texts. Each text is paired with the
 * double it must yield, or with no value where the text must be refused.
 */
#include "tools/host/DecimalNumber.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One reading for every decimal number zelpad takes: --seconds, --scale and parameter values.
TEST (DecimalNumberTest, ReadsDecimalsAndTakesAValueTooCloseToZeroAsZero)
{
    struct Case
    {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] {
        { "0", 0.0 },
        { "1.5", 1.5 },
        { "-2", -2.0 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "2e3", 2000.0 },
        { "2E-3", 0.002 },
        { "4.9e-324", 4.9e-324 },
        { "1e-400", 0.0 },
        { "-1e-400", -0.0 },
        { "1e400", std::nullopt },
        { "-1e400", std::nullopt },
        { "nan", std::nullopt },
        { "NaN", std::nullopt },
        { "inf", std::nullopt },
        { "-infinity", std::nullopt },
        { "0x10", std::nullopt },
        { "1e", std::nullopt },
        { "+5", std::nullopt },
        { " 5", std::nullopt },
        { "5 ", std::nullopt },
        { "5s", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        { ".", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto read = zel::host::parseDecimalNumber (c.text);
        // ASSERT_EQ ends the test at the first text whose acceptance differs, so an empty expected
        // optional is never dereferenced below.
        ASSERT_EQ (read.has_value(), c.expected.has_value()) << "'" << c.text << "'";
        if (read.has_value())
        {
            EXPECT_EQ (*read, *c.expected) << "'" << c.text << "'";
            // EXPECT_EQ counts 0.0 and -0.0 as equal, so the sign bit is compared separately. Only
            // this check tells "-1e-400" reading as -0.0 apart from it reading as 0.0.
            EXPECT_EQ (std::signbit (*read), std::signbit (*c.expected)) << "'" << c.text << "'";
        }
    }
}
} // namespace
