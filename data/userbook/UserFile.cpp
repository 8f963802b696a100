/*
 * Joins the signed-in user's folder and the file name exactly as they stand, without adding a
 * separator.
 */
#include "data/userbook/UserFile.h"

#include "data/app/PathConfig.h"

namespace userbook {

std::string UserFile(const std::string& name) {
    return CPathConfig::GetInstance().GetUserDir() + name;
}

}  // namespace userbook
