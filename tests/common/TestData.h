#pragma once
// Where a test program finds its fixtures (the sources' tests/fixtures):
// through the "fixtures" link the build puts beside the program, so the
// program finds them wherever it is run from, by ctest or by hand.

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lexmora_test {

inline std::filesystem::path TestDataFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path beside = program.parent_path() / "fixtures";
    const std::filesystem::path fixtures = std::filesystem::canonical(beside, error);
    if (error) throw std::runtime_error("no test fixtures beside the program at " + beside.string());
    return fixtures;
}

// The sources' root folder, of which the fixtures are tests/fixtures.
inline std::filesystem::path SourceFolder() {
    return TestDataFolder().parent_path().parent_path();
}

}  // namespace lexmora_test
