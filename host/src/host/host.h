#pragma once

// The host state: one record per window (grants, queued opens, dialog folder, ready and dirty
// flags) and the recent-documents list, behind one mutex that is held only for short sections,
// never across a dialog, a path check, or a document read or write.

#include "host/byte_buffer.h"
#include "host/dialogs.h"
#include "host/document_read.h"
#include "host/file_rules.h"
#include "recent/recent_store.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kelvoran {

struct PathHash {
    std::size_t operator()(const std::filesystem::path& path) const noexcept { return std::filesystem::hash_value(path); }
};

struct WindowEntry {
    std::string label;
    std::vector<std::string> pending; // display paths routed before the page was ready
    std::optional<std::filesystem::path> last_dir;
    std::unordered_set<std::filesystem::path, PathHash> allowed; // canonical paths
    std::vector<std::string> granted; // display paths of `allowed`, in the order they were granted
    bool ready = false;
    bool dirty = false;
};

// Lets the window read and overwrite the file from now on. Call with the host lock held.
void grant(WindowEntry& entry, const std::filesystem::path& canonical, std::string display_path);

struct HostInner {
    std::vector<WindowEntry> windows; // in order of creation
    RecentStore recent;

    // The record of `label`, appended first if missing. Call with the host lock held.
    WindowEntry& window_entry(std::string_view label);
    // The record of `label`, or null; never creates one. Call with the host lock held.
    WindowEntry* find_window(std::string_view label);
};

// The answer of queueing an open request.
struct Deliver {
    std::string display_path; // emit "open-file" with it now
};
struct Queued {};
using OpenDelivery = std::variant<Deliver, Queued>;

struct HeldFile {
    std::string display_path;
    std::optional<std::string> label; // the first window holding the file, if any
};

inline constexpr std::uint64_t kReadLimit = 268'435'456; // 256 MiB

// Milliseconds since the Unix epoch; only the `openedAt` of recent entries uses it.
using Clock = std::function<std::uint64_t()>;
using Message = std::string; // one Korean sentence for the page

// Every operation may run on the event-loop thread and on workers at the same time. `label` is
// always the window on whose behalf the operation runs.
class Host {
public:
    // No window records, and a recent list in memory only until `set_recent_path`.
    Host(std::shared_ptr<Dialogs> dialogs, Clock clock);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void set_recent_path(const std::filesystem::path& path);

    // Marks the page ready and hands over its queue in the same hold of the lock, so a routed
    // path is either in this list or answered `Deliver` by `queue_open`, never both.
    std::vector<std::string> frontend_ready(std::string_view label);
    // Grants the file to the window and records it as recent, then queues or delivers it.
    std::expected<OpenDelivery, PathRejection> queue_open(std::string_view label, const std::filesystem::path& path);
    std::expected<HeldFile, PathRejection> find_window_holding(const std::filesystem::path& path);
    void set_dirty(std::string_view label, bool dirty);
    bool is_dirty(std::string_view label);
    bool is_idle(std::string_view label);
    // The window's page went (its web process ended, or its top frame left it) and another one
    // loads: what the old page reported died with it. The window is neither ready nor dirty
    // again, and every file it holds waits, in the order it was granted, for the next page's
    // frontend_ready; its grants and folder stay. A label without a record is left alone.
    void page_gone(std::string_view label);
    void forget_window(std::string_view label);

    std::vector<RecentEntry> recent_list();
    // The display path to route; an entry whose file is gone is removed.
    std::expected<std::string, Message> recent_open(std::string_view key);
    void recent_remove(std::string_view key);
    void recent_clear();

    // nullopt inside the expected: the dialog was cancelled.
    std::expected<std::optional<std::string>, Message> pick_open_file(std::string_view label);
    std::expected<std::optional<std::string>, Message> save_as(std::string_view label, std::string_view suggested_name,
                                                               std::span<const std::uint8_t> bytes);

    // The canonical path when the window holds it, otherwise `refusal`.
    std::expected<std::filesystem::path, Message> check_allowed(std::string_view label, const std::filesystem::path& path,
                                                                std::string_view refusal);
    std::expected<ByteBuffer, Message> read_file(std::string_view label, const std::filesystem::path& path);
#ifndef _WIN32
    // What `read_file` checks before reading, for a reader that takes the opened file itself.
    std::expected<OpenedDocument, Message> open_for_read(std::string_view label, const std::filesystem::path& path);
#endif
    std::expected<void, Message> save_over(std::string_view label, const std::filesystem::path& path,
                                           std::span<const std::uint8_t> bytes);
#ifndef _WIN32
    // `save_over` of `size` bytes that `fill` puts into the new file itself (a writer in another
    // process): the same checks in the same order, and `fill` is called only once they all pass.
    std::expected<void, Message> save_over_filled(std::string_view label, const std::filesystem::path& path,
                                                  std::uint64_t size, const system::FileFiller& fill);
#endif

private:
    std::shared_ptr<Dialogs> dialogs_;
    Clock clock_;
    std::mutex mutex_;
    HostInner inner_;
};

} // namespace kelvoran
