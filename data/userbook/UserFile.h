#pragma once
// A small helper shared by the files of CUserBook; not part of any interface.

#include <string>

namespace userbook {

// A file of the signed-in user's folder. Throws std::invalid_argument when
// the user name is not a plain file name.
std::string UserFile(const std::string& name);

}  // namespace userbook
