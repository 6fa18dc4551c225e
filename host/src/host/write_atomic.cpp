#include "host/file_rules.h"

#include "host/system/file_write.h"
#include "host/system/folder.h"
#include "host/system/text.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace kelvoran {

namespace {

constexpr std::string_view kWriteFailed = "파일을 쓰지 못했어요: ";
constexpr std::string_view kRenameFailed = "파일을 바꿔 넣지 못했어요: ";

std::string with_text(std::string_view message, std::string_view text)
{
    std::string out(message);
    out += text;
    return out;
}

std::string with_error(std::string_view message, const std::error_code& error)
{
    return with_text(message, error_text(error));
}

// One temporary file in one folder, however the folder was named.
struct TemporaryKey {
    system::FolderId folder;
    system::NativeString name; // the temporary file's name; its whole path when the folder has no id
    friend auto operator<=>(const TemporaryKey&, const TemporaryKey&) = default;
};

TemporaryKey key_of(const system::Folder& folder, const system::NativeString& temporary)
{
    if (auto id = system::folder_id(folder))
        return {*id, temporary};
    std::error_code ignored;
    return {{}, (std::filesystem::absolute(folder.path(), ignored).lexically_normal() / temporary).native()};
}

// Two writes to one target share its temporary file: one writer's removal of it could cut into
// the other's half-written bytes, and a rename could publish the mixture. So writes to one
// target take turns. The table holds one mutex per temporary file while some writer uses it,
// and forgets it after the last one, so it never grows beyond the writes in flight.
class TargetLocks {
public:
    class Guard {
    public:
        Guard(TargetLocks& table, TemporaryKey key) : table_(table), key_(std::move(key))
        {
            std::mutex* target = nullptr;
            {
                std::lock_guard lock(table_.mutex_);
                auto& slot = table_.slots_[key_];
                ++slot.users;
                target = &slot.mutex; // map nodes do not move
            }
            target_lock_ = std::unique_lock(*target);
        }
        ~Guard()
        {
            target_lock_.unlock();
            std::lock_guard lock(table_.mutex_);
            auto it = table_.slots_.find(key_);
            if (--it->second.users == 0)
                table_.slots_.erase(it);
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        TargetLocks& table_;
        TemporaryKey key_;
        std::unique_lock<std::mutex> target_lock_;
    };

private:
    struct Slot {
        std::mutex mutex;
        std::size_t users = 0;
    };
    std::mutex mutex_;
    std::map<TemporaryKey, Slot> slots_;
};

TargetLocks& target_locks()
{
    static TargetLocks table;
    return table;
}

// 64-bit FNV-1a of the name's units, as 16 hexadecimal digits.
system::NativeString name_digest(system::NativeView name)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (auto unit : name) {
        hash ^= static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
        hash *= 0x100000001b3ULL;
    }
    system::NativeString digits;
    for (int shift = 60; shift >= 0; shift -= 4)
        digits += static_cast<system::NativeString::value_type>("0123456789abcdef"[(hash >> shift) & 0xF]);
    return digits;
}

// How many units of `name` can be kept at most `count` long without cutting a character apart.
std::size_t whole_characters(system::NativeView name, std::size_t count)
{
    if (count >= name.size())
        return name.size();
#ifdef _WIN32
    // Not between the two halves of a surrogate pair.
    if (count > 0 && name[count - 1] >= 0xD800 && name[count - 1] <= 0xDBFF)
        --count;
#else
    // Not before a UTF-8 continuation byte.
    while (count > 0 && (static_cast<unsigned char>(name[count]) & 0xC0) == 0x80)
        --count;
#endif
    return count;
}

} // namespace

system::NativeString temporary_name(system::NativeView name, std::size_t longest_name)
{
    const system::NativeString suffix = system::path_from_utf8(kTemporarySuffix).native();
    system::NativeString usual(name);
    usual += suffix;
    if (usual.size() <= longest_name)
        return usual;
    // Too long for the file system: the start of the name, "~", a digest of the whole name and the
    // suffix. Still a name of the program's own, and two long names that start alike differ in it.
    const system::NativeString digest = name_digest(name);
    const std::size_t room = longest_name > digest.size() + suffix.size() + 1 ? longest_name - digest.size() - suffix.size() - 1 : 0;
    system::NativeString shorter(name.substr(0, whole_characters(name, room)));
    shorter += system::path_from_utf8("~").native();
    shorter += digest;
    shorter += suffix;
    return shorter;
}

namespace {

// Runs `replace(temporary name)` in turn with every other write to the same target.
template <typename Replace>
std::expected<void, std::string> replace_in_turn(const system::Folder& folder, system::NativeView name, Replace&& replace)
{
    const system::NativeString temporary = temporary_name(name, system::longest_name(folder));
    TargetLocks::Guard guard(target_locks(), key_of(folder, temporary));
    if (std::optional<system::WriteFailure> failure = replace(temporary))
        return std::unexpected(with_error(failure->stage == system::WriteStage::Write ? kWriteFailed : kRenameFailed,
                                          failure->error));
    return {};
}

} // namespace

std::expected<void, std::string> write_atomic_in(const system::Folder& folder, system::NativeView name,
                                                 std::span<const std::uint8_t> bytes)
{
    return replace_in_turn(folder, name, [&](const system::NativeString& temporary) {
        return system::replace_in_folder(folder, name, temporary, bytes);
    });
}

#ifndef _WIN32
std::expected<void, std::string> write_atomic_filled_in(const system::Folder& folder, system::NativeView name,
                                                        const system::FileFiller& fill)
{
    return replace_in_turn(folder, name, [&](const system::NativeString& temporary) {
        return system::replace_in_folder_filled(folder, name, temporary, fill);
    });
}
#endif

std::expected<void, std::string> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    if (target.native().find(std::filesystem::path::value_type{}) != system::NativeString::npos)
        return std::unexpected(with_text(kWriteFailed, kNulInPathText));
    auto folder = system::open_folder(target.parent_path());
    if (!folder)
        return std::unexpected(with_error(kWriteFailed, folder.error()));
    return write_atomic_in(*folder, target.filename().native(), bytes);
}

} // namespace kelvoran
