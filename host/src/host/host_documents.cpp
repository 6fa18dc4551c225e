// The operations by which a page opens, reads and writes documents: the dialogs, the grant test,
// the read and the two saves. Every dialog, path check and file access runs outside the lock.

#include "host/document_read.h"
#include "host/host.h"
#include "host/system/folder.h"
#include "host/system/folder_entry.h"
#include "host/system/text.h"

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

constexpr std::string_view kReadRefusal = "열기 요청으로 들어온 파일만 읽을 수 있어요.";
constexpr std::string_view kSaveRefusal = "열기 요청으로 들어온 파일에만 저장할 수 있어요.";
constexpr std::string_view kUnnamableOpen = "경로에 알 수 없는 글자가 있어서 열 수 없어요.";
constexpr std::string_view kUnnamableSave = "경로에 알 수 없는 글자가 있어서 저장할 수 없어요.";

// Whether the page could name the file that a save to `target` makes: its path, and that of the
// folder it lands in, spelled in valid Unicode.
bool nameable_save_target(const std::filesystem::path& target)
{
    if (!system::to_utf8_exact(target.native()))
        return false;
    auto folder = canonicalize(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
    // A folder that cannot be resolved fails the write itself, with the system's own words.
    return !folder || system::to_utf8_exact((*folder / target.filename()).native()).has_value();
}

// A granted file, held by its folder: the folder opened exactly where the canonical path says,
// without following any link on the way, and the file's name in it. Whatever is read or written
// next is looked up in that folder, so a folder or file swapped for a link after the grant test
// cannot lead anywhere else.
struct GrantedFile {
    system::Folder folder;
    system::NativeString name;
};

// The file of the window's grant that `path` names, held; otherwise why not.
std::expected<GrantedFile, Message> hold_granted(Host& host, std::string_view label, const std::filesystem::path& path,
                                                 std::string_view refusal)
{
    auto canonical = host.check_allowed(label, path, refusal);
    if (!canonical)
        return std::unexpected(canonical.error());
    auto folder = system::open_canonical_folder(canonical->parent_path());
    if (!folder) {
        if (folder.error().displaced)
            return std::unexpected(std::string(refusal));
        return std::unexpected("경로를 찾을 수 없어요: " + error_text(folder.error().error));
    }
    return GrantedFile{std::move(*folder), canonical->filename().native()};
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
        switch (held.error()) {
        case PathRejection::Missing:
            return std::unexpected("파일을 찾을 수 없어요.");
        case PathRejection::Unnamable:
            return std::unexpected(std::string(kUnnamableOpen));
        case PathRejection::NotDocument:
            break;
        }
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
    // Such a file could be neither granted nor listed, and the page could not name it.
    if (!nameable_save_target(target))
        return std::unexpected(std::string(kUnnamableSave));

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

std::expected<ByteBuffer, Message> Host::read_file(std::string_view label, const std::filesystem::path& path)
{
    auto granted = hold_granted(*this, label, path, kReadRefusal);
    if (!granted)
        return std::unexpected(granted.error());
    return read_document(granted->folder, granted->name, kReadLimit, kReadRefusal);
}

#ifndef _WIN32
std::expected<OpenedDocument, Message> Host::open_for_read(std::string_view label, const std::filesystem::path& path)
{
    auto granted = hold_granted(*this, label, path, kReadRefusal);
    if (!granted)
        return std::unexpected(granted.error());
    return open_document(granted->folder, granted->name, kReadLimit, kReadRefusal);
}
#endif

namespace {

// The granted file that a save of `size` bytes may replace, or why not.
std::expected<GrantedFile, Message> save_over_target(Host& host, std::string_view label,
                                                     const std::filesystem::path& path, std::uint64_t size)
{
    // The grant comes first, so an empty save to a foreign path is refused as foreign.
    auto granted = hold_granted(host, label, path, kSaveRefusal);
    if (!granted)
        return std::unexpected(granted.error());
    if (size == 0)
        return std::unexpected("빈 내용은 저장하지 않아요.");
    // Only over the file itself: a file gone since the test is not made anew, and a link put in
    // its place is not the granted file.
    auto info = system::entry_info(granted->folder, granted->name);
    if (!info)
        return std::unexpected("경로를 찾을 수 없어요: " + error_text(info.error()));
    if (info->kind == system::EntryKind::Link)
        return std::unexpected(std::string(kSaveRefusal));
    return granted;
}

} // namespace

std::expected<void, Message> Host::save_over(std::string_view label, const std::filesystem::path& path,
                                             std::span<const std::uint8_t> bytes)
{
    auto target = save_over_target(*this, label, path, bytes.size());
    if (!target)
        return std::unexpected(target.error());
    return write_atomic_in(target->folder, target->name, bytes);
}

#ifndef _WIN32
std::expected<void, Message> Host::save_over_filled(std::string_view label, const std::filesystem::path& path,
                                                    std::uint64_t size, const system::FileFiller& fill)
{
    auto target = save_over_target(*this, label, path, size);
    if (!target)
        return std::unexpected(target.error());
    return write_atomic_filled_in(target->folder, target->name, fill);
}
#endif

} // namespace kelvoran
