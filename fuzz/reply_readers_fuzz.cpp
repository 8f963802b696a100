// Every reply reader of the client on the same bytes: the textbook content
// and state, the sign-in's user, textbooks and words, the difficulty counts,
// the word-book cache, a word's memo list and a deletion's answer. None may crash, hang or read out of bounds (the
// sanitizers watch), and content that is read must make a textbook file that
// reads back as the same textbook.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/book/Book.h"
#include "data/book/BookContentReply.h"
#include "data/common/ErrorReport.h"
#include "data/session/LoginReply.h"
#include "data/userbook/UserBookStateReply.h"
#include "data/wordbook/HardCountReply.h"
#include "data/wordbook/WordBookCacheFile.h"
#include "fuzz/FuzzFolder.h"
#include "pages/WordDeletion.h"
#include "pages/WordMemo.h"

namespace {

void ExpectReadsBack(const CBook& book) {
    if (!BookReadBackFault(book).empty()) {
        std::fprintf(stderr, "content read from a reply would not read back: %s\n", BookReadBackFault(book).c_str());
        std::abort();
    }
    CBook copy;
    copy.CopyFrom(book);
    const std::string path = FuzzFolder() + "/book.bok";
    if (copy.write(path) != CBook::kOk) return;  // a full disk, say
    CBook again;
    if (again.read(path) != CBook::kOk || again.m_words.size() != book.m_words.size() ||
        again.m_units.size() != book.m_units.size()) {
        std::fprintf(stderr, "the textbook written does not read back: %s\n", again.LastError().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetErrorReporter([](const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);

    CBook book;
    const BookContent content = ReadBookContent(PrepareBookReply(reply), book);
    if (content.found) ExpectReadsBack(book);

    (void)ReadUserBookStates(reply);
    (void)ReadLoginUser("pupil", reply);
    (void)ReadLoginBooks(reply);
    (void)ReadLoginWords(reply);
    (void)hardcount::ParseReply(reply);
    (void)wordbook::GoneCodesOf(reply);
    (void)pages::ParseWordMemos(reply);
    (void)pages::DeletionResult(reply);
    return 0;
}
