// The recent file's format: the compact writer and the reader with its acceptance rules.
// Kept apart from the store so that the reader can be built and fuzzed on its own.

#include "recent/recent_store.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace kelvoran {

std::string serialize_recent_entries(const std::vector<RecentEntry>& entries)
{
    // ordered_json keeps the members in insertion order: key, name, openedAt.
    auto list = nlohmann::ordered_json::array();
    for (const auto& entry : entries) {
        nlohmann::ordered_json object;
        object["key"] = entry.key;
        object["name"] = entry.name;
        object["openedAt"] = entry.opened_at;
        list.push_back(std::move(object));
    }
    // Compact, non-ASCII written as is; a string that is not UTF-8 gets U+FFFD for its bad bytes
    // instead of failing the whole write.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

using Json = nlohmann::json;

// Reads the top-level array entry by entry and refuses, by returning false, on the first thing
// the format does not allow. The library parser already refuses anything that is not JSON, is not
// UTF-8, or has text after the top-level value; what it lets through (duplicate members, every
// number form) is checked here.
class EntryReader final : public nlohmann::json_sax<Json> {
public:
    std::vector<RecentEntry> entries;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool binary(binary_t&) override { return false; } // never produced by the JSON reader

    bool number_unsigned(number_unsigned_t value) override { return number(value); }
    // Only a number written with "-" lands here; "-0" is zero and so still a valid time.
    bool number_integer(number_integer_t value) override
    {
        if (value < 0)
            return refuse_or_skip();
        return number(static_cast<std::uint64_t>(value));
    }
    // A fraction, an exponent, or an integer beyond 64 bits.
    bool number_float(number_float_t, const string_t&) override { return refuse_or_skip(); }

    bool string(string_t& value) override
    {
        if (skipping())
            return true;
        if (!in_entry())
            return false;
        auto field = next_field();
        if (field == Field::Key)
            partial_.key = std::move(value);
        else if (field == Field::Name)
            partial_.name = std::move(value);
        else if (field != Field::Other)
            return false;
        return true;
    }

    bool start_object(std::size_t) override { return start_container(Entry::Object); }
    bool start_array(std::size_t) override { return start_container(Entry::Array); }

    bool key(string_t& member) override
    {
        if (skipping())
            return true;
        Field field = Field::Other;
        if (member == "key")
            field = Field::Key;
        else if (member == "name")
            field = Field::Name;
        else if (member == "openedAt")
            field = Field::OpenedAt;
        if (field != Field::Other) {
            auto& seen = seen_[static_cast<int>(field)];
            if (seen)
                return false; // a member given twice
            seen = true;
        }
        member_ = field;
        return true;
    }

    bool end_object() override { return end_container(); }
    bool end_array() override { return end_container(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Entry { None, Object, Array };
    enum class Field { Key = 0, Name = 1, OpenedAt = 2, Other = 3, Extra = 4 };

    struct Partial {
        std::optional<std::string> key;
        std::optional<std::string> name;
        std::optional<std::uint64_t> opened_at;
    };

    bool in_top_ = false;
    Entry entry_ = Entry::None;
    std::size_t skip_depth_ = 0; // nesting inside a member that is skipped
    std::size_t position_ = 0;   // next value of an array entry
    Field member_ = Field::Other; // field of the next value of an object entry
    bool seen_[3] = {false, false, false};
    Partial partial_;

    bool skipping() const { return skip_depth_ > 0; }
    bool in_entry() const { return entry_ != Entry::None; }

    // Which field the value that just started belongs to.
    Field next_field()
    {
        if (entry_ == Entry::Object)
            return member_;
        // Array entries: key, name, openedAt, and nothing after them.
        auto position = position_++;
        return position < 3 ? static_cast<Field>(position) : Field::Extra;
    }

    bool scalar()
    {
        if (skipping())
            return true;
        return in_entry() && next_field() == Field::Other;
    }

    bool refuse_or_skip() { return scalar(); }

    bool number(std::uint64_t value)
    {
        if (skipping())
            return true;
        if (!in_entry())
            return false;
        auto field = next_field();
        if (field == Field::OpenedAt) {
            partial_.opened_at = value;
            return true;
        }
        return field == Field::Other;
    }

    bool start_container(Entry kind)
    {
        if (skipping()) {
            ++skip_depth_;
            return true;
        }
        if (!in_top_) {
            if (kind != Entry::Array)
                return false; // the top level must be an array
            in_top_ = true;
            return true;
        }
        if (!in_entry()) {
            entry_ = kind;
            position_ = 0;
            member_ = Field::Other;
            seen_[0] = seen_[1] = seen_[2] = false;
            partial_ = {};
            return true;
        }
        // A container inside an entry is only allowed as the value of an unknown member.
        if (next_field() != Field::Other)
            return false;
        skip_depth_ = 1;
        return true;
    }

    bool end_container()
    {
        if (skipping()) {
            --skip_depth_;
            return true;
        }
        if (!in_entry()) {
            in_top_ = false; // the end of the top-level array; the parser checks what follows
            return true;
        }
        entry_ = Entry::None;
        if (!partial_.key || !partial_.name || !partial_.opened_at)
            return false; // a member is missing, or an array entry has fewer than three values
        entries.push_back({std::move(*partial_.key), std::move(*partial_.name), *partial_.opened_at});
        return true;
    }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the token is one whole JSON number: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool is_json_number(std::string_view token)
{
    std::size_t at = 0;
    auto digits = [&] {
        std::size_t start = at;
        while (at < token.size() && is_digit(token[at]))
            ++at;
        return at > start;
    };
    if (at < token.size() && token[at] == '-')
        ++at;
    if (at < token.size() && token[at] == '0')
        ++at;
    else if (!digits())
        return false;
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (!digits())
            return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '-' || token[at] == '+'))
            ++at;
        if (!digits())
            return false;
    }
    return at == token.size();
}

// Whether a JSON number token lies beyond the range of a double (1e400, or four hundred digits).
// Anything that is no JSON number is left for the parser to refuse.
bool beyond_double_range(std::string_view token)
{
    double value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc::result_out_of_range || !is_json_number(token))
        return false;
    // Out of range either way: too large, or so close to zero that it underflows. The decimal
    // exponent of the first significant digit tells which.
    std::size_t at = token.starts_with('-') ? 1 : 0;
    std::int64_t magnitude = 0;
    bool significant = false;
    for (; at < token.size() && is_digit(token[at]); ++at) {
        if (significant)
            ++magnitude;
        else if (token[at] != '0')
            significant = true;
    }
    if (at < token.size() && token[at] == '.') {
        for (++at; at < token.size() && is_digit(token[at]); ++at) {
            if (!significant) {
                --magnitude;
                significant = token[at] != '0';
            }
        }
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        bool negative = at < token.size() && token[at] == '-';
        if (at < token.size() && (token[at] == '-' || token[at] == '+'))
            ++at;
        std::int64_t exponent = 0;
        for (; at < token.size() && is_digit(token[at]); ++at)
            exponent = std::min<std::int64_t>(exponent * 10 + (token[at] - '0'), std::numeric_limits<std::int32_t>::max());
        magnitude += negative ? -exponent : exponent;
    }
    return significant && magnitude > 0;
}

// The library stops at a number beyond the range of a double, wherever it stands. The format
// skips any value of an unknown member, so every such number is put as a fraction (0.0, padded
// with spaces to the same length), which the reader treats exactly as it treats the number:
// skipped inside an unknown member, refused anywhere else.
std::string with_huge_numbers_as_fractions(std::string_view text)
{
    std::string out(text);
    std::size_t at = 0;
    while (at < out.size()) {
        const char c = out[at];
        if (c == '"') {
            for (++at; at < out.size() && out[at] != '"'; ++at) {
                if (out[at] == '\\')
                    ++at;
            }
            ++at;
        } else if (c == '-' || is_digit(c)) {
            std::size_t end = at;
            while (end < out.size() && (is_digit(out[end]) || out[end] == '-' || out[end] == '+' || out[end] == '.' ||
                                        out[end] == 'e' || out[end] == 'E'))
                ++end;
            if (beyond_double_range(std::string_view(out).substr(at, end - at)))
                out.replace(at, end - at, (std::string("0.0") + std::string(end - at - 3, ' ')));
            at = end;
        } else {
            ++at;
        }
    }
    return out;
}

} // namespace

std::optional<std::vector<RecentEntry>> parse_recent_entries(std::string_view text)
{
    // The library skips a byte-order mark, which is no white space here.
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    // The library takes a NUL byte for the end of the input, so "[]" then NUL then anything would
    // pass; a NUL is never valid in JSON text.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string readable = with_huge_numbers_as_fractions(text);
    EntryReader reader;
    try {
        if (!Json::sax_parse(readable, &reader, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false))
            return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return std::move(reader.entries);
}

} // namespace kelvoran
