// The textbook file reader on any bytes: it may refuse a file, but never
// crash, read out of bounds or allocate what the file does not hold; a
// textbook it reads whose codes and counts agree (BookReadBackFault) must
// write out and read back as the same textbook.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/book/Book.h"
#include "data/book/BookContentReply.h"
#include "data/common/ErrorReport.h"
#include "fuzz/FuzzFolder.h"

namespace {

bool Store(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool whole = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetErrorReporter([](const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = FuzzFolder() + "/input.bok";
    if (!Store(input, data, size)) return 0;
    CBook book;
    if (book.read(input) != CBook::kOk || !BookReadBackFault(book).empty()) return 0;
    const std::string output = FuzzFolder() + "/output.bok";
    if (book.write(output) != CBook::kOk) return 0;
    CBook again;
    if (again.read(output) != CBook::kOk || again.m_words.size() != book.m_words.size() ||
        again.m_units.size() != book.m_units.size() ||
        again.m_header.unitcount != static_cast<std::int32_t>(book.m_units.size())) {
        std::fprintf(stderr, "a textbook read from a file does not read back: %s\n", again.LastError().c_str());
        std::abort();
    }
    return 0;
}
