#pragma once
// The words and numbers of the progress display, and how a finished
// download is judged from its HTTP status, its promised length and the
// bytes that reached the file. Pure functions.

#include <cstdint>
#include <string>

namespace updater {

// Sizes in Kb are the ceiling of the bytes divided by 1024.
std::uint64_t KbOf(std::uint64_t bytes);

// received × 100 / contentLength, truncated, never above 100; 0 without a length.
int PercentOf(std::uint64_t received, std::uint64_t contentLength);

std::string PercentText(int percent);                       // "48%"
std::string ReceivedText(std::uint64_t bytes);              // "2Kb"
std::string SpeedText(std::uint64_t bytesPerSecond);        // "3Kb/秒"
std::string SecondsText(std::int64_t seconds);              // "2秒"
std::string PromisedSizeText(std::uint64_t contentLength);  // "2Kb", or "未知" for 0
std::string FileSizeText(std::uint64_t bytes);              // "2 Kb", or "未知" for 0

// The seconds shown: whole seconds since the start, plus one, so the first
// second shows 1.
std::int64_t ShownSeconds(std::int64_t startMs, std::int64_t nowMs);

struct DownloadJudgement {
    std::string text;  // for the status line
    bool success = false;
};

struct DownloadOutcome {
    long status = 0;                  // 0: no reply
    std::uint64_t contentLength = 0;  // 0: the reply gave none
    std::uint64_t fileSize = 0;       // bytes in the temporary file
    bool readWithoutError = false;    // the receive step ended cleanly
    std::uint64_t startPosition = 0;
};

DownloadJudgement JudgeDownload(const DownloadOutcome& outcome);

// Status texts of the display.
inline constexpr const char* kTextDownloading = "正在下载中...";
inline constexpr const char* kTextConnectFailed = "连接服务器失败";
inline constexpr const char* kTextFileSucceeded = "当前文件下载成功";
inline constexpr const char* kTextFileFailed = "当前文件下载失败";
// A file that arrived whole but does not match the list (or a list whose
// signature does not match): it is thrown away, never staged.
inline constexpr const char* kTextFileRefused = "当前文件校验失败，已丢弃";
// A listed path that would leave the program folder or pass through a link.
inline constexpr const char* kTextPathRefused = "当前文件路径无效，已拒绝";
inline constexpr const char* kTextUrlInvalid = "This url is not valid!";

}  // namespace updater
