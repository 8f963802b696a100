/*
 * Merges neighbouring calls of one row function into a single list call with a JSON argument and
 * plays the result on a page. PlayCalls sends its list through WithRowsInOneCall, which builds
 * each row with the same helpers as JsonRows. As only neighbours are merged, the order of the
 * calls is kept.
 */
#include "pages/PageCall.h"

#include <cstdio>

#include "ui/DHtmlDialog.h"

namespace pages {

namespace {

// Runs of characters that need no escape go in whole: a list of thousands
// of words is megabytes of text.
void AppendJsonString(std::string& json, const std::string& text) {
    json += '"';
    // run marks the first byte not yet copied; p moves ahead until it meets a byte that needs an
    // escape.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p != end; ++p) {
        // Unsigned, because UTF-8 bytes from 0x80 up could be negative as char and be taken for
        // control characters below 0x20.
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        json.append(run, p);
        run = p + 1;
        if (byte == 0) {
            // Leaves nothing for the append after the loop, so the text is cut at the NUL but
            // still gets its closing quote.
            run = end;
            break;
        }
        switch (byte) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        }
        }
    }
    json.append(run, end);
    json += '"';
}

void AppendJsonRow(std::string& json, const std::vector<std::string>& row) {
    json += '[';
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i) json += ',';
        AppendJsonString(json, row[i]);
    }
    json += ']';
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
        AppendJsonRow(json, rows[r]);
    }
    return json + "]";
}

PageCalls WithRowsInOneCall(const PageCalls& calls) {
    PageCalls result;
    // The header has no increment: i moves on either with the copied call or in the inner loop,
    // which takes at least one row.
    for (std::size_t i = 0; i < calls.size();) {
        const char* list = ListFunctionOf(calls[i].name);
        if (!list) {
            result.push_back(calls[i++]);
            continue;
        }
        std::string json = "[";
        const std::string& row = calls[i].name;
        // The calls addRow, addRow, other, addRow become addRows with two rows, other, addRows
        // with one row. The reference row stays valid because calls is not changed.
        for (const std::size_t first = i; i < calls.size() && calls[i].name == row; ++i) {
            if (i != first) json += ',';
            AppendJsonRow(json, calls[i].args);
        }
        json += ']';
        result.push_back({list, {std::move(json)}});
    }
    return result;
}

void PlayCalls(CDHtmlDialog& page, const PageCalls& calls) {
    for (const PageCall& call : WithRowsInOneCall(calls)) page.CallScriptArgs(call.name, call.args);
}

}  // namespace pages
