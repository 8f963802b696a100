#include "updater/DownloadTexts.h"

#include <algorithm>

namespace updater {

std::uint64_t KbOf(std::uint64_t bytes) {
    return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}

int PercentOf(std::uint64_t received, std::uint64_t contentLength) {
    if (contentLength == 0) return 0;
    if (received >= contentLength) return 100;  // a server that sends more than it promised
    // In 128 bits, so that no size can overflow the product.
    __extension__ using Wide = unsigned __int128;
    // 1000 of 2048 bytes gives 100000 / 2048 = 48.
    return static_cast<int>(static_cast<Wide>(received) * 100 / contentLength);
}

std::string PercentText(int percent) {
    return std::to_string(percent) + "%";
}

std::string ReceivedText(std::uint64_t bytes) {
    return std::to_string(KbOf(bytes)) + "Kb";
}

std::string SpeedText(std::uint64_t bytesPerSecond) {
    return std::to_string(KbOf(bytesPerSecond)) + "Kb/秒";
}

std::string SecondsText(std::int64_t seconds) {
    return std::to_string(seconds) + "秒";
}

std::string PromisedSizeText(std::uint64_t contentLength) {
    return contentLength == 0 ? "未知" : std::to_string(KbOf(contentLength)) + "Kb";
}

std::string FileSizeText(std::uint64_t bytes) {
    return bytes == 0 ? "未知" : std::to_string(KbOf(bytes)) + " Kb";
}

std::int64_t ShownSeconds(std::int64_t startMs, std::int64_t nowMs) {
    // 1500 ms gives 1 + 1 = 2; a start later than now counts as zero and shows 1.
    return std::max<std::int64_t>(nowMs - startMs, 0) / 1000 + 1;
}

DownloadJudgement JudgeDownload(const DownloadOutcome& outcome) {
    DownloadJudgement judgement;
    switch (outcome.status) {
    case 200:
    case 206:
        if (outcome.contentLength != 0) {
            judgement.success = outcome.contentLength == outcome.fileSize;
        } else {
            judgement.success = outcome.readWithoutError;
        }
        judgement.text = judgement.success ? kTextFileSucceeded : kTextFileFailed;
        if (outcome.status == 200 && outcome.startPosition != 0) judgement.text += " ( not support range )";
        return judgement;
    case 403: judgement.text = "403 error : Forbidden"; return judgement;
    case 404: judgement.text = "404 error : Not Found"; return judgement;
    case 407: judgement.text = "407 error : Proxy Authentication Required"; return judgement;
    default: judgement.text = "Download Error, status code : " + std::to_string(outcome.status); return judgement;
    }
}

}  // namespace updater
