#pragma once
// A window that records every message it gets: the message, its wParam as
// text and its lParam as a number. A test may also watch each as it comes.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Window.h"

namespace lexmora_test {

class MessageLog : public platform::MessageWindow {
public:
    struct Entry {
        unsigned msg = 0;
        std::string text;
        std::int64_t number = 0;
    };
    explicit MessageLog(std::string title = {}) : MessageWindow(std::move(title)) {}
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        entries.push_back({msg, w.Text(), l.Int()});
        if (onMessage) onMessage(entries.back());
        return 0;
    }
    int Count(unsigned msg) const {
        int n = 0;
        for (const Entry& e : entries) n += e.msg == msg ? 1 : 0;
        return n;
    }
    std::vector<Entry> Of(unsigned msg) const {
        std::vector<Entry> found;
        for (const Entry& e : entries) {
            if (e.msg == msg) found.push_back(e);
        }
        return found;
    }
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> msgs;
        for (const Entry& e : entries) msgs.push_back(e.msg);
        return msgs;
    }
    std::vector<Entry> entries;
    std::function<void(const Entry&)> onMessage;
};

}  // namespace lexmora_test
