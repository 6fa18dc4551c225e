#pragma once

// The recent-documents list and its file "recent-documents.json". No lock of its own: the host
// calls every operation but `load` with its lock held.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

struct RecentEntry {
    std::string key;  // display path; identifies the entry, compared byte for byte
    std::string name; // file name shown in the menu
    std::uint64_t opened_at = 0; // "openedAt": milliseconds since the Unix epoch

    friend bool operator==(const RecentEntry&, const RecentEntry&) = default;
};

inline constexpr std::size_t kRecentLimit = 10;

// The largest recent file that is read: ten entries of the longest paths a system allows (32,767
// UTF-16 units on Windows, up to 3 bytes each in UTF-8) stay below it. Anything larger is no file
// this program wrote, and counts as unreadable.
inline constexpr std::size_t kRecentFileSizeLimit = 2 * 1024 * 1024;

struct RecentStore {
    std::vector<RecentEntry> entries; // newest first
    std::optional<std::filesystem::path> path; // absent: the list lives in memory only

    static RecentStore load(std::optional<std::filesystem::path> path);
    void push(RecentEntry entry);
    bool remove(std::string_view key);
    void clear();
    bool contains(std::string_view key) const;
    void save() const;
};

// The file's compact form: [{"key":..,"name":..,"openedAt":..},...]; also the `recent_list` reply.
std::string serialize_recent_entries(const std::vector<RecentEntry>& entries);

// Every entry of a recent file, or nothing when the file is refused as a whole.
std::optional<std::vector<RecentEntry>> parse_recent_entries(std::string_view text);

} // namespace kelvoran
