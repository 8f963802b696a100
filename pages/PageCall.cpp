#include "pages/PageCall.h"

#include <cstdio>

#include "shell/DHtmlDialog.h"

namespace pages {

namespace {

void AppendJsonString(std::string& json, const std::string& text) {
    json += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) break;
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    json += '"';
}

const char* ListFunctionOf(const std::string& name) {
    for (const RowFunction& function : kRowFunctions) {
        if (name == function.row) return function.list;
    }
    return nullptr;
}

}  // namespace

std::string JsonRows(const std::vector<std::vector<std::string>>& rows) {
    std::string json = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r) json += ',';
        json += '[';
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            if (i) json += ',';
            AppendJsonString(json, rows[r][i]);
        }
        json += ']';
    }
    return json + "]";
}

PageCalls WithRowsInOneCall(const PageCalls& calls) {
    PageCalls result;
    for (std::size_t i = 0; i < calls.size();) {
        const char* list = ListFunctionOf(calls[i].name);
        if (!list) {
            result.push_back(calls[i++]);
            continue;
        }
        std::vector<std::vector<std::string>> rows;
        const std::string& row = calls[i].name;
        for (; i < calls.size() && calls[i].name == row; ++i) rows.push_back(calls[i].args);
        result.push_back({list, {JsonRows(rows)}});
    }
    return result;
}

void PlayCalls(CDHtmlDialog& page, const PageCalls& calls) {
    for (const PageCall& call : WithRowsInOneCall(calls)) page.CallScriptArgs(call.name, call.args);
}

}  // namespace pages
