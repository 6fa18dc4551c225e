/*
 * Reads a whole file under a size limit: it refuses anything not regular or claiming more than the
 * limit, then reads into a buffer grown at most to limit + 1 bytes.
 */
#include "host/small_file.h"

#include "host/system/file_read.h"

#include <algorithm>

namespace kelvoran {

std::expected<std::string, std::error_code> read_small_file(const std::filesystem::path& path, std::size_t limit)
{
    auto opened = system::open_for_reading(path);
    if (!opened)
        return std::unexpected(opened.error());
    if (opened->info.kind != system::EntryKind::Regular)
        return std::unexpected(system::not_a_regular_file(opened->info.kind));
    if (opened->info.size > limit)
        return std::unexpected(system::file_too_large());

    // One byte more than the limit is asked for, so a file that grew past it shows.
    std::string text(static_cast<std::size_t>(opened->info.size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            // The buffer is full, so more than limit bytes arrived: the file grew past its claimed
            // size.
            if (filled > limit)
                return std::unexpected(system::file_too_large());
            // For example, with limit 10000 and a claimed size of 100, the full 101-byte buffer
            // grows to min(10001, 4298), which is 4298.
            text.resize(std::min(limit + 1, text.size() * 2 + 4096));
        }
        auto got = system::read_some(opened->handle, reinterpret_cast<std::uint8_t*>(text.data() + filled),
                                     text.size() - filled);
        if (!got)
            return std::unexpected(got.error());
        if (*got == 0)
            break;
        filled += *got;
    }
    text.resize(filled);
    return text;
}

} // namespace kelvoran
