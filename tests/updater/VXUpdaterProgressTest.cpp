#include "updater/VXUpdaterProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Text(const VXString& s) { return std::u16string(s.GetBuffer()); }

} // namespace

TEST(VXUpdaterProgress, RateText) {
    EXPECT_EQ(Text(VXUpdaterProgress::FormatRate(VXPHASE_DOWNLOAD, 0)), u"Download rate:(estimating...)");
    EXPECT_EQ(Text(VXUpdaterProgress::FormatRate(VXPHASE_UNPACK, 0)), u"Unpack rate:(estimating...)");
    EXPECT_EQ(Text(VXUpdaterProgress::FormatRate(VXPHASE_DOWNLOAD, 1536)), u"Download rate: 1.50 KB/S");
    EXPECT_EQ(Text(VXUpdaterProgress::FormatRate(VXPHASE_UNPACK, 1)), u"Unpack rate: 0.00 KB/S");
    EXPECT_EQ(Text(VXUpdaterProgress::FormatRate(VXPHASE_DOWNLOAD, 0xFFFFFFFFu)), u"Download rate: 4194304.00 KB/S");
}

TEST(VXUpdaterProgress, TimeLeftAddsBothPartsAndNeverGoesBelowZero) {
    struct Case {
        VXProgressCounters c;
        int32_t h, m, s;
    };
    const Case cases[] = {
        {{1024, 0, 1024ull * 10925, 0, 0}, 3, 2, 5},              // 10925 s: 03:02:05
        {{1024, 2048, 1024ull * 100, 1024ull * 40, 0}, 0, 1, 50},  // 60 s download + 50 s unpack
        {{0, 0, 1 << 30, 0, 0}, 0, 0, 0},                          // no rate: no estimate
        {{1024, 1024, 1000, 5000, 9000}, 0, 0, 0},                 // counters past the total count 0
        {{1, 0, 1ull << 40, 0, 0}, 305419896, 36, 16},             // 2^40 s: hours far past a day
    };
    for (const Case& k : cases) {
        VXTimeLeftValue t = VXUpdaterProgress::TimeLeft(k.c);
        EXPECT_EQ(t.hours, k.h);
        EXPECT_EQ(t.minutes, k.m);
        EXPECT_EQ(t.seconds, k.s);
    }
}

TEST(VXUpdaterProgress, CountDownBorrows) {
    struct Case {
        VXTimeLeftValue before, after;
    };
    const Case cases[] = {
        {{3, 2, 5}, {3, 2, 4}},
        {{3, 2, 0}, {3, 1, 59}},
        {{3, 0, 0}, {2, 59, 59}},
        {{0, 0, 1}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}}, // the end stays at zero
    };
    for (const Case& k : cases) {
        VXTimeLeftValue t = k.before;
        VXUpdaterProgress::CountDown(t);
        EXPECT_EQ(t.hours, k.after.hours);
        EXPECT_EQ(t.minutes, k.after.minutes);
        EXPECT_EQ(t.seconds, k.after.seconds);
    }
}

TEST(VXUpdaterProgress, ShowProgressEstimatesCountsDownAndEstimatesAgainAfterSixtyTicks) {
    VXUpdaterProgress p;
    VXProgressCounters c{1024, 0, 1024ull * 10925, 0, 0};
    EXPECT_EQ(Text(p.ShowProgress(c)), u"0% of total, Download rate: 1.00 KB/S, Time left: 03:02:05");
    EXPECT_EQ(p.estimate, 0);
    EXPECT_EQ(Text(p.ShowProgress(c)), u"0% of total, Download rate: 1.00 KB/S, Time left: 03:02:04");
    for (int i = 0; i < 58; ++i)
        p.ShowProgress(c);
    EXPECT_EQ(p.estimate, 0);
    p.ShowProgress(c); // the 60th countdown tick
    EXPECT_EQ(p.estimate, 1);
    EXPECT_EQ(p.ticks, 0);
    // A new estimate replaces all three numbers: 45 s after 1:20:00 shows 00:00:45.
    p.time = {1, 20, 0};
    c.downloaded = c.totalZip - 45 * 1024;
    p.SetTotalPercent(37);
    EXPECT_EQ(Text(p.ShowProgress(c)), u"37% of total, Download rate: 1.00 KB/S, Time left: 00:00:45");
}

TEST(VXUpdaterProgress, WithoutARateTheEstimateIsRepeatedEachTick) {
    VXUpdaterProgress p;
    p.phase = VXPHASE_UNPACK;
    VXProgressCounters c{4096, 0, 1 << 20, 0, 0}; // download has a rate, unpacking not yet
    EXPECT_EQ(Text(p.ShowProgress(c)), u"0% of total, Unpack rate:(estimating...), Time left: 00:04:16");
    EXPECT_EQ(p.estimate, 1);
    c.unpackRate = 8192;
    p.ShowProgress(c);
    EXPECT_EQ(p.estimate, 0);
}

TEST(VXUpdaterProgress, TotalPercentCountsEachPackTwice) {
    const uint64_t zips[] = {1000, 3000};
    struct Case {
        int32_t index, phase;
        uint64_t bytes;
        int32_t percent;
    };
    const Case cases[] = {
        {0, VXPHASE_DOWNLOAD, 0, 0},
        {0, VXPHASE_DOWNLOAD, 800, 10},   // 800 / 8000
        {0, VXPHASE_UNPACK, 500, 18},     // (1000 + 500) / 8000 = 18.75
        {1, VXPHASE_DOWNLOAD, 1000, 37},  // (2000 + 1000) / 8000
        {1, VXPHASE_UNPACK, 3000, 100},
        {1, VXPHASE_UNPACK, 999999, 100}, // held at 100
        {-1, VXPHASE_UNPACK, 400, 5},     // the updater's own pack: no entry
        {5, VXPHASE_UNPACK, 0, 100},      // past the list: every pack before counts
    };
    for (const Case& k : cases)
        EXPECT_EQ(VXUpdaterProgress::TotalPercent(zips, 2, k.index, k.phase, k.bytes), k.percent)
            << k.index << " " << k.phase << " " << k.bytes;
    EXPECT_EQ(VXUpdaterProgress::TotalPercent(zips, 0, 0, VXPHASE_DOWNLOAD, 5), -1);
    const uint64_t zero[] = {0, 0};
    EXPECT_EQ(VXUpdaterProgress::TotalPercent(zero, 2, 0, VXPHASE_DOWNLOAD, 5), -1);
    const uint64_t huge[] = {~0ull / 4, ~0ull / 4}; // 100 x done does not overflow
    EXPECT_EQ(VXUpdaterProgress::TotalPercent(huge, 2, 1, VXPHASE_DOWNLOAD, 0), 50);

    VXUpdaterProgress p;
    p.SetTotalPercent(-1);
    EXPECT_EQ(Text(p.totalText), u"0% of total");
    p.SetTotalPercent(100);
    EXPECT_EQ(Text(p.totalText), u"100% of total");
}

// An unpacking's share of its pack's ZipSize: by the files' byte figures, whatever they count
// (here plain bytes, five times the packed size), by files when the pack gives no figures, and
// the whole size once the last file is passed.
TEST(VXUpdaterProgress, AnUnpackingCoversItsPackSizeByItsEnd) {
    struct Case {
        uint64_t figurePassed, figureTotal;
        uint32_t files, fileCount;
        uint64_t share;
    };
    const Case cases[] = {
        {0, 5000, 0, 4, 0},
        {1250, 5000, 1, 4, 250},
        {5000, 5000, 4, 4, 1000},
        {6000, 5000, 4, 4, 1000}, // figures past their total: held at the size
        {0, 0, 1, 4, 250},        // no figures: by files
        {0, 0, 4, 4, 1000},
        {0, 0, 0, 0, 1000},       // an empty pack is unpacked at once
    };
    for (const Case& c : cases)
        EXPECT_EQ(VXUpdaterProgress::UnpackShare(1000, c.figurePassed, c.figureTotal, c.files, c.fileCount), c.share)
            << c.figurePassed << "/" << c.figureTotal << ", " << c.files << "/" << c.fileCount;
}

TEST(VXUpdaterProgress, DownloadPercentNeverDividesByZero) {
    struct Case {
        int32_t position, total, bar, max, percent;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},                            // total 0 shows 0 %
        {512, 1024, 512, 1024, 50},                 // below 1 MiB the bar counts bytes, as the percent
        {524288, 1048576, 512, 1024, 50},           // from 1 MiB on, KiB
        {16777214, 33554430, 16383, 32767, 49},     // below the limit: exact bytes
        {16777215, 33554430, 16383, 32767, 49},     // at the limit: KiB
        {20000000, 1000, 20000000, 1000, 100},      // total below 1 KiB past the limit: held at 100
        {2000, 1000, 2000, 1000, 100},
        {300, 1000, 300, 1000, 30},                 // never 0 of 0 KiB, which is drawn full
        {-1, 1000, 0, 1000, 0},                     // a position of -1 shows 0 %
        {100, -5, 0, -1, 0},
        {INT32_MAX, INT32_MAX, 2097151, 2097151, 100},
    };
    for (const Case& k : cases) {
        VXUpdaterProgress::Download d = VXUpdaterProgress::DownloadPercent(k.position, k.total);
        EXPECT_EQ(d.barPosition, k.bar) << k.position << "/" << k.total;
        EXPECT_EQ(d.barMaximum, k.max) << k.position << "/" << k.total;
        EXPECT_EQ(d.percent, k.percent) << k.position << "/" << k.total;
    }
    EXPECT_EQ(VXUpdaterProgress::UnpackPercent(3, 4), 75);
    EXPECT_EQ(VXUpdaterProgress::UnpackPercent(9, 4), 100);
    EXPECT_EQ(VXUpdaterProgress::UnpackPercent(0, 0), 0);
}
