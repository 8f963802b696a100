#pragma once
// Reader of a textbook reply's content (<book_content> with its units and
// words) and the small rules of the content download. Pure functions; any
// thread.

#include <string>
#include <vector>

#include "data/book/Book.h"

// The reply as the content reader parses it: every "&#240;" is escaped, so
// that the reader keeps the reference itself as text (the pages show it).
std::string PrepareBookReply(std::string reply);

struct BookContent {
    bool found = false;                // the reply has a <book_content>
    std::vector<std::string> refused;  // why a unit or word was left out or lost its sound path
};

// Reads the root's first <book_content> into book (which should be empty):
// header, units and words. What is read is what the textbook file can give
// back: a unit or word whose code is empty, or whose code (in the file's form,
// BookFileCode) was met before, is refused, a unit with its words; a unit's
// word count is the number of its words read, whatever the reply says; the
// unit count is the number of units read. A word whose soundurl is no
// file-server path keeps no soundurl, so nothing is fetched for it. A reply
// that the XML check refuses (ReplyXml.h) gives nothing and says why.
BookContent ReadBookContent(const std::string& preparedReply, CBook& book);

// Empty when the textbook would come back from its file as it is in memory:
// the units' word counts add up to its words and no two unit codes or word
// codes share a form in the file. Else what is wrong.
std::string BookReadBackFault(const CBook& book);

// The address of a word's pronunciation: file-server base + soundurl, with a
// "?" five characters from the end and the four after it turned into ".mp3".
std::string SoundFetchUrl(const std::string& fileServerBase, const std::string& soundurl);

// Percent of the textbook's words fetched, truncated; 0 for no words.
int ProgressPercent(int done, int total);
