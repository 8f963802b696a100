#pragma once
// What the textbook choice tells the service: the chosen textbook as the
// user's current one ("/update_userbook/") and the textbooks whose download
// was stopped ("/del_user_book/"). Values are escaped into the XML; the
// service's replies are not read.

#include <ctime>
#include <string>
#include <vector>

#include "data/common/Records.h"

namespace pages {

inline constexpr const char* kRegisterBookPath = "/update_userbook/";
inline constexpr const char* kDeleteBooksPath = "/del_user_book/";

// The chosen textbook, current: its state and its last study day as
// "%Y-%m-%d %H:%M:%S" local time (empty when never studied).
std::string RegisterBookBody(const std::string& userId, const tagUserBookInfo& book);

// The textbooks given up, in order.
std::string DeleteBooksBody(const std::string& userId, const std::vector<std::string>& codes);

// The address of the service's textbook list for the user.
std::string BookChoicePageUrl(const std::string& userId);

}  // namespace pages
