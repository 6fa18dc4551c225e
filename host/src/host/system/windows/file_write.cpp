#include "host/system/file_write.h"

#include "host/system/windows/handle.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelvoran::system {

namespace {

// What SetFileInformationByHandle accepts; the rest (folder, compression, links...) belongs to the file.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL |
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
    FILE_ATTRIBUTE_TEMPORARY;

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Removes whatever stands at `path` without following it: a link (to a file or a folder) goes
// itself, a read-only leftover loses the attribute first. A real folder stays, with the error.
std::error_code remove_entry(const std::filesystem::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return is_missing(::GetLastError()) ? std::error_code() : last_error();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return ::RemoveDirectoryW(path.c_str()) ? std::error_code() : last_error();
    if (attributes & FILE_ATTRIBUTE_READONLY)
        (void)::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    if (!::DeleteFileW(path.c_str()) && !is_missing(::GetLastError()))
        return last_error();
    return {};
}

// A new file at `path`, created exclusively after whatever stood there was removed, so the bytes
// can only go into a file this call made. A few rounds, in case something is put back in between.
std::expected<Handle, std::error_code> create_fresh(const std::filesystem::path& path)
{
    constexpr int kRounds = 4;
    std::error_code error = windows_error(ERROR_FILE_EXISTS);
    for (int round = 0; round < kRounds; ++round) {
        if (auto removal = remove_entry(path))
            return std::unexpected(removal);
        Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file.valid())
            return file;
        error = last_error();
        if (error.value() != ERROR_FILE_EXISTS && error.value() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::unexpected(error);
}

std::error_code write_all(HANDLE file, std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes at most a DWORD's worth at once.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, next, chunk, &written, nullptr))
            return last_error();
        next += written;
        left -= written;
    }
    return {};
}

// Renames the opened file itself over `target`, whatever now stands at its own name.
std::error_code rename_by_handle(HANDLE file, const std::filesystem::path& target)
{
    const std::wstring& name = target.native();
    std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), info->FileNameLength);
    if (!::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
        return last_error();
    return {};
}

// Removes the opened file itself when it is closed.
void delete_on_close(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    (void)::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

std::optional<WriteFailure> replace_in_folder(const Folder& folder, NativeView name, NativeView temporary,
                                              std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path target = folder.path() / NativeString(name);
    const std::filesystem::path fresh = folder.path() / NativeString(temporary);

    // The target's own attributes, a link's included: the system does not follow it here.
    const DWORD replaced = ::GetFileAttributesW(target.c_str());
    const bool replacing = replaced != INVALID_FILE_ATTRIBUTES &&
        !(replaced & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    // A read-only file is one the user may not write; the rename would replace it all the same
    // on some systems, so it is refused here on all of them.
    if (replacing && (replaced & FILE_ATTRIBUTE_READONLY))
        return WriteFailure{WriteStage::Write, windows_error(ERROR_ACCESS_DENIED)};

    auto created = create_fresh(fresh);
    if (!created)
        return WriteFailure{WriteStage::Write, created.error()};
    Handle file = std::move(*created);
    auto fail = [&](WriteStage stage, std::error_code error) {
        delete_on_close(file.get());
        file.close();
        return WriteFailure{stage, error};
    };

    if (auto error = write_all(file.get(), bytes))
        return fail(WriteStage::Write, error);
    if (replacing) {
        FILE_BASIC_INFO basic {}; // zero times: left as they are
        const DWORD settable = replaced & kSettableAttributes;
        basic.FileAttributes = settable ? settable : FILE_ATTRIBUTE_NORMAL;
        (void)::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic); // best effort
    }
    if (auto error = rename_by_handle(file.get(), target))
        return fail(WriteStage::Replace, error);
    (void)file.close(); // the file is in place: every byte was written before the rename
    return std::nullopt;
}

} // namespace kelvoran::system
