#include "startup/DownloadProgress.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "framework/Utility.h"

namespace Corvalo {
namespace {

std::string Mebibytes(std::int64_t bytes) {
    float value = static_cast<float>(bytes) * (1.0f / 1048576.0f);
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (ec != std::errc()) return "0.0";
    return std::string(buffer, end);
}

}  // namespace

void DownloadProgressThrottle::Begin(float now) {
    currentTime = now;
    lastTime = now;
    lastDownloadBytes = 0;
    reported_ = false;
}

std::optional<DownloadProgressReport> DownloadProgressThrottle::OnProgress(float now, std::int64_t totalDownloadBytes,
                                                                          std::int64_t currentDownloadBytes) {
    currentTime = now;
    if (!(currentTime - lastTime > kInterval) || ShownDone(totalDownloadBytes, currentDownloadBytes))
        return std::nullopt;
    return Report(now, totalDownloadBytes, currentDownloadBytes);
}

std::optional<DownloadProgressReport> DownloadProgressThrottle::Final(float now, std::int64_t totalDownloadBytes,
                                                                      std::int64_t currentDownloadBytes) {
    currentTime = now;
    if (ShownDone(totalDownloadBytes, currentDownloadBytes)) return std::nullopt;
    return Report(now, totalDownloadBytes, currentDownloadBytes);
}

bool DownloadProgressThrottle::ShownDone(std::int64_t totalDownloadBytes, std::int64_t currentDownloadBytes) const {
    return reported_ && lastDownloadBytes == currentDownloadBytes && currentDownloadBytes >= totalDownloadBytes;
}

DownloadProgressReport DownloadProgressThrottle::Report(float now, std::int64_t totalDownloadBytes,
                                                        std::int64_t currentDownloadBytes) {
    // Saturating: byte counts come from the downloader and must not overflow the difference.
    std::int64_t delta = 0;
    if (__builtin_sub_overflow(currentDownloadBytes, lastDownloadBytes, &delta))
        delta = currentDownloadBytes < lastDownloadBytes ? std::numeric_limits<std::int64_t>::min()
                                                         : std::numeric_limits<std::int64_t>::max();
    DownloadProgressReport report;
    report.progress = Fraction(totalDownloadBytes, currentDownloadBytes);
    report.text = Text(currentDownloadBytes, totalDownloadBytes, Speed(delta, now - lastTime));
    lastDownloadBytes = currentDownloadBytes;
    lastTime = now;
    reported_ = true;
    return report;
}

float DownloadProgressThrottle::Fraction(std::int64_t totalBytes, std::int64_t currentBytes) {
    if (totalBytes == 0) return 1.0f;
    return static_cast<float>(currentBytes) / static_cast<float>(totalBytes);
}

std::int64_t DownloadProgressThrottle::Speed(std::int64_t bytesDelta, float seconds) {
    if (!(seconds > 0)) return 0;
    float speed = static_cast<float>(bytesDelta) / seconds;
    if (!std::isfinite(speed)) return 0;
    // 2^63 as a float: anything at or beyond it does not fit.
    constexpr float kLimit = 9223372036854775808.0f;
    if (speed >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (speed <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(speed);
}

std::string DownloadProgressThrottle::Text(std::int64_t currentBytes, std::int64_t totalBytes,
                                           std::int64_t bytesPerSecond) {
    std::string text = Mebibytes(currentBytes);
    text += "MB/";
    text += Mebibytes(totalBytes);
    text += "MB (";
    text += Utility::FormatBytes(bytesPerSecond < 0 ? 0 : bytesPerSecond);
    text += "/s)";
    return text;
}

}  // namespace Corvalo
