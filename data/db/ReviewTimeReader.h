#pragma once
// Reads the review times of a scan of the book. The local-time conversion
// asks the time zone rules (a file look-up each time), so the reader does it
// once per calendar hour and adds the minutes and seconds: within an hour
// the offset from UTC stays the same. Texts of another form go through
// ParseTime, so the results and the errors are ParseTime's.
// One reader per scan, on one thread.

#include <ctime>
#include <map>
#include <string>

namespace unfamiliarwordsdb {

class ReviewTimeReader {
public:
    // As ParseTime: -1 for an empty text; raises BadTimeText for no time.
    std::time_t Read(const std::string& text);

private:
    std::map<std::string, std::time_t, std::less<>> hourStarts_;  // "YYYY-MM-DD HH" -> its :00:00
};

}  // namespace unfamiliarwordsdb
