/*
 * Pins down the recent-documents text format through serialize_recent_entries and
 * parse_recent_entries. The writer emits compact JSON, an array of objects with key, name and
 * openedAt, escaping only what JSON requires and replacing invalid UTF-8. The reader is lenient
 * about layout, accepting members in any order, whitespace, unknown members and a three-element
 * array form, but strict about content: any malformed entry, missing or repeated member, wrong
 * type or non-integer openedAt refuses the whole file. A round trip returns the same entries,
 * duplicates included.
 */
#include "recent/recent_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvoran {
namespace {

using namespace std::string_literals;

TEST(SerializeRecentEntries, WritesTheCompactForm)
{
    EXPECT_EQ(serialize_recent_entries({}), "[]");
    // Members come in the order key, name, openedAt with no spaces, and openedAt is written as a
    // plain unsigned integer.
    EXPECT_EQ(serialize_recent_entries({{"/docs/a.hwp", "a.hwp", 1700000000000}, {"/b.hwpx", "b.hwpx", 0}}),
              R"([{"key":"/docs/a.hwp","name":"a.hwp","openedAt":1700000000000},)"
              R"({"key":"/b.hwpx","name":"b.hwpx","openedAt":0}])");
}

TEST(SerializeRecentEntries, EscapesOnlyWhatJsonRequires)
{
    struct Case {
        std::string text;
        std::string written;
    };
    // Backslash and quote are escaped, control bytes use the short escapes JSON names or else the
    // six-character Unicode escape, NUL included, while DEL, slash and non-ASCII pass unchanged.
    const std::vector<Case> cases = {
        {R"(C:\Users\me\a.hwp)", R"("C:\\Users\\me\\a.hwp")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"\x01\x1f"s + "\0"s, R"("\u0001\u001f\u0000")"},
        {"\x7f/보고서\xE2\x80\xA8", "\"\x7f/보고서\xE2\x80\xA8\""}, // DEL, slash and non-ASCII as they are
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},                          // not UTF-8: U+FFFD instead of failing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serialize_recent_entries({{c.text, "n", 1}}), R"([{"key":)" + c.written + R"(,"name":"n","openedAt":1}])")
            << c.written;
    }
    // The largest 64-bit openedAt is written in full decimal, not in floating-point form.
    EXPECT_EQ(serialize_recent_entries({{"k", "n", UINT64_MAX}}),
              R"([{"key":"k","name":"n","openedAt":18446744073709551615}])");
}

TEST(ParseRecentEntries, AcceptsTheForgivingForms)
{
    const std::vector<RecentEntry> one = {{"/a.hwp", "a.hwp", 5}};
    struct Case {
        std::string text;
        std::vector<RecentEntry> expected;
    };
    // Accepted: trailing newline, surrounding whitespace, members in any order, the positional
    // array form, unknown members with any value, escaped member names, openedAt up to the 64-bit
    // maximum, minus zero read as zero, and duplicate keys kept in file order. Numbers too large
    // for a double are accepted only as values of skipped members, while an openedAt that large is
    // refused below.
    const std::vector<Case> cases = {
        {"[]", {}},
        {"[]\n", {}},
        {" \t\r\n[ \n ] \r\n\t", {}},
        {R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5}])", one},
        {R"([{"openedAt":5,"name":"a.hwp","key":"/a.hwp"}])", one},
        {R"([["/a.hwp","a.hwp",5]])", one},
        {"[ { \"key\" : \"/a.hwp\" ,\n\"name\":\"a.hwp\", \"openedAt\" : 5 } ]", one},
        // Other members with any value are skipped, even ones that look like entries.
        {R"([{"pinned":true,"key":"/a.hwp","x":{"key":1,"openedAt":-1.5},"name":"a.hwp","x":[[]],"openedAt":5,"y":null}])",
         one},
        {R"([{"k\u0065y":"/a.hwp","name":"a.hwp","openedAt":5}])", one}, // escaped member name
        {R"([{"key":"C:\\a.hwp","name":"\ud55c\uae00","openedAt":18446744073709551615}])",
         {{R"(C:\a.hwp)", "한글", UINT64_MAX}}},
        {R"([{"key":"k","name":"","openedAt":-0}])", {{"k", "", 0}}}, // minus zero is still zero
        {R"([["x","x",1],{"key":"x","name":"y","openedAt":2}])", {{"x", "x", 1}, {"x", "y", 2}}}, // duplicate keys stay
        // Numbers beyond the range of a double, as any value of a skipped member.
        {R"([{"key":"/a.hwp","size":1e400,"name":"a.hwp","openedAt":5}])", one},
        {R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"x":[-1E+400,{"y":123e9999999999}]}])", one},
        {R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"x":)" + std::string(400, '9') + "}]", one},
        {R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"x":1e-400,"y":0.0000e400}])", one},
        {R"([{"key":"/a.hwp","name":"the 1e400.hwp","openedAt":5}])", {{"/a.hwp", "the 1e400.hwp", 5}}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_recent_entries(c.text);
        // The ASSERT stops before *parsed is read from a refused result.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ParseRecentEntries, RefusesTheWholeFile)
{
    const std::string good = R"({"key":"/a.hwp","name":"a.hwp","openedAt":5})";
    // Each text must fail as a whole, with no partial list. Refused: a byte-order mark, trailing
    // text or NUL, a non-array top level, non-entry elements, trailing commas, comments, entries
    // with a missing, repeated or mistyped member, arrays of other lengths, openedAt values that
    // are fractional, in exponent form, negative, quoted, boolean or beyond 64 bits, malformed
    // numbers even in skipped members, and strings that are not valid UTF-8 or hold a lone
    // surrogate or raw control character.
    const std::vector<std::string> cases = {
        "",
        " \n",
        "\xEF\xBB\xBF[]", // a byte-order mark
        "[]x",
        "[] []",
        "[]\0"s,
        "[]\0garbage"s,
        "[" + good + "]\0"s,
        "{}",
        "null",
        R"("[]")",
        "[1]",
        "[null]",
        R"(["a"])",
        "[" + good + ",]",
        "/* note */[]",
        "[" + good + ",5]", // one bad entry loses the good ones too
        // Missing or repeated members.
        R"([{"name":"a.hwp","openedAt":5}])",
        R"([{"key":"/a.hwp","openedAt":5}])",
        R"([{"key":"/a.hwp","name":"a.hwp"}])",
        R"([{"key":"/a.hwp","key":"/b.hwp","name":"a.hwp","openedAt":5}])",
        R"([{"key":"/a.hwp","name":"a.hwp","name":"a.hwp","openedAt":5}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"openedAt":5}])",
        // Array entries of another length.
        R"([["/a.hwp","a.hwp"]])",
        R"([["/a.hwp","a.hwp",5,6]])",
        "[[]]",
        // Wrong types.
        R"([{"key":1,"name":"a.hwp","openedAt":5}])",
        R"([{"key":"/a.hwp","name":null,"openedAt":5}])",
        R"([{"key":["/a.hwp"],"name":"a.hwp","openedAt":5}])",
        R"([["/a.hwp",{},5]])",
        R"([[5,"a.hwp","/a.hwp"]])",
        // openedAt that is not a non-negative 64-bit integer written plainly.
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":1.5}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5.0}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":-1}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":"1"}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":1e3}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":1E3}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":18446744073709551616}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":true}])",
        R"([["/a.hwp","a.hwp",-9223372036854775809]])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":1e400}])",
        "[{\"key\":\"/a.hwp\",\"name\":\"a.hwp\",\"openedAt\":" + std::string(400, '9') + "}]",
        R"([["/a.hwp",1e400,5]])",
        "[1e400]",
        // Not JSON numbers, however large: an extra member does not make them valid.
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"x":1e400-3}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"x":1.e400}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"x":01e400}])",
        R"([{"key":"/a.hwp","name":"a.hwp","openedAt":5,"x":-e400}])",
        // Not UTF-8, or an escape that is no character.
        "[{\"key\":\"/a\xFF.hwp\",\"name\":\"a.hwp\",\"openedAt\":5}]",
        "[{\"key\":\"/a\xED\xA0\x80.hwp\",\"name\":\"a.hwp\",\"openedAt\":5}]",
        R"([{"key":"\ud800","name":"a.hwp","openedAt":5}])",
        "[{\"key\":\"tab\there\",\"name\":\"a.hwp\",\"openedAt\":5}]", // raw control character
    };
    // The brackets show where leading or trailing whitespace sits in a failing text.
    for (const auto& text : cases)
        EXPECT_FALSE(parse_recent_entries(text)) << "[" << text << "]";
}

TEST(ParseRecentEntries, ReadsBackWhatTheWriterWrote)
{
    // These entries cover the writer's escapes, an empty name, the largest openedAt and a repeated
    // key, so reading the written text back must give them unchanged and in order.
    const std::vector<RecentEntry> entries = {
        {R"(C:\Users\me\보고서.hwp)", "보고서.hwp", 1700000000123},
        {"\"quoted\"\b\t\n\f\r\x01\x1f\x7f", "", UINT64_MAX},
        {"/same", "first", 0},
        {"/same", "second", 1},
    };
    auto parsed = parse_recent_entries(serialize_recent_entries(entries));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, entries);
}

} // namespace
} // namespace kelvoran
