// The descriptor route's rules: requests carry the headers the ipc scheme would have carried, and
// `read_file` on it refuses exactly what `Host::read_file` refuses while handing over the file.

#include "shell/common/descriptor_transport.h"

#include "host/host.h"
#include "shell/common/ipc_protocol.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace kelvoran::testing {
namespace {

// Reads with pread from offset 0 until it gets 0 or an error, so the descriptor's own file
// position is never moved. On an error it returns whatever was read up to that point.
std::string contents_of(int fd)
{
    std::string text;
    char chunk[4096];
    off_t offset = 0;
    for (;;) {
        auto got = ::pread(fd, chunk, sizeof chunk, offset);
        if (got <= 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(got));
        offset += got;
    }
}

struct HeaderCase {
    const char* name;
    std::string headers_json;
    bool raw;
    std::vector<std::pair<std::string, std::string>> expected; // Content-Type first
};

TEST(DescriptorRequestHeaders, AreThoseTheIpcSchemeWouldCarry)
{
    // Content-Type always comes first and is set only from the raw flag: octet-stream for raw,
    // JSON otherwise. A Content-Type the page sent, in any letter case, is dropped. Other values
    // pass through with their percent escapes kept. Empty text acts like {}.
    const std::vector<HeaderCase> cases = {
        {"raw body", R"({"x-path":"C%3A%5Cdocs%5C%ED%95%9C.hwp"})", true,
         {{"Content-Type", "application/octet-stream"}, {"x-path", "C%3A%5Cdocs%5C%ED%95%9C.hwp"}}},
        {"JSON body, no headers", "{}", false, {{"Content-Type", "application/json"}}},
        {"empty text", "", false, {{"Content-Type", "application/json"}}},
        {"the page's own Content-Type gives way to the body's kind", R"({"content-TYPE":"text/plain","x-name":"a+b.hwp"})",
         true, {{"Content-Type", "application/octet-stream"}, {"x-name", "a+b.hwp"}}},
    };
    for (const auto& item : cases) {
        auto headers = descriptor_request_headers(item.headers_json, item.raw);
        ASSERT_TRUE(headers.has_value()) << item.name;
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& header : *headers)
            got.emplace_back(header.name, header.value);
        EXPECT_EQ(got, item.expected) << item.name;
    }
}

TEST(DescriptorRequestHeaders, RefuseWhatIsNotAnObjectOfStrings)
{
    using namespace std::string_literals;
    // Every input here gets bad_request_error: a non-object, a truncated object, a non-string
    // value, an empty name, a null value, and an object followed by a NUL and more text.
    for (const std::string& text : {"[]"s, "\"x\""s, "{"s, R"({"x-path":1})"s, R"({"":"a"})"s, R"({"x-name":null})"s,
                                   "{}\0{\"x-path\":\"a\"}"s})
        EXPECT_EQ(descriptor_request_headers(text, true), std::unexpected(bad_request_error())) << text;
}

TEST(SealedMemoryFile, HoldsTheBytesAndCannotBeChanged)
{
    const std::string text = "document bytes";
    // Reading works, but writing, truncating and a shared writable mapping all fail on the
    // returned descriptor.
    auto file = sealed_memory_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(contents_of(file->get()), text);
    EXPECT_LT(::pwrite(file->get(), "X", 1, 0), 0);
    EXPECT_NE(::ftruncate(file->get(), 0), 0);
    EXPECT_EQ(::mmap(nullptr, text.size(), PROT_READ | PROT_WRITE, MAP_SHARED, file->get(), 0), MAP_FAILED);
}

class GrantedDocumentTest : public ::testing::Test {
protected:
    TempDir dir;
    // The second argument is a callable that always returns zero.
    Host host{std::make_shared<ScriptedDialogs>(), [] { return std::uint64_t{0}; }};

    void grant(std::string_view label, const std::filesystem::path& path)
    {
        // queue_open records the path for the window label. A refusal fails the test at that
        // point.
        ASSERT_TRUE(host.queue_open(label, path).has_value()) << path;
    }

    // Both routes for the same request: the opened document's contents, or the page's message.
    void expect_same_answer(std::string_view label, const std::filesystem::path& path, const char* what)
    {
        // Both routes get the same label and path. On failure their messages must match. On
        // success the descriptor must hold the same bytes and size, and it must be read-only and
        // close-on-exec.
        auto read = host.read_file(label, path);
        auto opened = host.open_for_read(label, path);
        ASSERT_EQ(read.has_value(), opened.has_value()) << what;
        if (!read) {
            EXPECT_EQ(opened.error(), read.error()) << what;
            return;
        }
        EXPECT_EQ(opened->size, read->size()) << what;
        EXPECT_EQ(contents_of(opened->fd.get()), std::string(read->view())) << what;
        int flags = ::fcntl(opened->fd.get(), F_GETFL);
        EXPECT_EQ(flags & O_ACCMODE, O_RDONLY) << what;
        EXPECT_NE(::fcntl(opened->fd.get(), F_GETFD) & FD_CLOEXEC, 0) << what;
    }
};

TEST_F(GrantedDocumentTest, AnswersAsTheHostsReadDoes)
{
    auto granted = dir.write("a.hwp", "document bytes");
    auto other = dir.write("b.hwp", "another window's document");
    auto gone = dir.write("c.hwp", "soon deleted");
    auto huge = dir.write("d.hwpx", "");
    grant("main", granted);
    grant("doc-1", other);
    grant("main", gone);
    grant("main", huge);
    // The file is granted first and then removed, so the grant exists but opening fails.
    std::filesystem::remove(gone);
    // One byte over the limit, without writing it: a sparse file.
    std::filesystem::resize_file(huge, kReadLimit + 1);

    expect_same_answer("main", granted, "a granted document");
    expect_same_answer("main", other, "another window's document");
    // The label doc-2 was never granted anything.
    expect_same_answer("doc-2", granted, "a window without a record");
    expect_same_answer("main", gone, "a granted document that is gone");
    expect_same_answer("main", huge, "a document over the limit");
    // The number in the message is kReadLimit + 1, so kReadLimit is 268435456 here.
    EXPECT_EQ(host.open_for_read("main", huge).error(), "파일이 너무 커요(268435457바이트).");
}

} // namespace
} // namespace kelvoran::testing
