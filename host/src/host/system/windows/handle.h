#pragma once

// A Windows file handle closed on every way out, and the last error as an error code.

#include <expected>
#include <filesystem>
#include <system_error>
#include <utility>
#include <windows.h>

namespace kelvoran::system {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            if (valid())
                ::CloseHandle(handle_);
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~Handle()
    {
        if (valid())
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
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
inline std::error_code windows_error(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

// The name the system gives an opened file or folder: every link and junction on the way
// resolved, in the "\\?\" form.
std::expected<std::filesystem::path, std::error_code> final_path_of(HANDLE handle);

} // namespace kelvoran::system
