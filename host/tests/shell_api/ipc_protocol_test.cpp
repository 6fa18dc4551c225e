/*
 * Tests the pure checks of the ipc protocol. These cover which URIs count as the application's own
 * and which may be navigated to, whether a request comes from the application origin, how a
 * command name is taken from a request path, when a body counts as raw bytes, and that error texts
 * name the command. The tests are table-driven and share no state.
 */
#include "shell/common/ipc_protocol.h"

#include <gtest/gtest.h>

namespace kelvoran {
namespace {

TEST(ApplicationOrigin, OnlyTheExactOriginCounts)
{
    struct Case {
        const char* uri;
        bool application;
        bool navigable;             // before the window's page has loaded
        bool navigable_once_loaded; // after
    };
    // Only the kelvoran scheme with host localhost and no port counts. A longer host, a port,
    // another scheme or empty text all fail. about:blank may be navigated to only before the
    // window's page has loaded, while about:srcdoc may be navigated to at both times.
    const Case cases[] = {
        {"kelvoran://localhost/index.html", true, true, true},
        {"kelvoran://localhost", true, true, true},
        {"kelvoran://localhost/", true, true, true},
        {"kelvoran://localhost.evil/index.html", false, false, false},
        {"kelvoran://localhost:8080/index.html", false, false, false},
        {"kelvoran://other/index.html", false, false, false},
        {"https://localhost/index.html", false, false, false},
        {"file:///tmp/a.hwp", false, false, false},
        {"data:text/html,x", false, false, false},
        {"about:blank", false, true, false}, // a loaded page would be lost
        {"about:srcdoc", false, true, true},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_application_uri(c.uri), c.application) << c.uri;
        EXPECT_EQ(navigation_allowed(c.uri, false), c.navigable) << c.uri;
        EXPECT_EQ(navigation_allowed(c.uri, true), c.navigable_once_loaded) << c.uri;
    }
}

TEST(ApplicationOrigin, NeedsBothTheOriginHeaderAndThePage)
{
    // Two things must both hold: the Origin header matches the origin exactly (no trailing slash,
    // not "null", not missing), and the page itself is an application URI.
    EXPECT_TRUE(from_application_origin("kelvoran://localhost", "kelvoran://localhost/index.html"));
    EXPECT_FALSE(from_application_origin(std::nullopt, "kelvoran://localhost/index.html"));
    EXPECT_FALSE(from_application_origin("null", "kelvoran://localhost/index.html"));
    EXPECT_FALSE(from_application_origin("kelvoran://localhost/", "kelvoran://localhost/index.html"));
    EXPECT_FALSE(from_application_origin("kelvoran://localhost", "about:blank"));
    EXPECT_FALSE(from_application_origin("kelvoran://localhost", "https://example.com/"));
}

TEST(CommandPath, OneDecodedSegment)
{
    struct Case {
        const char* path;
        std::optional<std::string> command;
    };
    // A path must begin with "/" and hold exactly one segment. Escapes are decoded, so %20 keeps a
    // trailing space. A malformed escape or a decoded NUL gives no command.
    const Case cases[] = {
        {"/read_file", "read_file"},
        {"/read_file%20", "read_file "},
        {"/plugin%3Aevent%7Cemit", "plugin:event|emit"},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"read_file", std::nullopt},
        {"/a/b", std::nullopt},
        {"/bad%2", std::nullopt},
        {"/bad%G1", std::nullopt},
        {"/%", std::nullopt},
        {"/nul%00", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(command_from_path(c.path), c.command) << c.path;
}

TEST(Body, RawOnlyWhenAnnounced)
{
    // The media type is compared without letter case, and parameters after ";" are ignored. A
    // missing Content-Type is not raw.
    EXPECT_TRUE(is_raw_body("application/octet-stream"));
    EXPECT_TRUE(is_raw_body("Application/Octet-Stream; charset=binary"));
    EXPECT_FALSE(is_raw_body("application/json"));
    EXPECT_FALSE(is_raw_body("text/plain;charset=UTF-8")); // what the page sends for JSON
    EXPECT_FALSE(is_raw_body(std::nullopt));
}

TEST(ShellErrors, NameTheCommand)
{
    EXPECT_NE(command_not_found_error("read_files").find("read_files"), std::string::npos);
    // The refusal text must name both the command and the window label.
    auto refused = command_not_allowed_error("save_as", "doc-3");
    EXPECT_NE(refused.find("save_as"), std::string::npos);
    EXPECT_NE(refused.find("doc-3"), std::string::npos);
}

} // namespace
} // namespace kelvoran
