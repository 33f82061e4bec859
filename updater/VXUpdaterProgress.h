// The arithmetic behind the updater window's progress texts and bars: the rate text, the time
// left with its once-a-second countdown between estimates, the total percent over every pack's
// download and unpacking, and the percents of one download and one unpacking. No window here:
// VXUpdaterApp feeds it the downloader's and unpacker's counters and shows what it answers.
#pragma once

#include "core/VXString.h"

#include <cstddef>
#include <cstdint>

enum VXUpdaterPhase : int32_t { VXPHASE_DOWNLOAD = 0, VXPHASE_UNPACK = 1 };

struct VXTimeLeftValue {
    int32_t hours = 0, minutes = 0, seconds = 0;
};

// What the rate and time-left line needs from the downloader and the unpacker.
struct VXProgressCounters {
    uint32_t downloadRate = 0; // bytes per 1024 ms
    uint32_t unpackRate = 0;
    uint64_t totalZip = 0;     // sum of ZipSize of the newer versions
    uint64_t downloaded = 0;   // bytes the downloader received
    uint64_t unpacked = 0;     // bytes the unpacker read from the packs
};

class VXUpdaterProgress {
public:
    static constexpr int32_t kTicksPerEstimate = 60;

    // "Download rate: %0.02f KB/S", or "Download rate:(estimating...)" for a rate of 0;
    // "Unpack" in the unpack phase.
    static VXString FormatRate(int32_t phase, uint32_t rate);
    // The seconds the rest takes at the current rates; a part whose rate is 0 adds nothing,
    // and a counter past the total counts as nothing left.
    static VXTimeLeftValue TimeLeft(const VXProgressCounters& counters);
    // One second less, borrowing from minutes and hours; below 00:00:00 it stays at zero.
    static void CountDown(VXTimeLeftValue& time);
    // "%s, %s, Time left: %02d:%02d:%02d".
    static VXString DetailLine(const VXChar* totalText, const VXChar* rateText, const VXTimeLeftValue& time);

    // Total percent: every pack counts twice (download and unpacking), by its ZipSize. -1 when
    // the total is 0 (nothing to show); else 0..100. index may be -1 (the updater's own pack)
    // or past the list (no entry: counts 0).
    static int32_t TotalPercent(const uint64_t* zipSizes, size_t count, int32_t index, int32_t phase,
                                uint64_t bytes);
    // The part of a pack's ZipSize that its unpacking has covered, for TotalPercent's unpack
    // bytes: the files' byte figures passed over the pack's whole figure, or the files passed
    // over the file count when the pack gives no figures. So the share is the whole ZipSize
    // once the last file is unpacked, whatever the figures count.
    static uint64_t UnpackShare(uint64_t zipSize, uint64_t figurePassed, uint64_t figureTotal, uint32_t filesPassed,
                                uint32_t fileCount);
    // A download at position of total: the bar in KiB (position >> 10 of total >> 10; in bytes
    // for a total below 1 MiB) and the percent in 0..100 (0 for a total of 0 or less).
    struct Download {
        int32_t barPosition, barMaximum, percent;
    };
    static Download DownloadPercent(int32_t position, int32_t total);
    // files done x 100 / file count in 0..100 (0 without files).
    static int32_t UnpackPercent(uint32_t filesDone, uint32_t fileCount);

    // The window's state between ticks.
    int32_t phase = VXPHASE_DOWNLOAD;
    int32_t estimate = 1; // 1: estimate anew at the next tick
    int32_t ticks = 0;    // ticks since the last estimate
    VXTimeLeftValue time;
    VXString rateText;
    VXString totalText{u"0% of total"};

    // Sets the total-percent text ("%d%% of total"); percent as TotalPercent gives it (-1 keeps
    // the text).
    void SetTotalPercent(int32_t percent);
    // The line as it stands, with no tick counted.
    VXString Line() const { return DetailLine(totalText.GetBuffer(), rateText.GetBuffer(), time); }
    // One tick of the progress line (timer 802, and the starts of a download or an unpacking):
    // counts down, or estimates anew when the flag asks or after 60 ticks. Returns the line.
    VXString ShowProgress(const VXProgressCounters& counters);
};
