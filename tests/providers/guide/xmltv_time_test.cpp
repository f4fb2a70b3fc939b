/*
 * Checks parseXmltvTime against a table of texts, each paired with the UTC instant it must give or
 * with nullopt when it is no time. Expected values are built from UTC fields, so the outcome does
 * not depend on the machine's time zone.
 */
#include "app/providers/guide/xmltv_time.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// Keeps the optional, so a row compares directly with the parser's result. Impossible fields here
// would turn into nullopt and silently expect a failure.
std::optional<Instant> utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return Instant::fromUtcFields(year, month, day, hour, minute, second);
}

TEST(ParseXmltvTime, ReadsEveryFormOfTheFormat)
{
    struct Case {
        const char* text;
        std::optional<Instant> expected;
    };
    // An offset is subtracted: 20:30 at -0530 is 02:00 UTC the next day. Missing parts take their
    // lowest value, so "202401" is midnight on the first of January. Parts must be whole: 12 or 14
    // digits pass and 13 do not. Field ranges are checked with the calendar, so 29 February passes
    // in 2024 and fails in 2023.
    const Case cases[] = {
        {"20240115203000 +0100", utc(2024, 1, 15, 19, 30)},
        {"20240115203000 -0530", utc(2024, 1, 16, 2, 0)},
        {"20240115203000+0100", utc(2024, 1, 15, 19, 30)},
        {"  20240115203000 +0000  ", utc(2024, 1, 15, 20, 30)},
        // No zone, or one the table does not know: UTC.
        {"20240115203000", utc(2024, 1, 15, 20, 30)},
        {"20240115203000 XYZT", utc(2024, 1, 15, 20, 30)},
        {"20240115203000 +01:00", utc(2024, 1, 15, 20, 30)},
        // Zone abbreviations the table covers.
        {"20240115203000 BST", utc(2024, 1, 15, 19, 30)},
        {"20240115203000 cest", utc(2024, 1, 15, 18, 30)},
        {"20240115203000 EST", utc(2024, 1, 16, 1, 30)},
        {"20240115203000 GMT", utc(2024, 1, 15, 20, 30)},
        // Leading parts of the full form.
        {"202401152030 +0100", utc(2024, 1, 15, 19, 30)},
        {"202401152030", utc(2024, 1, 15, 20, 30)},
        {"2024011520", utc(2024, 1, 15, 20, 0)},
        {"20240115", utc(2024, 1, 15, 0, 0)},
        {"202401", utc(2024, 1, 1, 0, 0)},
        {"200007281733 BST", utc(2000, 7, 28, 16, 33)},
        // Digits past the fourteenth are no zone.
        {"20240115203000000", utc(2024, 1, 15, 20, 30)},
        {"20240229235959", utc(2024, 2, 29, 23, 59, 59)},
        // Not a time.
        {"2024011520300", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"tomorrow", std::nullopt},
        {"20241315203000", std::nullopt},
        {"20230229120000", std::nullopt},
        {"20240115246000", std::nullopt},
        {"20240115206000", std::nullopt},
        {"2024-01-15 20:30", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseXmltvTime(QByteArrayView(c.text)), c.expected) << c.text;
}

} // namespace
} // namespace tavelin
