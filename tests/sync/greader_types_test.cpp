/*
 * Checks that an item id reads to the same 64-bit value from its long tag form (16 hex digits) or
 * its decimal form, that the long form written back reads to the same id, and which API roots a
 * typed server address yields.
 */
#include "sync/greader_types.h"

#include <gtest/gtest.h>

#include <limits>

TEST(GreaderIds, BothFormsReadToTheSameBits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> id;
    };
    // Decimal 18446744073709551615 is 2^64−1 and reads as -1 in two's complement; one more digit
    // of hex, or 2^64 in decimal, no longer fits and yields no id.
    const Case cases[] = {
        {"tag:google.com,2005:reader/item/0005d6f3c2a1b001", 0x0005d6f3c2a1b001},
        {"1641234567890123", 1641234567890123},
        // Decimal ids past the signed range (unsigned on the wire) and negative ones are the
        // same 64 bits.
        {"tag:google.com,2005:reader/item/ffffffffffffffff", -1},
        {"18446744073709551615", -1},
        {"-1", -1},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"tag:google.com,2005:reader/item/", std::nullopt},
        {"tag:google.com,2005:reader/item/xyz", std::nullopt},
        {"tag:google.com,2005:reader/item/10000000000000000", std::nullopt},
        {"18446744073709551616", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseItemId(c.text), c.id) << c.text;
    // The round trip covers zero, a negative id and the most negative one.
    for (const std::int64_t id : {std::int64_t{0}, std::int64_t{1641234567890123}, std::int64_t{-5},
                                  std::numeric_limits<std::int64_t>::min()})
        EXPECT_EQ(ParseItemId(LongItemId(id)), id);
    // 31 is 0x1f, zero-padded to sixteen hex digits.
    EXPECT_EQ(LongItemId(31), "tag:google.com,2005:reader/item/000000000000001f");
}

TEST(GreaderAddress, TypedAddressesGiveApiRootsToTry) {
    using Roots = std::vector<std::string>;
    EXPECT_EQ(ApiRootCandidates("https://rss.example/api/greader.php"),
              Roots{"https://rss.example/api/greader.php"});
    // Surrounding spaces and a known endpoint path after the root are dropped.
    EXPECT_EQ(ApiRootCandidates(" https://rss.example/api/greader.php/accounts/ClientLogin/ "),
              Roots{"https://rss.example/api/greader.php"});
    EXPECT_EQ(ApiRootCandidates("http://127.0.0.1:8080/fr/api/greader.php/reader/api/0/token"),
              Roots{"http://127.0.0.1:8080/fr/api/greader.php"});
    // A bare host yields two roots to try, the api/greader.php path first, then the host itself.
    EXPECT_EQ(ApiRootCandidates("https://rss.example/"),
              (Roots{"https://rss.example/api/greader.php", "https://rss.example"}));
    EXPECT_EQ(ApiRootCandidates("https://reader.example/reader/api/0"),
              (Roots{"https://reader.example/api/greader.php", "https://reader.example"}));
    // Without an http or https scheme and a host, no root is offered.
    for (const char* bad : {"", "rss.example", "ftp://rss.example/", "https://", "https:///x",
                            "file:///api/greader.php"})
        EXPECT_TRUE(ApiRootCandidates(bad).empty()) << bad;
}
