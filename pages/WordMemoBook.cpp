/*
 * Guards a list of codes and a map of memos with one mutex, and hands out copies so that no caller
 * reads shared data after the lock is released.
 */
#include "pages/WordMemoBook.h"

void WordMemoBook::SetCodes(std::vector<std::string> codes) {
    std::lock_guard lock(mutex_);
    codes_ = std::move(codes);
}

std::vector<std::string> WordMemoBook::Codes() const {
    std::lock_guard lock(mutex_);
    return codes_;
}

bool WordMemoBook::Add(const std::string& code, std::vector<tagWordMemo> memos) {
    // Turning away an empty list keeps each stored entry non-empty, so Has means at least one
    // memo.
    if (memos.empty()) return false;
    std::lock_guard lock(mutex_);
    return memos_.emplace(code, std::move(memos)).second;
}

bool WordMemoBook::Has(const std::string& code) const {
    std::lock_guard lock(mutex_);
    return memos_.count(code) != 0;
}

std::vector<tagWordMemo> WordMemoBook::MemosOf(const std::string& code) const {
    std::lock_guard lock(mutex_);
    const auto found = memos_.find(code);
    return found == memos_.end() ? std::vector<tagWordMemo>{} : found->second;
}

std::size_t WordMemoBook::WordCount() const {
    std::lock_guard lock(mutex_);
    return memos_.size();
}
