#pragma once
// A page's script calls one row at a time: a call of a list function (the
// rows of a list in one call, pages::kRowFunctions) reads as one call of its
// row function per row, so a test checks the rows a page got whichever way
// they went.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/PageCall.h"
#include "platform/FakePage.h"

namespace testsupport {

namespace row_calls_detail {

inline void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class Reader {
public:
    explicit Reader(const std::string& json) : json_(json) {}

    std::optional<std::vector<std::vector<std::string>>> Rows() {
        std::vector<std::vector<std::string>> rows;
        if (!Take('[')) return std::nullopt;
        if (Take(']')) return End() ? std::optional(rows) : std::nullopt;
        do {
            std::vector<std::string> row;
            if (!Take('[')) return std::nullopt;
            if (!Take(']')) {
                do {
                    std::optional<std::string> text = String();
                    if (!text) return std::nullopt;
                    row.push_back(std::move(*text));
                } while (Take(','));
                if (!Take(']')) return std::nullopt;
            }
            rows.push_back(std::move(row));
        } while (Take(','));
        if (!Take(']') || !End()) return std::nullopt;
        return rows;
    }

private:
    bool End() { return at_ == json_.size(); }
    bool Take(char c) {
        if (at_ < json_.size() && json_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::optional<std::uint32_t> Hex4() {
        if (at_ + 4 > json_.size()) return std::nullopt;
        const std::string digits = json_.substr(at_, 4);
        at_ += 4;
        std::size_t used = 0;
        const unsigned long value = std::stoul(digits, &used, 16);
        if (used != 4) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string text;
        while (at_ < json_.size() && json_[at_] != '"') {
            const char c = json_[at_++];
            if (c != '\\') {
                text += c;
                continue;
            }
            if (at_ >= json_.size()) return std::nullopt;
            switch (json_[at_++]) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'u': {
                std::optional<std::uint32_t> code = Hex4();
                if (!code) return std::nullopt;
                if (*code >= 0xD800 && *code < 0xDC00 && Take('\\') && Take('u')) {
                    std::optional<std::uint32_t> low = Hex4();
                    if (!low) return std::nullopt;
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                }
                AppendUtf8(text, *code);
                break;
            }
            default: return std::nullopt;
            }
        }
        if (!Take('"')) return std::nullopt;
        return text;
    }

    const std::string& json_;
    std::size_t at_ = 0;
};

}  // namespace row_calls_detail

// The rows of a list function's argument: a JSON array of arrays of texts
// (no white space, as the host writes it); nullopt for anything else.
inline std::optional<std::vector<std::vector<std::string>>> ParseJsonRows(const std::string& json) {
    return row_calls_detail::Reader(json).Rows();
}

// The page's script calls from `from` on, each list call read as its rows.
// A list call whose argument is no list of rows stays as it was.
inline std::vector<platform::FakePage::ScriptCall> RowByRow(const std::vector<platform::FakePage::ScriptCall>& calls,
                                                            std::size_t from = 0) {
    std::vector<platform::FakePage::ScriptCall> result;
    for (std::size_t i = from; i < calls.size(); ++i) {
        const platform::FakePage::ScriptCall& call = calls[i];
        const char* row = nullptr;
        for (const pages::RowFunction& function : pages::kRowFunctions) {
            if (call.name == function.list) row = function.row;
        }
        const auto rows = row && call.args.size() == 1 ? ParseJsonRows(call.args[0]) : std::nullopt;
        if (!rows) {
            result.push_back(call);
            continue;
        }
        for (const std::vector<std::string>& args : *rows) result.push_back({row, args, call.succeeded, call.waited});
    }
    return result;
}

inline std::vector<platform::FakePage::ScriptCall> RowByRow(const platform::FakePage& page, std::size_t from = 0) {
    return RowByRow(page.ScriptCalls(), from);
}

}  // namespace testsupport
