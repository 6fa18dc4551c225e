/*
 * Creates, fills and removes the per-test temporary folder, and reads files back. The constructor
 * makes a fresh folder under the system temporary folder and throws when it cannot: it tries
 * random names on Windows and uses mkdtemp elsewhere. The destructor gives owner permissions back
 * to every real folder below it, then removes the tree, ignoring every error. On Windows,
 * read_text opens files with a deletion share, so a test that is reading does not block a rename
 * over the file.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kelvoran::testing {

#ifdef _WIN32
// Windows has no mkdtemp: try random names until creating one succeeds.
TempDir::TempDir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // create_directory answers false for a name that already exists, so a collision moves on
        // to the next random name; after 100 failures the constructor throws.
        auto candidate = std::filesystem::temp_directory_path() / ("kelvoran-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}
#else
TempDir::TempDir()
{
    // mkdtemp rewrites the six X's in place, which is why the pattern is a writable string that
    // then becomes the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvoran-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}
#endif

TempDir::~TempDir()
{
    std::error_code ignored;
    // Make read-only folders of a test removable again.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because permissions follows them and would change a folder outside the
        // tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The iterator does not visit the top folder, and if that folder cannot be listed the loop
    // above ends at once; this call and remove_all run either way.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view contents) const
{
    auto file = *this / name;
    // Nested names such as Docs/a.hwp need their folders made first; this overload throws when
    // they cannot be made.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return file;
}

#ifdef _WIN32
// std::ifstream shares reading and writing but not deletion, and a file open without that share
// cannot be renamed over.
std::string read_text(const std::filesystem::path& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string text;
    char chunk[64 * 1024];
    DWORD got = 0;
    // The loop stops on a failed read or at end of file, which ReadFile reports as success with
    // zero bytes read.
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        text.append(chunk, got);
    ::CloseHandle(file);
    return text;
}
#else
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // Inserting the stream buffer copies the whole file in one step, and binary mode leaves line
    // endings as they are.
    out << in.rdbuf();
    return out.str();
}
#endif

} // namespace kelvoran::testing
