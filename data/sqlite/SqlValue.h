#pragma once
// Values bound to the "?" parameters of a statement, in parameter order:
//   db.Exec("delete from bookinfo where code=?", {code});
// Every value that comes from outside the program travels this way and is
// never written into the statement text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// SQL NULL, an integer, a UTF-8 text or a blob (bytes kept exactly, zeros too).
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, std::vector<std::uint8_t>>;
using SqlParams = std::vector<SqlValue>;
