#include "host/file_rules.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

std::string with_errno(std::string_view message, int error)
{
    return with_text(message, error_text(std::error_code(error, std::system_category())));
}

// Two writes to one target share its temporary file: one writer's truncation could cut into the
// other's half-written bytes, and a rename could publish the mixture. So writes to one target
// take turns. The table holds one mutex per temporary path while some writer uses it, and
// forgets it after the last one, so it never grows beyond the writes in flight.
class TargetLocks {
public:
    class Guard {
    public:
        Guard(TargetLocks& table, std::string key) : table_(table), key_(std::move(key))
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
        std::string key_;
        std::unique_lock<std::mutex> target_lock_;
    };

private:
    struct Slot {
        std::mutex mutex;
        std::size_t users = 0;
    };
    std::mutex mutex_;
    std::map<std::string, Slot> slots_;
};

TargetLocks& target_locks()
{
    static TargetLocks table;
    return table;
}

// One spelling for every way of naming the same temporary file in this process (relative or
// absolute, links in the folder), so that such writes take the same lock.
std::string lock_key(const std::filesystem::path& temporary)
{
    std::error_code error;
    auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(temporary.parent_path(), error), error);
    if (error)
        return std::filesystem::absolute(temporary, error).lexically_normal().native();
    return (folder / temporary.filename()).native();
}

// Creates or truncates `path` and writes every byte; answers the errno of a failure, or 0.
int write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;

    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close(fd);
            return error;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    // Some file systems report a failed write only at close. The descriptor is gone after any
    // close on Linux, so a failed close is not retried; the bytes may be lost, so it is a failure.
    if (::close(fd) != 0)
        return errno;
    return 0;
}

} // namespace

std::expected<void, std::string> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    if (target.native().find('\0') != std::string::npos)
        return std::unexpected(with_text(kWriteFailed, kNulInPathText));

    std::string temporary_name = target.filename().native();
    temporary_name += kTemporarySuffix;
    const auto temporary = target.parent_path() / temporary_name;

    TargetLocks::Guard guard(target_locks(), lock_key(temporary));

    if (int error = write_whole_file(temporary, bytes))
        return std::unexpected(with_errno(kWriteFailed, error));

    struct stat target_info{};
    if (::stat(target.c_str(), &target_info) == 0)
        (void)::chmod(temporary.c_str(), target_info.st_mode & 07777); // best effort

    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        (void)::unlink(temporary.c_str());
        return std::unexpected(with_errno(kRenameFailed, error));
    }
    return {};
}

} // namespace kelvoran
