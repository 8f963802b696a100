#pragma once
// The memos the unfamiliar-word page has received, by word code (case
// matters), and the codes of the words the page lists. The page's window
// thread and its memo worker share one book: the worker reads the codes
// of a pass as a copy and adds the memos it fetched; the window thread
// replaces the codes when the page is refreshed and reads the memos. Every
// member takes the book's lock for its own moment only, so neither thread
// waits for the other's network. A word's memos enter the book once and
// stay; a word without any is asked again on the next pass.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pages/WordMemo.h"

class WordMemoBook {
public:
    void SetCodes(std::vector<std::string> codes);
    std::vector<std::string> Codes() const;

    // Stores the memos of a word that has none stored yet; an empty list
    // or a word already stored changes nothing. True when stored.
    bool Add(const std::string& code, std::vector<tagWordMemo> memos);
    bool Has(const std::string& code) const;
    // The memos of the word, none when it has no entry.
    std::vector<tagWordMemo> MemosOf(const std::string& code) const;
    // Words with memos; it only grows.
    std::size_t WordCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> codes_;
    std::map<std::string, std::vector<tagWordMemo>> memos_;
};
