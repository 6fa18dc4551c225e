#pragma once

// A Windows file handle closed on every way out, and the last error as an error code.

#include <system_error>
#include <windows.h>

namespace kelvoran::system {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (valid())
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Closes now; false when the close failed.
    bool close()
    {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

inline std::error_code last_error() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

} // namespace kelvoran::system
