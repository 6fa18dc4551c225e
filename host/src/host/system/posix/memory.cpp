#include "host/system/memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace kelvoran::system {

void prefault_for_writing(std::uint8_t* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (!data || size == 0 || page == 0)
        return;
    // Only pages that lie wholly inside the range: the pages at its ends may hold other objects.
    auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > start)
        (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace kelvoran::system
