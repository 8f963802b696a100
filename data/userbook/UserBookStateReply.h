#pragma once
// Reader of the user's textbook state in a textbook reply (<book> with its
// units and words), and the check whether a state fits the textbook file.
// Pure functions; any thread.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/book/Book.h"
#include "data/common/Records.h"
#include "data/db/DBAccess.h"

struct UserBookStates {
    std::map<std::string, tagUserBook> books;  // by textbook code; a code met again keeps its first state
    std::vector<std::string> refused;          // why a <book> was left out
    bool stopped = false;                      // stop() said so before the end
};

// Reads every <book> child of every top-level element; a top-level <error>
// ends the reading after its children. Missing values are empty texts, 0
// numbers and -1 times. A book whose code is empty or no plain name, one
// with a date that is no time, and one whose own plan or a unit's plan has a
// day that is no date or is longer than plandays::kMaxPlanDays, is refused
// whole: storing a part of a state would lose the rest. stop, when given, is
// asked after each book; when it says true the book just read is dropped and
// reading ends. A reply that the XML check refuses (ReplyXml.h) gives no book
// and says why in refused.
UserBookStates ReadUserBookStates(const std::string& reply, const std::function<bool()>& stop = {});

// 1 when the units and their words fit the textbook's content: for content
// with at least one word, the same number of units, as many words over all
// units as the content has, and no unit without words. Content without
// words counts as fitting. Else 0.
int StateFitsBook(const UserUnitMap& units, const CBook& content);
