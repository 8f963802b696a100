#pragma once
// The file server's side of the local service: the files under one folder,
// by the path that follows the file prefix of the address.

#include <filesystem>
#include <string>

#include "service/ServiceTypes.h"

namespace service {

class StaticFiles {
public:
    explicit StaticFiles(std::filesystem::path root);

    // 200 with the file's bytes; 404 for a missing file and for any path
    // that would leave the folder ("..", a link pointing outside).
    ServiceReply Serve(const std::string& relative) const;

private:
    std::filesystem::path root_;
};

}  // namespace service
