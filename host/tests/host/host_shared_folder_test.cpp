// The grant test binds the file actually read or written: a granted name or folder swapped for a
// link while the page reads or saves never hands over or changes anything else. Also the messages
// for a granted file the user may not read, and names the page could never spell.

#include "host/document_read.h"
#include "host/system/folder.h"
#include "host_fixture.h"
#include "support/child_process.h"
#include "support/deadline.h"
#include "support/system_facts.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvoran::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kReadRefusal = "열기 요청으로 들어온 파일만 읽을 수 있어요.";
constexpr std::string_view kSaveRefusal = "열기 요청으로 들어온 파일에만 저장할 수 있어요.";

#ifndef _WIN32
// Swaps two entries of one folder back and forth, each swap in one step, until stopped.
class Swapper {
public:
    Swapper(fs::path a, fs::path b) : a_(std::move(a)), b_(std::move(b))
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps_;
            }
        });
    }
    ~Swapper() { stop(); }
    // Stops with the entries as they were at the start.
    void stop()
    {
        if (!thread_.joinable())
            return;
        stop_ = true;
        thread_.join();
        if (swaps_ % 2)
            (void)::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
    }
    long swaps() const { return swaps_; }

private:
    fs::path a_, b_;
    std::atomic<bool> stop_ = false;
    std::atomic<long> swaps_ = 0;
    std::thread thread_;
};

constexpr int kRounds = 3000;

// A granted r.hwp swapped, again and again, with a link to a file the window was never given.
TEST_F(HostTest, AGrantedNameSwappedWithALinkNeverReadsTheOtherFile)
{
    auto granted = file("docs/r.hwp", "the granted document");
    file("secret/s.hwp", "a file never given to the window");
    grant("main", granted);
    ASSERT_EQ(::symlink((dir / "secret" / "s.hwp").c_str(), (dir / "docs" / "r-link").c_str()), 0);

    int escapes = 0, read = 0, refused = 0;
    {
        Swapper swapper(dir / "docs" / "r.hwp", dir / "docs" / "r-link");
        for (int i = 0; i < kRounds; ++i) {
            auto bytes = host.read_file("main", granted);
            if (!bytes) {
                ++refused;
                continue;
            }
            ++read;
            if (bytes->view() != "the granted document")
                ++escapes;
            // The descriptor route: the opened file itself.
            auto opened = host.open_for_read("main", granted);
            if (opened) {
                auto through = read_to_end(opened->fd.get(), opened->size);
                if (through && through->view() != "the granted document")
                    ++escapes;
            }
        }
        swapper.stop();
        EXPECT_GT(swapper.swaps(), 100) << "the names were hardly swapped";
    }
    EXPECT_EQ(escapes, 0) << "reads of the other file, of " << read << " reads (" << refused << " refused)";
    EXPECT_GT(read, 0);
}

// The granted file's folder swapped with a link to another folder that has a file of the same name.
TEST_F(HostTest, AGrantedFoldersSwapWithALinkNeverLetsASaveLandElsewhere)
{
    auto granted = file("docs/r.hwp", "old");
    auto other = file("other/r.hwp", "the other folder's file");
    grant("main", granted);
    ASSERT_EQ(::symlink((dir / "other").c_str(), (dir / "docs-link").c_str()), 0);

    int saved = 0, escapes = 0;
    {
        Swapper swapper(dir / "docs", dir / "docs-link");
        for (int i = 0; i < kRounds / 10; ++i) {
            if (host.save_over("main", granted, as_bytes("new")))
                ++saved;
            auto bytes = host.read_file("main", granted);
            if (bytes && bytes->view() == "the other folder's file")
                ++escapes;
        }
        swapper.stop();
    }
    EXPECT_EQ(read_text(other), "the other folder's file");
    EXPECT_EQ(escapes, 0);
    EXPECT_THAT(std::vector<fs::path>(fs::directory_iterator(dir / "other"), fs::directory_iterator()),
                ::testing::ElementsAre(other))
        << "nothing was written into the other folder";
    EXPECT_GT(saved, 0);
    EXPECT_EQ(read_text(granted), "new");
}

// What the page gets when the granted folder is found to be a link, or a name in it to be one:
// the grant refusal, since what stands there is not the granted file.
TEST(DocumentRead, ALinkAtTheNameOrOnTheWayAnswersTheRefusal)
{
    TempDir dir;
    dir.write("real/a.hwp", "real");
    ASSERT_EQ(::symlink((dir / "real" / "a.hwp").c_str(), (dir / "real" / "link.hwp").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "alias").c_str()), 0);

    auto folder = system::open_canonical_folder(fs::canonical(dir.path()) / "real");
    ASSERT_TRUE(folder);
    auto read = read_document(*folder, "link.hwp", kReadLimit, kReadRefusal);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), kReadRefusal);

    auto through_alias = system::open_canonical_folder(fs::canonical(dir.path()) / "alias");
    ASSERT_FALSE(through_alias);
    EXPECT_TRUE(through_alias.error().displaced);
    auto through_file = system::open_canonical_folder(fs::canonical(dir.path()) / "real" / "a.hwp");
    ASSERT_FALSE(through_file);
    EXPECT_FALSE(through_file.error().displaced);
    EXPECT_EQ(through_file.error().error.value(), ENOTDIR);
}

// A FIFO put in the granted file's place opens at once and is refused as no regular file.
TEST(DocumentRead, AFifoAtTheNameIsRefusedWithoutWaiting)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.hwp").c_str(), 0666), 0);
    auto folder = system::open_canonical_folder(fs::canonical(dir.path()));
    ASSERT_TRUE(folder);
    auto read = finishes_within<std::expected<ByteBuffer, std::string>>(
        10s, [&] { return read_document(*folder, "pipe.hwp", kReadLimit, kReadRefusal); },
        [&] {
            int fd = ::open((dir / "pipe.hwp").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    EXPECT_TRUE(read.in_time);
    ASSERT_FALSE(read.value);
    EXPECT_EQ(read.value.error(), "파일을 읽지 못했어요: " + system_error_text(EINVAL));
}

// A granted file its owner made unreadable to others: the information is read, the file is not.
TEST_F(HostTest, AGrantedFileTheUserMayNotReadAnswersTheReadFailure)
{
    open_folder_to_everyone(dir.path());
    auto document = file("private.hwp", "not for others");
    ASSERT_EQ(::chmod(document.c_str(), 0600), 0);
    grant("main", document);
    const bool root = ::geteuid() == 0;
    auto answer = without_privileges([&]() -> std::string {
        if (!root)
            return ""; // this user owns the file, and may read it
        auto read = host.read_file("main", document);
        if (read)
            return "read another user's private file";
        const std::string expected = "파일을 읽지 못했어요: " + system_error_text(EACCES);
        return read.error() == expected ? "" : "message: " + read.error();
    });
    EXPECT_EQ(answer, "");
}
#endif

// A name in an old 8-bit encoding (Linux) or with an unpaired surrogate (Windows). Answers the
// path, or why this system cannot have such a file.
std::expected<fs::path, std::string> unnamable(const fs::path& folder, std::string_view before, std::string_view after)
{
    auto path = folder / with_invalid_unit(before, after);
    std::ofstream(path) << "contents";
    std::error_code error;
    if (!fs::exists(path, error))
        return std::unexpected("this file system cannot store such a name (Wine keeps names as UTF-8)");
    return path;
}

TEST_F(HostTest, ADocumentWhoseNameIsNotUnicodeIsNeverGrantedOrListed)
{
    auto odd = unnamable(dir.path(), "old", ".hwp");
    if (!odd)
        GTEST_SKIP() << odd.error();
    EXPECT_EQ(validate_document_path(*odd).error(), PathRejection::Unnamable);
    EXPECT_EQ(host.queue_open("main", *odd).error(), PathRejection::Unnamable);
    EXPECT_EQ(host.find_window_holding(*odd).error(), PathRejection::Unnamable);
    EXPECT_TRUE(host.is_idle("main"));
    EXPECT_THAT(host.recent_list(), ::testing::IsEmpty());

    answer_dialog(*odd);
    auto picked = host.pick_open_file("main");
    ASSERT_FALSE(picked);
    EXPECT_EQ(picked.error(), "경로에 알 수 없는 글자가 있어서 열 수 없어요.");
}

TEST_F(HostTest, SaveAsIntoANameThatIsNotUnicodeWritesNothing)
{
    auto folder = unnamable(dir.path(), "folder", "");
    if (!folder)
        GTEST_SKIP() << folder.error();
    fs::remove(*folder);
    fs::create_directory(*folder);
    struct Case {
        std::string what;
        fs::path chosen;
    };
    const std::vector<Case> cases = {
        {"a file name that is not Unicode", dir.path() / with_invalid_unit("saved", ".hwp")},
        {"in a folder whose name is not", *folder / "saved.hwp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answer_dialog(c.chosen);
        auto saved = host.save_as("main", "saved.hwp", as_bytes("bytes"));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), "경로에 알 수 없는 글자가 있어서 저장할 수 없어요.");
        EXPECT_FALSE(fs::exists(c.chosen));
    }
    EXPECT_TRUE(host.is_idle("main"));
    EXPECT_THAT(host.recent_list(), ::testing::IsEmpty());
}

} // namespace
} // namespace kelvoran::testing
