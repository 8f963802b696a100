#include "data/common/TimeText.h"

#include <cstdio>
#include <cstring>

std::string FormatTime(std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return "1970-01-01 00:00:00";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string FormatTimeOrEmpty(std::time_t t) {
    return t == -1 ? std::string() : FormatTime(t);
}

BadTimeText::BadTimeText(const std::string& text)
    : std::invalid_argument("not a time text \"%Y-%m-%d %H:%M:%S\": \"" + text + "\"") {}

std::time_t ParseTime(const char* text) {
    if (text == nullptr || *text == '\0') return -1;
    if (std::strlen(text) >= 40) throw BadTimeText(std::string(text, 40) + "...");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) {
        throw BadTimeText(text);
    }
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        throw BadTimeText(text);
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970)) throw BadTimeText(text);
    return t;
}
