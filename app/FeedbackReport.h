#pragma once
// The feedback report the help panel's feedback window posts to the product
// site: the user id ("-1" for a guest) and the pupil's three answers, each
// escaped, so a "<" or "&" in a description stays text.

#include <string>

namespace app {

inline constexpr const char* kFeedbackPath = "/product/report/";

std::string FeedbackReportBody(const std::string& userId, const std::string& type, const std::string& contact,
                               const std::string& description);

}  // namespace app
