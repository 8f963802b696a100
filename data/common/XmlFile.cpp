#include "data/common/XmlFile.h"

#include <stdlib.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace {

// errno of a failed call, or EIO when the call left none.
int LastErrno() { return errno != 0 ? errno : EIO; }

// Prints the document into an open temporary file and closes it; the error
// number of the first failure, or 0.
int WriteAndClose(const TiXmlDocument& document, int fd) {
    errno = 0;
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        const int error = LastErrno();
        ::close(fd);
        return error;
    }
    int error = 0;
    if (!document.SaveFile(file) || std::fflush(file) != 0 || ::fsync(fd) != 0) error = LastErrno();
    if (std::fclose(file) != 0 && error == 0) error = LastErrno();
    return error;
}

}  // namespace

void SaveXmlFileReplacing(const TiXmlDocument& document, const std::string& path) {
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw std::system_error(LastErrno(), std::generic_category(), "cannot create a file beside " + path);
    int error = WriteAndClose(document, fd);
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = LastErrno();
    if (error != 0) {
        ::unlink(temp.c_str());
        throw std::system_error(error, std::generic_category(), "cannot write " + path);
    }
}
