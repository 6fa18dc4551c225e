#pragma once

#include "host/system/text.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kelvoran::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Names are UTF-8, as the page and the tests' literals spell them.
    std::filesystem::path operator/(std::string_view name) const { return path_ / system::path_from_utf8(name); }
    // Writes `contents` to a file below the folder (creating its parents) and answers its path.
    std::filesystem::path write(std::string_view name, std::string_view contents) const;

private:
    std::filesystem::path path_;
};

// The bytes of a text, as the writers take them.
inline std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The whole file, or nothing when it cannot be opened. On Windows it is opened sharing deletion,
// so that, like any reader on Linux, it does not stop a rename over the file while it reads.
std::string read_text(const std::filesystem::path& path);

} // namespace kelvoran::testing
