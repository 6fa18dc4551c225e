/*
 * Checks request_header, which finds a header by name and percent-decodes its first value into
 * text. A parameterised table pairs raw values with either the decoded string or, for refused
 * values, the expectation that the error is the same missing-header message the lookup gives when
 * the header is absent. Separate tests cover letter case in header names, repeated headers and the
 * missing case.
 */
#include "lifecycle/commands.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvoran {
namespace {

struct HeaderCase {
    const char* what;
    std::string value;
    std::optional<std::string> decoded; // nothing: the header's message
};

class RequestHeaderValue : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RequestHeaderValue, DecodesOrRefusesWithTheHeadersMessage)
{
    const auto& c = GetParam();
    auto result = request_header({{"x-path", c.value}}, "x-path");
    if (c.decoded) {
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(*result, *c.decoded);
    } else {
        // If the value was wrongly accepted, streaming *result prints what it decoded to; the
        // ASSERT stops the test before error() is read from a successful result.
        ASSERT_FALSE(result.has_value()) << "decoded to: " << *result;
        // A refused value gives the same text as an absent header, so the message alone does not
        // tell the two apart.
        EXPECT_EQ(result.error(), "요청에 x-path 가 없어요.");
    }
}

// Decoding is a single pass: the '%' produced from '%25' stays literal. Values are refused for
// broken escapes, decoded bytes that are not valid UTF-8, raw bytes above 0x7E, DEL and control
// characters other than tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestHeaderValue,
    ::testing::Values(
        HeaderCase{"windows path with hangul", "C%3A%5Cdocs%5C%ED%95%9C.hwp", "C:\\docs\\한.hwp"},
        HeaderCase{"plus is not a space", "a+b.hwp", "a+b.hwp"},
        HeaderCase{"lower-case hex", "%ed%95%9c.hwp", "한.hwp"},
        HeaderCase{"decoded percent is not decoded again", "%2541", "%41"},
        HeaderCase{"space and tab pass", "a b\tc.hwp", "a b\tc.hwp"},
        HeaderCase{"empty value", "", ""},
        HeaderCase{"one hex digit at the end", "report%2", std::nullopt},
        HeaderCase{"not hex", "%G1.hwp", std::nullopt},
        HeaderCase{"lone percent", "%", std::nullopt},
        HeaderCase{"decodes to invalid UTF-8", "%C3%28", std::nullopt},
        HeaderCase{"decodes to a cut-off sequence", "%ED%95", std::nullopt},
        HeaderCase{"decodes to an overlong form", "%C0%AF", std::nullopt},
        HeaderCase{"decodes to a surrogate", "%ED%A0%80", std::nullopt},
        HeaderCase{"raw byte above 0x7E", "\xED\x95\x9C.hwp", std::nullopt},
        HeaderCase{"DEL", "a\x7F.hwp", std::nullopt},
        HeaderCase{"control character", "a\x01.hwp", std::nullopt},
        HeaderCase{"line feed", "a\nb.hwp", std::nullopt}),
    [](const auto& info) { return testing::case_name(info.param.what); });

TEST(RequestHeader, IsFoundByNameInAnyLetterCaseAndTakesTheFirstValue)
{
    std::vector<Header> headers{{"Content-Type", "application/octet-stream"}, {"X-Name", "first.hwp"},
                                {"x-name", "second.hwp"}};
    EXPECT_EQ(request_header(headers, "x-name"), "first.hwp");
}

TEST(RequestHeader, MissingHeaderNamesTheHeaderAskedFor)
{
    std::vector<Header> headers{{"x-path", "a.hwp"}};
    EXPECT_EQ(request_header(headers, "x-name"), std::unexpected(std::string("요청에 x-name 가 없어요.")));
    EXPECT_EQ(request_header({}, "x-path"), std::unexpected(std::string("요청에 x-path 가 없어요.")));
}

// Only the first matching header is examined, so its refusal is the answer even though a later
// header would decode.
TEST(RequestHeader, AnUnusableFirstValueIsNotSkippedForALaterOne)
{
    std::vector<Header> headers{{"x-name", "%G1"}, {"x-name", "good.hwp"}};
    EXPECT_FALSE(request_header(headers, "x-name").has_value());
}

} // namespace
} // namespace kelvoran
