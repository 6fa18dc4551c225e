// The operations by which a page opens, reads and writes documents: the dialogs, the grant test,
// the read and the two saves. Every dialog, path check and file access runs outside the lock.

#include "host/document_read.h"
#include "host/host.h"

#include <system_error>

namespace kelvoran {
namespace {

std::optional<std::filesystem::path> folder_of(const std::filesystem::path& path)
{
    std::filesystem::path parent = path.parent_path();
    if (parent.empty())
        return std::nullopt;
    return parent;
}

// Anything at all at `path`, a dangling link included: a save must not land on it unasked.
bool something_exists_at(const std::filesystem::path& path)
{
    std::error_code error;
    auto status = std::filesystem::symlink_status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

} // namespace

std::expected<std::optional<std::string>, Message> Host::pick_open_file(std::string_view label)
{
    std::optional<std::filesystem::path> start_folder;
    {
        std::lock_guard lock(mutex_);
        if (const WindowEntry* entry = inner_.find_window(label))
            start_folder = entry->last_dir;
    }

    std::optional<std::filesystem::path> chosen = dialogs_ ? dialogs_->pick_open(start_folder, label) : std::nullopt;
    if (!chosen)
        return std::nullopt;

    auto held = find_window_holding(*chosen);
    if (!held) {
        if (held.error() == PathRejection::Missing)
            return std::unexpected("파일을 찾을 수 없어요.");
        return std::unexpected("한글 문서(.hwp, .hwpx)만 열 수 있어요.");
    }

    // The folder as the user saw it in the dialog, not where its links lead.
    if (auto folder = folder_of(*chosen)) {
        std::lock_guard lock(mutex_);
        inner_.window_entry(label).last_dir = std::move(folder);
    }
    return std::move(held->display_path);
}

std::expected<std::optional<std::string>, Message> Host::save_as(std::string_view label, std::string_view suggested_name,
                                                                 std::span<const std::uint8_t> bytes)
{
    std::optional<std::string> name = safe_file_name(suggested_name);
    if (!name)
        return std::unexpected("저장할 수 있는 파일 이름이 아니에요.");
    if (bytes.empty())
        return std::unexpected("빈 내용은 저장하지 않아요.");
    // safe_file_name admits only hwp, hwpx and pdf.
    std::string extension = lower_extension(*name).value_or("");

    std::optional<std::filesystem::path> start_folder;
    {
        std::lock_guard lock(mutex_);
        if (const WindowEntry* entry = inner_.find_window(label))
            start_folder = entry->last_dir;
    }

    std::optional<std::filesystem::path> chosen =
        dialogs_ ? dialogs_->pick_save(start_folder, *name, extension, label) : std::nullopt;
    if (!chosen)
        return std::nullopt;

    // A name the user chose with its extension is theirs to replace; a file that only the appended
    // extension would hit was never shown to them, so it is left alone.
    std::filesystem::path target = ensure_extension(*chosen, extension);
    if (target != *chosen && something_exists_at(target))
        return std::unexpected("같은 이름의 파일이 이미 있어요. 다른 이름으로 저장해 주세요.");

    if (auto written = write_atomic(target, bytes); !written)
        return std::unexpected(written.error());

    auto canonical = canonicalize(target);
    if (!canonical)
        return std::unexpected("저장한 파일을 찾지 못했어요: " + canonical.error());
    std::string display = strip_verbatim(*canonical);
    bool document = is_document_path(*canonical);
    std::string file_name = os_to_string(canonical->filename().native());

    {
        std::lock_guard lock(mutex_);
        WindowEntry& entry = inner_.window_entry(label);
        entry.last_dir = folder_of(*canonical);
        // A PDF is an export: the page can neither read it back nor save over it.
        if (document) {
            grant(entry, *canonical, display);
            inner_.recent.push(RecentEntry{display, std::move(file_name), clock_()});
        }
    }
    return display;
}

std::expected<std::filesystem::path, Message> Host::check_allowed(std::string_view label,
                                                                  const std::filesystem::path& path,
                                                                  std::string_view refusal)
{
    auto canonical = canonicalize(path);
    if (!canonical)
        return std::unexpected("경로를 찾을 수 없어요: " + canonical.error());

    std::lock_guard lock(mutex_);
    const WindowEntry* entry = inner_.find_window(label);
    if (entry && entry->allowed.contains(*canonical))
        return std::move(*canonical);
    return std::unexpected(std::string(refusal));
}

namespace {
constexpr std::string_view kReadRefusal = "열기 요청으로 들어온 파일만 읽을 수 있어요.";
}

std::expected<ByteBuffer, Message> Host::read_file(std::string_view label, const std::filesystem::path& path)
{
    auto canonical = check_allowed(label, path, kReadRefusal);
    if (!canonical)
        return std::unexpected(canonical.error());
    return read_document(*canonical, kReadLimit);
}

#ifndef _WIN32
std::expected<OpenedDocument, Message> Host::open_for_read(std::string_view label, const std::filesystem::path& path)
{
    auto canonical = check_allowed(label, path, kReadRefusal);
    if (!canonical)
        return std::unexpected(canonical.error());
    return open_document(*canonical, kReadLimit);
}
#endif

std::expected<void, Message> Host::save_over(std::string_view label, const std::filesystem::path& path,
                                             std::span<const std::uint8_t> bytes)
{
    // The grant comes first, so an empty save to a foreign path is refused as foreign.
    auto canonical = check_allowed(label, path, "열기 요청으로 들어온 파일에만 저장할 수 있어요.");
    if (!canonical)
        return std::unexpected(canonical.error());
    if (bytes.empty())
        return std::unexpected("빈 내용은 저장하지 않아요.");
    return write_atomic(*canonical, bytes);
}

} // namespace kelvoran
