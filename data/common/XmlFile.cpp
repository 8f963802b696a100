#include "data/common/XmlFile.h"

#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "data/common/ReplacementFile.h"

namespace {

int LastErrno() {
    return errno != 0 ? errno : EIO;
}

// TinyXML prints to a stream; the stream gets a descriptor of its own, so
// that closing it leaves the replacement's descriptor to the commit.
void Print(const TiXmlDocument& document, const ReplacementFile& file) {
    errno = 0;
    const int fd = ::dup(file.Fd());
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!stream) {
        const int error = LastErrno();
        if (fd >= 0) ::close(fd);
        throw std::system_error(error, std::generic_category(), "cannot write " + file.Target());
    }
    errno = 0;
    int error = 0;
    if (!document.SaveFile(stream) || std::fflush(stream) != 0) error = LastErrno();
    if (std::fclose(stream) != 0 && error == 0) error = LastErrno();
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot write " + file.Target());
}

}  // namespace

void SaveXmlFileReplacing(const TiXmlDocument& document, const std::string& path) {
    ReplacementFile file(path);
    Print(document, file);
    file.Commit();
}
