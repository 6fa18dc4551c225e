/*
 * Tests the command layer's small parts: a Responder that passes on only its first reply, the
 * Reply constructors for errors and raw bytes, the check that a page's body is one JSON text, the
 * typed argument getters, and header lookup. Each test builds its requests and replies directly
 * and checks the results, so the tests share no state and can run in any order. The argument tests
 * use the command name set_dirty so that failure messages can be checked for naming both the
 * argument and the command.
 */
#include "shell/command.h"

#include <gtest/gtest.h>

namespace kelvoran {
namespace {

// The callback records each reply's kind. Only the null reply gets through, and it has kind Json.
// The later error reply is dropped, and sent() turns true with the first send.
TEST(Responder, SendsOnceAndIgnoresLaterReplies)
{
    std::vector<Reply::Kind> sent;
    Responder responder([&](Reply reply) { sent.push_back(reply.kind); });
    EXPECT_FALSE(responder.sent());
    responder.send(Reply::null());
    responder.send(Reply::error("again"));
    EXPECT_TRUE(responder.sent());
    EXPECT_EQ(sent, std::vector<Reply::Kind>{Reply::Kind::Json});
}

TEST(Reply, ErrorIsAJsonStringEvenForInvalidUtf8)
{
    // Non-ASCII UTF-8 text stays unescaped between the quotes. For the stray 0xff byte, only two
    // things are checked: the kind is still Error and the text is still valid JSON. The exact
    // escaping is not checked.
    EXPECT_EQ(Reply::error("요청에 x-name 가 없어요.").json, "\"요청에 x-name 가 없어요.\"");
    auto broken = Reply::error(std::string("bad \xff byte"));
    EXPECT_EQ(broken.kind, Reply::Kind::Error);
    EXPECT_TRUE(nlohmann::json::accept(broken.json));
}

TEST(Reply, RawBytesKeepTheirBuffer)
{
    // The explicit length of 3 keeps the leading NUL from ending the string view. A raw reply
    // keeps all three bytes and leaves json empty.
    auto reply = Reply::raw(ByteBuffer::copy_of(std::string_view("\x00\x01\x02", 3)));
    EXPECT_EQ(reply.kind, Reply::Kind::Bytes);
    EXPECT_EQ(reply.bytes.size(), 3u);
    EXPECT_TRUE(reply.json.empty());
}

// A body the page sends; the shell decodes it before any command sees it.
TEST(JsonText, IsOneJsonTextAndNothingAfterIt)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;
        bool valid;
    };
    // The cases with the s suffix are std::string literals, so their embedded NULs are kept. A NUL
    // or any text after the value makes the body invalid, and so does empty text. Whitespace
    // around the value is accepted.
    const std::vector<Case> cases = {
        {R"({"path":"/a.hwp"})", true},
        {R"({"path":"a\u0000b"})", true}, // an escaped NUL inside a string is JSON
        {" [1, 2] \n", true},
        {R"({"path":"/a.hwp"})"s + "\0"s, false},
        {R"({"path":"/a.hwp"})"s + "\0garbage"s, false},
        {"\0"s, false},
        {R"({"path":"/a.hwp"} x)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!parse_json_text(c.text).is_discarded(), c.valid) << c.text;
}

CommandRequest json_request(std::string body)
{
    CommandRequest request;
    request.command = "set_dirty";
    request.body = nlohmann::json::parse(body);
    return request;
}

TEST(Arguments, DecodeOrNameTheArgumentAndCommand)
{
    struct Case {
        std::string body;
        bool ok;
    };
    // Only a real JSON boolean under the key counts. A string, a number, null, a missing key and
    // an array body all fail.
    const std::vector<Case> cases = {
        {R"({"dirty": true})", true},
        {R"({"dirty": "true"})", false},
        {R"({"dirty": 1})", false},
        {R"({})", false},
        {R"([true])", false},
        {R"({"dirty": null})", false},
    };
    for (const auto& c : cases) {
        auto request = json_request(c.body);
        auto value = bool_argument(request, "dirty");
        EXPECT_EQ(value.has_value(), c.ok) << c.body;
        if (!value) {
            EXPECT_NE(value.error().find("`dirty`"), std::string::npos) << value.error();
            EXPECT_NE(value.error().find("set_dirty"), std::string::npos) << value.error();
        }
    }
    auto request = json_request(R"({"path": "/a/한.hwp", "dirty": false})");
    EXPECT_EQ(string_argument(request, "path").value(), "/a/한.hwp");
    // Asking for a string where the value is a boolean fails rather than converting it.
    EXPECT_FALSE(string_argument(request, "dirty").has_value());
}

TEST(Arguments, RawBodyHasNoNamedArguments)
{
    CommandRequest request;
    request.command = "save_as";
    // The bytes spell out a JSON object, but a raw body still has no named arguments. The error
    // says it is raw bytes.
    request.body = ByteBuffer::copy_of(std::string_view("{\"path\":\"x\"}"));
    auto value = string_argument(request, "path");
    ASSERT_FALSE(value.has_value());
    EXPECT_NE(value.error().find("raw bytes"), std::string::npos);
}

TEST(Headers, MatchNamesWithoutLetterCaseAndTakeTheFirst)
{
    CommandRequest request;
    // The first two names differ only in letter case, and the lookup returns the first one in list
    // order.
    request.headers = {{"X-Name", "first"}, {"x-name", "second"}, {"Content-Type", "application/json"}};
    EXPECT_EQ(request.header("x-name").value(), "first");
    EXPECT_EQ(request.header("CONTENT-TYPE").value(), "application/json");
    EXPECT_FALSE(request.header("x-path").has_value());
}

} // namespace
} // namespace kelvoran
