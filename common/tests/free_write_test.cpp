// Free-form writing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "io.h"

namespace kx {
namespace {

TEST(FreeWrite, ColumnsOfEachKind) {
    struct Case {
        float v;
        const char* want;
    } reals[] = {
        {0.5f, "       0.5000000"},       {2.0e7f, "  2.0000000E+007"}, {12345678.0f, "  1.2345678E+007"},
        {0.0f, "       0.0000000"},       {-1.25f, "      -1.2500000"}, {999999.0f, "  999999.0000000"},
        {1000000.0f, "  1.0000000E+006"}, {0x1p-11f, "       0.0004883"}, {0x1p-12f, "  2.4414063E-004"},
        {-3.0e-20f, " -2.9999999E-020"},
    };
    for (const Case& c : reals) EXPECT_EQ(freeReal(c.v), c.want) << c.v;

    char buf[256] = {};
    std::FILE* f = fmemopen(buf, sizeof buf, "w");
    Sink s(f);
    freeWrite(s, "Number", std::int32_t{-3}, Real(0.5f));
    std::fclose(f);
    EXPECT_STREQ(buf, "Number          -3       0.5000000\r\n");

    // The same items appended to a text, behind what it holds.
    std::string text = "x\r\n";
    freeText(text, "Number", std::int32_t{-3}, Real(0.5f));
    freeText(text, " ");
    EXPECT_EQ(text, "x\r\nNumber          -3       0.5000000\r\n \r\n");
}

// The fixed form is worked out in integers; the fields of the layouts, from
// the exact decimal digits of the value, are the reference.
TEST(FreeWrite, FixedFormMatchesTheFieldsEverywhereInItsRange) {
    // Exactly half-way cases round away from zero.
    EXPECT_EQ(freeReal(0x1p-8f), "       0.0039063");  // 0.00390625
    EXPECT_EQ(freeReal(-0x1p-8f), "      -0.0039063");
    EXPECT_EQ(freeReal(999999.9375f), "  999999.9375000");
    EXPECT_EQ(freeReal(0.1f), "       0.1000000");  // 0.100000001490116...

    std::vector<float> values;
    std::uint32_t state = 12345;
    for (int e = -11; e <= 19; ++e) {  // every binade from 2**-11 to below 10**6
        for (std::uint32_t k = 0; k < 3000; ++k) {
            state = state * 1664525u + 1013904223u;
            for (std::uint32_t mant : {k, (1u << 23) - 1 - k, state >> 9})
                values.push_back(std::ldexp(1.0f + std::ldexp(float(mant), -23), e));
        }
    }
    int checked = 0;
    for (float v : values) {
        if (!(v >= 0x1p-11f && v < 1000000.0f)) continue;
        for (float x : {v, -v}) {
            ASSERT_EQ(freeReal(x), freeRealPlain(x)) << x;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500000);
}

TEST(FreeWrite, ALongWriteGoesOnAtColumn1024) {
    std::vector<Real> v;
    std::vector<FreeItem> items;
    for (int k = 1; k <= 65; ++k) {
        v.push_back(real(k));
        items.emplace_back(real(k));
    }
    std::string both[2];
    for (int way = 0; way < 2; ++way) {
        char buf[2048] = {};
        std::FILE* f = fmemopen(buf, sizeof buf, "w");
        Sink s(f);
        if (way == 0) freeWriteReals(s, v.data(), v.size());
        if (way == 1) freeWriteItems(s, items.data(), items.size());
        std::fclose(f);
        both[way] = buf;
    }
    EXPECT_EQ(both[0], both[1]);
    // 64 items of 16 columns fill a line; the 65th starts the next.
    ASSERT_EQ(both[0].size(), 1024u + 2 + 16 + 2);
    EXPECT_EQ(both[0].substr(1008, 18), "      64.0000000\r\n");
    EXPECT_EQ(both[0].substr(1026), "      65.0000000\r\n");
}

}  // namespace
}  // namespace kx
