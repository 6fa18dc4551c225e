// Window records, open routing into them, dirty tracking and the recent list. The operations on
// documents and dialogs are in host_documents.cpp.

#include "host/host.h"

#include "host/system/text.h"

#include <algorithm>
#include <utility>

namespace kelvoran {

WindowEntry& HostInner::window_entry(std::string_view label)
{
    if (WindowEntry* found = find_window(label))
        return *found;
    WindowEntry& made = windows.emplace_back();
    made.label = std::string(label);
    return made;
}

WindowEntry* HostInner::find_window(std::string_view label)
{
    auto found = std::ranges::find(windows, label, &WindowEntry::label);
    return found == windows.end() ? nullptr : &*found;
}

void grant(WindowEntry& entry, const std::filesystem::path& canonical, std::string display_path)
{
    if (entry.allowed.insert(canonical).second)
        entry.granted.push_back(std::move(display_path));
}

Host::Host(std::shared_ptr<Dialogs> dialogs, Clock clock)
    : dialogs_(std::move(dialogs))
    , clock_(std::move(clock))
{
}

void Host::set_recent_path(const std::filesystem::path& path)
{
    // The file is read before the lock is taken; the old entries are dropped with the old store.
    RecentStore loaded = RecentStore::load(path);
    std::lock_guard lock(mutex_);
    inner_.recent = std::move(loaded);
}

std::vector<std::string> Host::frontend_ready(std::string_view label)
{
    std::lock_guard lock(mutex_);
    WindowEntry& entry = inner_.window_entry(label);
    entry.ready = true;
    return std::exchange(entry.pending, {});
}

std::expected<OpenDelivery, PathRejection> Host::queue_open(std::string_view label, const std::filesystem::path& path)
{
    auto canonical = validate_document_path(path);
    if (!canonical)
        return std::unexpected(canonical.error());
    std::string display = strip_verbatim(*canonical);
    std::string name = os_to_string(canonical->filename().native());
    std::filesystem::path parent = canonical->parent_path();

    // One hold for the grant and the delivery decision, so both are ordered against
    // frontend_ready and a page that goes: the page is either ready (it listens for the event)
    // or will take this path from its queue.
    std::lock_guard lock(mutex_);
    WindowEntry& entry = inner_.window_entry(label);
    entry.last_dir = parent.empty() ? std::nullopt : std::optional(parent);
    grant(entry, *canonical, display);
    inner_.recent.push(RecentEntry{display, std::move(name), clock_()});
    if (entry.ready)
        return Deliver{std::move(display)};
    // A path the page has not taken yet is read once, however often it was routed here.
    if (std::ranges::find(entry.pending, display) == entry.pending.end())
        entry.pending.push_back(std::move(display));
    return Queued{};
}

std::expected<HeldFile, PathRejection> Host::find_window_holding(const std::filesystem::path& path)
{
    auto canonical = validate_document_path(path);
    if (!canonical)
        return std::unexpected(canonical.error());
    HeldFile held{strip_verbatim(*canonical), std::nullopt};

    std::lock_guard lock(mutex_);
    for (const WindowEntry& entry : inner_.windows) {
        if (!entry.allowed.empty() && entry.allowed.contains(*canonical)) {
            held.label = entry.label;
            break;
        }
    }
    return held;
}

void Host::set_dirty(std::string_view label, bool dirty)
{
    std::lock_guard lock(mutex_);
    inner_.window_entry(label).dirty = dirty;
}

bool Host::is_dirty(std::string_view label)
{
    std::lock_guard lock(mutex_);
    // A page that never became ready cannot settle its documents, so its report does not count.
    const WindowEntry* entry = inner_.find_window(label);
    return entry && entry->ready && entry->dirty;
}

bool Host::is_idle(std::string_view label)
{
    std::lock_guard lock(mutex_);
    const WindowEntry* entry = inner_.find_window(label);
    return !entry || (!entry->ready && entry->pending.empty() && entry->allowed.empty());
}

void Host::page_gone(std::string_view label)
{
    std::lock_guard lock(mutex_);
    WindowEntry* entry = inner_.find_window(label);
    if (!entry)
        return;
    // The one place where `ready` goes back: the next page starts as the first one did, and gets
    // the window's documents back from its frontend_ready. Everything queued is granted already,
    // so the granted files, in order, are the whole queue.
    entry->ready = false;
    entry->dirty = false;
    entry->pending = entry->granted;
}

void Host::forget_window(std::string_view label)
{
    std::lock_guard lock(mutex_);
    std::erase_if(inner_.windows, [label](const WindowEntry& entry) { return entry.label == label; });
}

std::vector<RecentEntry> Host::recent_list()
{
    std::lock_guard lock(mutex_);
    return inner_.recent.entries;
}

std::expected<std::string, Message> Host::recent_open(std::string_view key)
{
    bool listed;
    {
        std::lock_guard lock(mutex_);
        listed = inner_.recent.contains(key);
    }
    if (!listed)
        return std::unexpected("최근 문서에 없는 파일이에요.");

    auto held = find_window_holding(system::path_from_utf8(key));
    if (!held) {
        std::lock_guard lock(mutex_);
        inner_.recent.remove(key);
        return std::unexpected("파일을 찾을 수 없어요. 최근 문서에서 지웠어요.");
    }
    // Routing decides between the holder and a new window; a holder's label is not needed here.
    return std::move(held->display_path);
}

void Host::recent_remove(std::string_view key)
{
    std::lock_guard lock(mutex_);
    inner_.recent.remove(key);
}

void Host::recent_clear()
{
    std::lock_guard lock(mutex_);
    inner_.recent.clear();
}

} // namespace kelvoran
