// Feeds arbitrary bytes to the recent-file reader. Beyond crashes and sanitizer reports it
// checks that whatever the reader accepts survives a round trip through the writer unchanged.

#include "recent/recent_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "recent reader: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = kelvoran::parse_recent_entries(text);
    if (!entries)
        return 0;

    const auto written = kelvoran::serialize_recent_entries(*entries);
    const auto reread = kelvoran::parse_recent_entries(written);
    if (!reread)
        fail("the writer's output was refused");
    if (*reread != *entries)
        fail("the entries changed on the round trip");
    if (kelvoran::serialize_recent_entries(*reread) != written)
        fail("writing the re-read entries gave other text");
    return 0;
}
