#include "updater/VXUpdaterProgress.h"

#include <algorithm>

VXString VXUpdaterProgress::FormatRate(int32_t phase, uint32_t rate) {
    const VXChar* name = phase == VXPHASE_UNPACK ? u"Unpack" : u"Download";
    VXString text;
    if (rate == 0)
        text.Format(u"%s rate:(estimating...)", name);
    else
        text.Format(u"%s rate: %0.02f KB/S", name, double(rate) / 1024.0);
    return text;
}

VXTimeLeftValue VXUpdaterProgress::TimeLeft(const VXProgressCounters& c) {
    // A counter past the total (a pack fetched again, a resumed unpack) leaves nothing, rather
    // than wrapping into centuries.
    auto rest = [&](uint64_t done) { return c.totalZip > done ? c.totalZip - done : 0; };
    uint64_t t = 0;
    if (c.downloadRate > 0)
        t += rest(c.downloaded) / c.downloadRate;
    if (c.unpackRate > 0)
        t += rest(c.unpacked) / c.unpackRate;
    VXTimeLeftValue out;
    // Hours beyond 32 bits cannot be shown; the rest of the line stays right.
    out.hours = int32_t(std::min<uint64_t>(t / 3600, INT32_MAX));
    out.minutes = int32_t((t / 60) % 60);
    out.seconds = int32_t(t % 60);
    return out;
}

void VXUpdaterProgress::CountDown(VXTimeLeftValue& time) {
    if (--time.seconds < 0) {
        time.seconds = 59;
        if (--time.minutes < 0) {
            time.minutes = 59;
            if (--time.hours < 0)
                time = VXTimeLeftValue{};
        }
    }
}

VXString VXUpdaterProgress::DetailLine(const VXChar* totalText, const VXChar* rateText, const VXTimeLeftValue& time) {
    VXString line;
    line.Format(u"%s, %s, Time left: %02d:%02d:%02d", totalText ? totalText : u"", rateText ? rateText : u"",
                time.hours, time.minutes, time.seconds);
    return line;
}

int32_t VXUpdaterProgress::TotalPercent(const uint64_t* zipSizes, size_t count, int32_t index, int32_t phase,
                                         uint64_t bytes) {
    if (!zipSizes)
        count = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += zipSizes[i];
    total *= 2;
    if (total == 0)
        return -1;
    uint64_t done = 0;
    for (size_t i = 0; index > 0 && i < count && i < size_t(index); ++i)
        done += zipSizes[i];
    done *= 2;
    if (phase == VXPHASE_UNPACK && index >= 0 && size_t(index) < count)
        done += zipSizes[index];
    done += bytes;
    if (done >= total)
        return 100;
    return int32_t(static_cast<unsigned __int128>(done) * 100 / total);
}

uint64_t VXUpdaterProgress::UnpackShare(uint64_t zipSize, uint64_t figurePassed, uint64_t figureTotal,
                                        uint32_t filesPassed, uint32_t fileCount) {
    uint64_t part = figurePassed, whole = figureTotal;
    if (whole == 0) {
        part = filesPassed;
        whole = fileCount;
    }
    if (whole == 0 || part >= whole)
        return zipSize;
    return uint64_t(static_cast<unsigned __int128>(zipSize) * part / whole);
}

VXUpdaterProgress::Download VXUpdaterProgress::DownloadPercent(int32_t position, int32_t total) {
    Download d{position >> 10, total >> 10, 0};
    // Below 1 MiB the bar counts bytes: whole KiB of a small file would leave the bar a step
    // behind its percent (512 bytes of 1024 are 50 %, but 0 KiB of 1), and a bar of 0 KiB is drawn
    // full. From 1 MiB on a KiB is less than a pixel of the bar.
    if (total > 0 && total < (1 << 20))
        d = Download{std::max(position, 0), total, 0};
    if (total <= 0 || position <= 0)
        return d;
    int64_t percent;
    if (position < 16777215 || (total >> 10) == 0)
        percent = int64_t(position) * 100 / total; // 64-bit: never divides by a total below 1 KiB shifted to 0
    else
        percent = int64_t(position >> 10) * 100 / (total >> 10);
    d.percent = int32_t(std::clamp<int64_t>(percent, 0, 100));
    return d;
}

int32_t VXUpdaterProgress::UnpackPercent(uint32_t filesDone, uint32_t fileCount) {
    if (fileCount == 0)
        return 0;
    return int32_t(std::min<uint64_t>(uint64_t(filesDone) * 100 / fileCount, 100));
}

void VXUpdaterProgress::SetTotalPercent(int32_t percent) {
    if (percent < 0)
        return;
    totalText.Format(u"%d%% of total", percent);
}

VXString VXUpdaterProgress::ShowProgress(const VXProgressCounters& counters) {
    if (estimate == 0) {
        CountDown(time);
        VXString line = DetailLine(totalText.GetBuffer(), rateText.GetBuffer(), time);
        if (++ticks >= kTicksPerEstimate) {
            estimate = 1;
            ticks = 0;
        }
        return line;
    }
    const uint32_t rate = phase == VXPHASE_UNPACK ? counters.unpackRate : counters.downloadRate;
    rateText = FormatRate(phase, rate);
    time = TimeLeft(counters);
    VXString line = DetailLine(totalText.GetBuffer(), rateText.GetBuffer(), time);
    // Estimated again every second until the phase has a rate.
    if (rate > 0)
        estimate = 0;
    return line;
}
