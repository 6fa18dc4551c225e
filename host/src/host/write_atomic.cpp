#include "host/file_rules.h"

#include "host/system/file_info.h"
#include "host/system/file_write.h"
#include "host/system/text.h"

#include <map>
#include <mutex>
#include <string>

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

// Two writes to one target share its temporary file: one writer's truncation could cut into the
// other's half-written bytes, and a rename could publish the mixture. So writes to one target
// take turns. The table holds one mutex per temporary path while some writer uses it, and
// forgets it after the last one, so it never grows beyond the writes in flight.
class TargetLocks {
public:
    class Guard {
    public:
        Guard(TargetLocks& table, system::NativeString key) : table_(table), key_(std::move(key))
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
        system::NativeString key_;
        std::unique_lock<std::mutex> target_lock_;
    };

private:
    struct Slot {
        std::mutex mutex;
        std::size_t users = 0;
    };
    std::mutex mutex_;
    std::map<system::NativeString, Slot> slots_;
};

TargetLocks& target_locks()
{
    static TargetLocks table;
    return table;
}

// One spelling for every way of naming the same temporary file in this process (relative or
// absolute, links in the folder), so that such writes take the same lock.
system::NativeString lock_key(const std::filesystem::path& temporary)
{
    std::error_code error;
    auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(temporary.parent_path(), error), error);
    if (error)
        return std::filesystem::absolute(temporary, error).lexically_normal().native();
    return (folder / temporary.filename()).native();
}

} // namespace

std::expected<void, std::string> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    if (target.native().find(std::filesystem::path::value_type{}) != system::NativeString::npos)
        return std::unexpected(with_text(kWriteFailed, kNulInPathText));

    system::NativeString temporary_name = target.filename().native();
    temporary_name += system::path_from_utf8(kTemporarySuffix).native();
    const auto temporary = target.parent_path() / temporary_name;

    TargetLocks::Guard guard(target_locks(), lock_key(temporary));

    if (auto error = system::write_whole_file(temporary, bytes))
        return std::unexpected(with_error(kWriteFailed, error));

    if (system::file_kind(target) != system::FileKind::Missing)
        (void)system::copy_attributes(target, temporary); // best effort

    if (auto error = system::rename_over(temporary, target)) {
        system::remove_written_file(temporary);
        return std::unexpected(with_error(kRenameFailed, error));
    }
    return {};
}

} // namespace kelvoran
