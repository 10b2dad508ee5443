#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Export.h"

namespace Corvalo {

// One progress report for the host: the fraction done and the display text.
struct DownloadProgressReport {
    float progress = 0;
    std::string text;
};

// The boot's download progress: at most one report per 0.2 s of real time, counted from the
// start of the download, plus a final report when the download succeeds; the end (every byte)
// is reported once. Times are seconds of
// real time since start-up.
class VORN_SYS_API DownloadProgressThrottle {
public:
    static constexpr float kInterval = 0.2f;

    // Time of the last progress callback.
    float currentTime = 0;
    // Time of the last report sent.
    float lastTime = 0;
    // Downloaded bytes at the last report.
    std::int64_t lastDownloadBytes = 0;

    // The download begins now: the first report comes 0.2 s after this.
    void Begin(float now);
    // A downloader callback; a report when more than 0.2 s have passed since the last one.
    std::optional<DownloadProgressReport> OnProgress(float now, std::int64_t totalDownloadBytes,
                                                     std::int64_t currentDownloadBytes);
    // The report for a finished download, whatever the time since the last one; none when the
    // last report sent already showed it done.
    std::optional<DownloadProgressReport> Final(float now, std::int64_t totalDownloadBytes,
                                                std::int64_t currentDownloadBytes);

    // currentBytes / totalBytes in single precision; 1 for a total of 0 (nothing to do is done).
    static float Fraction(std::int64_t totalBytes, std::int64_t currentBytes);
    // Bytes per second over the interval, truncated; 0 when the interval is not positive or the
    // result is not finite, and bounded to the 64-bit range.
    static std::int64_t Speed(std::int64_t bytesDelta, float seconds);
    // "3.0MB/10.0MB (3 MB/s)": sizes in MiB with one decimal ("." whatever the locale), then
    // FormatBytes of the speed; a negative speed shows as "0 B".
    static std::string Text(std::int64_t currentBytes, std::int64_t totalBytes, std::int64_t bytesPerSecond);

private:
    bool reported_ = false;

    // The last report sent showed every byte, and nothing has moved since: the host has heard the
    // end, once is enough.
    bool ShownDone(std::int64_t totalDownloadBytes, std::int64_t currentDownloadBytes) const;

    DownloadProgressReport Report(float now, std::int64_t totalDownloadBytes, std::int64_t currentDownloadBytes);
};

}  // namespace Corvalo
