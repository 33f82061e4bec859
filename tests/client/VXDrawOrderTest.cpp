// The draw order's sort against the pairwise exchange sort it stands for, ties above all.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "client/VXDrawOrder.h"

namespace {

// The sort as written: for each place, every later smaller key is swapped in.
void LiteralSort(std::vector<int32_t>& keys, std::vector<uint32_t>& values) {
    // Each swap happens as soon as a smaller key is met, not after a search for the smallest, and
    // the strict comparison leaves equal keys alone. Those two choices decide where ties end up,
    // so changing either changes the reference order.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j)
            if (keys[j] < keys[i]) {
                std::swap(keys[i], keys[j]);
                std::swap(values[i], values[j]);
            }
}

// The values start as 0 to n - 1, so after sorting they tell which input entry landed in each
// place. Keys alone could not show two equal entries trading places.
void ExpectSameOrder(const std::vector<int32_t>& input, const char* what) {
    std::vector<int32_t> expectKeys = input, keys = input;
    std::vector<uint32_t> expectValues(input.size()), values(input.size());
    std::iota(expectValues.begin(), expectValues.end(), 0u);
    std::iota(values.begin(), values.end(), 0u);
    LiteralSort(expectKeys, expectValues);
    VXExchangeSortByKey(keys.data(), values.data(), keys.size());
    EXPECT_EQ(keys, expectKeys) << what << ", " << input.size() << " entries";
    EXPECT_EQ(values, expectValues) << what << ", " << input.size() << " entries";
}

} // namespace

TEST(VXDrawOrder, EqualKeysEndWhereTheExchangeSortLeavesThem) {
    // The smallest cases by hand: the smaller key's swap moves the first of two equal keys
    // behind the second.
    std::vector<int32_t> keys{2, 2, 1};
    std::vector<uint32_t> values{0, 1, 2};
    // At i = 0 the second 2 is not smaller, then the 1 trades places with the first 2, giving
    // values 2, 1, 0. A stable sort would give 2, 0, 1.
    VXExchangeSortByKey(keys.data(), values.data(), keys.size());
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(values, (std::vector<uint32_t>{2, 1, 0}));
    // An empty list may come with null pointers, so a count of 0 must touch neither.
    VXExchangeSortByKey(nullptr, nullptr, 0);
}

TEST(VXDrawOrder, RandomKeysWithManyTiesMatchTheLiteralSort) {
    std::mt19937 random(20261213);
    struct Case {
        size_t count;
        int32_t spread; // keys drawn from [base, base + spread)
        int32_t base;
    };
    // A spread far below the count forces ties, and a spread of 1 makes all keys equal. INT32_MAX
    // - 6 with spread 7 reaches exactly INT32_MAX without overflow.
    const Case cases[] = {
        {1, 1, 0},       {2, 2, 0},     {3, 2, 0},       {7, 3, 0},         {8, 2, 0},
        {9, 3, -1},      {16, 4, 0},    {17, 2, 100},    {31, 5, 0},        {64, 8, -4},
        {200, 3, 300},   {200, 16, 0},  {200, 200, 0},   {201, 40, INT32_MIN}, {333, 7, INT32_MAX - 6},
        {1000, 10, 0},   {1000, 1, 5},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 20; ++round) {
            std::vector<int32_t> keys(c.count);
            for (int32_t& k : keys)
                k = c.base + int32_t(random() % uint32_t(c.spread));
            ExpectSameOrder(keys, "random");
        }
}

TEST(VXDrawOrder, RunsAndTurnsMatchTheLiteralSort) {
    for (size_t n : {5u, 12u, 40u, 257u}) {
        std::vector<int32_t> up(n), down(n), zigzag(n), steps(n);
        for (size_t i = 0; i < n; ++i) {
            up[i] = int32_t(i);
            down[i] = int32_t(n - i);
            // For n = 5 this gives 0, 4, 2, 2, 4: direction changes and ties together.
            zigzag[i] = int32_t(i % 2 ? n - i : i);
            steps[i] = int32_t((n - i) / 3);
        }
        ExpectSameOrder(up, "ascending");
        ExpectSameOrder(down, "descending");
        ExpectSameOrder(zigzag, "zigzag");
        ExpectSameOrder(steps, "descending steps of three");
    }
}
