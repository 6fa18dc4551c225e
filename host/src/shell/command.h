#pragma once

// A page's command invocation as the shell hands it to the host, and its reply. No GTK here.

#include "host/byte_buffer.h"
#include "shell/json_text.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace kelvoran {

// One reply, sent exactly once per request.
struct Reply {
    enum class Kind { Json, Bytes, Error };
    Kind kind = Kind::Json;
    std::string json = "null"; // Json: the compact JSON text; Error: the JSON text of the error value
    ByteBuffer bytes;          // Bytes: sent raw, never as JSON

    static Reply json_text(std::string text);
    static Reply null();
    static Reply raw(ByteBuffer bytes);
    // An error value holding `message` as a JSON string.
    static Reply error(std::string_view message);
};

// Sends the reply of one request. Move-only; a second send is ignored. A responder that is
// destroyed without sending answers nothing (the shell then answers with its own error).
class Responder {
public:
    Responder() = default;
    explicit Responder(std::function<void(Reply)> send);
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept = default;
    void send(Reply reply);
    bool sent() const { return !send_; }

private:
    std::function<void(Reply)> send_;
};

struct Header {
    std::string name; // as received; matched without regard to letter case
    std::string value;
};

// The first value of a header, by case-insensitive name.
std::optional<std::string_view> header_value(const std::vector<Header>& headers, std::string_view name);

// A raw body that is still with the page: its web process writes it, when asked, into a file the
// host holds open. The command that handles the request either has it written straight into the
// file it belongs in (`fill`) or takes it into memory (`take`), and does so before it waits for
// anything else: the page waits until it is asked. A body nobody asked for is refused when the
// request goes, and the page goes on. Worker threads only: both block until the page has written.
class PageBody {
public:
    virtual ~PageBody() = default;
    // The length the page gave.
    virtual std::uint64_t size() const = 0;
    // The body in memory, or the shell's error value text.
    virtual std::expected<ByteBuffer, std::string> take() = 0;
#ifndef _WIN32
    // The body written into `file`, open for writing and empty: no error, the system's error of
    // a write that failed, or an error for a body that did not arrive whole, which `lost` then
    // explains in the shell's words.
    virtual std::error_code fill(int file) = 0;
    virtual std::optional<std::string> lost() const = 0;
#endif
};

struct CommandRequest {
    std::string command;
    std::string window_label; // the calling window, supplied by the shell
    std::variant<nlohmann::json, ByteBuffer, std::unique_ptr<PageBody>> body = nlohmann::json::object();
    std::vector<Header> headers;
    Responder responder;

    // The first value of a header, by case-insensitive name.
    std::optional<std::string_view> header(std::string_view name) const;
    bool has_raw_body() const { return !std::holds_alternative<nlohmann::json>(body); }
};

// The raw body in memory, a body still with the page taken first; null for a JSON body. On
// failure: the shell's error value text.
std::expected<const ByteBuffer*, std::string> raw_body_bytes(CommandRequest& request);

// The shell's own decoding of a named JSON argument; the error is the shell's wording, naming
// the argument and the command.
std::expected<std::string, std::string> string_argument(const CommandRequest& request, std::string_view key);
std::expected<bool, std::string> bool_argument(const CommandRequest& request, std::string_view key);

} // namespace kelvoran
