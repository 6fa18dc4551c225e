/*
 * Looks up shell known folders with SHGetKnownFolderPath and returns each as a path, or nothing
 * when the lookup fails or gives an empty path.
 */
#include "host/system/known_folders.h"

#include <windows.h>
// after windows.h, which it builds on
#include <shlobj.h>

namespace kelvoran::system {

namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id)
{
    wchar_t* folder = nullptr;
    std::optional<std::filesystem::path> answer;
    // The buffer is freed on both outcomes, and CoTaskMemFree does nothing with null, so a call
    // that leaves folder null needs no check.
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder)) && folder && *folder)
        answer = std::filesystem::path(folder);
    ::CoTaskMemFree(folder); // allocated even on failure
    return answer;
}

} // namespace

std::optional<std::filesystem::path> roaming_app_data_dir() { return known_folder(FOLDERID_RoamingAppData); }

std::optional<std::filesystem::path> documents_dir() { return known_folder(FOLDERID_Documents); }

} // namespace kelvoran::system
