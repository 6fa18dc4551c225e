/*
 * RecentStore keeps the recent list in memory, newest first, at most kRecentLimit entries, and
 * mirrors each change to its file. load fills it through read_small_file and parse_recent_entries;
 * push, remove and clear change entries and then call save, which writes the whole list with
 * write_atomic. A store without a path is never read from or written to a file.
 */
#include "recent/recent_store.h"

#include "host/file_rules.h"
#include "host/small_file.h"

#include <algorithm>
#include <system_error>

namespace kelvoran {

RecentStore RecentStore::load(std::optional<std::filesystem::path> path)
{
    RecentStore store;
    store.path = std::move(path);
    if (!store.path)
        return store;
    // A missing, unreadable or refused file is the same as an empty list.
    try {
        if (auto text = read_small_file(*store.path, kRecentFileSizeLimit)) {
            if (auto entries = parse_recent_entries(*text)) {
                // A longer file keeps only its first kRecentLimit entries, which are the newest
                // because push inserts at the front.
                if (entries->size() > kRecentLimit)
                    entries->resize(kRecentLimit);
                store.entries = std::move(*entries);
            }
        }
    } catch (const std::exception&) {
        store.entries.clear();
    }
    return store;
}

void RecentStore::push(RecentEntry entry)
{
    // Dropping any entry with the same key first keeps keys unique, so reopening a file moves its
    // entry to the front.
    std::erase_if(entries, [&](const RecentEntry& e) { return e.key == entry.key; });
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kRecentLimit)
        entries.resize(kRecentLimit);
    save();
}

bool RecentStore::remove(std::string_view key)
{
    // Nothing is saved when no entry had the key.
    if (std::erase_if(entries, [&](const RecentEntry& e) { return e.key == key; }) == 0)
        return false;
    save();
    return true;
}

void RecentStore::clear()
{
    entries.clear();
    save();
}

bool RecentStore::contains(std::string_view key) const
{
    return std::ranges::any_of(entries, [&](const RecentEntry& e) { return e.key == key; });
}

void RecentStore::save() const
{
    if (!path)
        return;
    // Nobody is told of a failure here: the list in memory stays the truth, and the next change
    // tries the file again.
    try {
        std::error_code ignored;
        // The error-code overload keeps a failed directory creation from throwing.
        if (path->has_parent_path())
            std::filesystem::create_directories(path->parent_path(), ignored);
        const std::string text = serialize_recent_entries(entries);
        (void)write_atomic(*path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    } catch (const std::exception&) {
    }
}

} // namespace kelvoran
