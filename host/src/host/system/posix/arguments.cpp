/*
 * Reads this process's argument vector from /proc/self/cmdline and splits it at each NUL byte into
 * native strings, one per argument, in order.
 */
#include "host/system/arguments.h"

#include <fstream>
#include <iterator>

namespace kelvoran::system {

// The kernel keeps the argument vector as NUL-separated bytes.
std::vector<NativeString> process_arguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<NativeString> arguments;
    std::size_t start = 0;
    // When the last argument ends in a NUL, start lands exactly on all.size() and no empty
    // argument is added after it; an unreadable or empty file gives no arguments, while "a\0\0b\0"
    // gives "a", "", "b".
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        // No NUL left: the rest of the bytes is the last argument.
        if (end == std::string::npos)
            end = all.size();
        arguments.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

} // namespace kelvoran::system
