#include "lifecycle/commands.h"

#include "host/system/text.h"
#include "lifecycle/routing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace kelvoran {

namespace {

// Paths are system strings and may not be UTF-8; replace rather than throw and lose the reply.
std::string compact(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void reply(CommandRequest& request, Reply answer)
{
    request.responder.send(std::move(answer));
}

constexpr std::string_view kNeedBytes = "파일 바이트가 와야 해요.";

// The document bytes of `save_as` and `save_over`, which never travel as JSON, in memory. A body
// still with the page is taken at once: the page waits until then.
std::expected<std::span<const std::uint8_t>, Message> raw_body(CommandRequest& request)
{
    auto bytes = raw_body_bytes(request);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (!*bytes)
        return std::unexpected(Message(kNeedBytes));
    return (*bytes)->span();
}

// Inline commands: they only touch the host state and answer before dispatch returns.

void frontend_ready(App& app, CommandRequest& request)
{
    auto queued = app.host().frontend_ready(request.window_label);
    reply(request, Reply::json_text(compact(nlohmann::json(std::move(queued)))));
}

void set_dirty(App& app, CommandRequest& request)
{
    auto dirty = bool_argument(request, "dirty");
    if (!dirty)
        return reply(request, Reply::error(dirty.error()));
    app.host().set_dirty(request.window_label, *dirty);
    reply(request, Reply::null());
}

void confirm_close(App& app, CommandRequest& request)
{
    // Destroying skips the close request, so a still-dirty page is not asked a second time.
    // The answer goes out first, while the page that asked still exists.
    const std::string label = request.window_label;
    reply(request, Reply::null());
    app.destroy(label);
}

void recent_list(App& app, CommandRequest& request)
{
    reply(request, Reply::json_text(serialize_recent_entries(app.host().recent_list())));
}

void recent_remove(App& app, CommandRequest& request)
{
    auto key = string_argument(request, "key");
    if (!key)
        return reply(request, Reply::error(key.error()));
    app.host().recent_remove(*key);
    reply(request, Reply::null());
}

void recent_clear(App& app, CommandRequest& request)
{
    app.host().recent_clear();
    reply(request, Reply::null());
}

// Task commands: they show a dialog, touch a document file or may make a window, so they run on
// a worker and answer when done.

void read_file(App& app, CommandRequest& request)
{
    auto path = string_argument(request, "path");
    if (!path)
        return reply(request, Reply::error(path.error()));
    auto bytes = app.host().read_file(request.window_label, system::path_from_utf8(*path));
    if (!bytes)
        return reply(request, Reply::error(bytes.error()));
    reply(request, Reply::raw(std::move(*bytes)));
}

void pick_open_file(App& app, CommandRequest& request)
{
    auto chosen = app.host().pick_open_file(request.window_label);
    if (!chosen)
        return reply(request, Reply::error(chosen.error()));
    // Whatever routing does with the file, the page has nothing more to learn from it.
    if (*chosen)
        route_open_request(app, system::path_from_utf8(**chosen));
    reply(request, Reply::null());
}

void save_as(App& app, CommandRequest& request)
{
    auto name = request_header(request.headers, "x-name");
    if (!name)
        return reply(request, Reply::error(name.error()));
    auto bytes = raw_body(request);
    if (!bytes)
        return reply(request, Reply::error(bytes.error()));
    auto saved = app.host().save_as(request.window_label, *name, *bytes);
    if (!saved)
        return reply(request, Reply::error(saved.error()));
    reply(request, *saved ? Reply::json_text(compact(nlohmann::json(**saved))) : Reply::null());
}

void save_over(App& app, CommandRequest& request)
{
    auto path = request_header(request.headers, "x-path");
    if (!path)
        return reply(request, Reply::error(path.error()));
#ifndef _WIN32
    // A body still with the page goes straight into the file that replaces the target, once the
    // host's checks have passed; it never passes through memory here.
    if (auto* pending = std::get_if<std::unique_ptr<PageBody>>(&request.body)) {
        PageBody& body = **pending;
        auto saved = app.host().save_over_filled(request.window_label, system::path_from_utf8(*path), body.size(),
                                                 [&body](int file) { return body.fill(file); });
        if (auto lost = body.lost(); !saved && lost)
            return reply(request, Reply::error(*lost));
        return reply(request, command_reply(saved));
    }
#endif
    auto bytes = raw_body(request);
    if (!bytes)
        return reply(request, Reply::error(bytes.error()));
    reply(request, command_reply(app.host().save_over(request.window_label, system::path_from_utf8(*path), *bytes)));
}

void new_window(App& app, CommandRequest& request)
{
    // The number is used up even when the window cannot be made.
    auto label = document_window_label(next_document_window_number());
    auto made = create_document_window(app, label);
    if (!made)
        return reply(request, Reply::error("새 창을 열지 못했어요: " + made.error()));
    reply(request, Reply::null());
}

void recent_open(App& app, CommandRequest& request)
{
    auto key = string_argument(request, "key");
    if (!key)
        return reply(request, Reply::error(key.error()));
    auto path = app.host().recent_open(*key);
    if (!path)
        return reply(request, Reply::error(path.error()));
    route_open_request(app, system::path_from_utf8(*path));
    reply(request, Reply::null());
}

enum class Runs { Inline, Task };

struct Command {
    std::string_view name;
    Runs runs;
    void (*body)(App&, CommandRequest&);
};

constexpr std::array<Command, 12> kCommands{{
    {"frontend_ready", Runs::Inline, frontend_ready},
    {"read_file", Runs::Task, read_file},
    {"pick_open_file", Runs::Task, pick_open_file},
    {"save_as", Runs::Task, save_as},
    {"save_over", Runs::Task, save_over},
    {"set_dirty", Runs::Inline, set_dirty},
    {"confirm_close", Runs::Inline, confirm_close},
    {"new_window", Runs::Task, new_window},
    {"recent_list", Runs::Inline, recent_list},
    {"recent_open", Runs::Task, recent_open},
    {"recent_remove", Runs::Inline, recent_remove},
    {"recent_clear", Runs::Inline, recent_clear},
}};

// Exact match only: no case folding, trimming or separator rewriting.
const Command* find_command(std::string_view name)
{
    for (const auto& command : kCommands) {
        if (command.name.size() == name.size() && command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace

bool dispatch_command(App& app, CommandRequest& request)
{
    const auto* command = find_command(request.command);
    if (!command)
        return false;

    if (command->runs == Runs::Inline) {
        command->body(app, request);
        return true;
    }

    // The task owns the request (its body bytes and its responder) from here on; the shell's
    // application outlives every task it runs.
    auto owned = std::make_shared<CommandRequest>(std::move(request));
    app.spawn([&app, owned, body = command->body] { body(app, *owned); });
    return true;
}

Reply command_reply(const std::expected<void, Message>& outcome)
{
    return outcome ? Reply::null() : Reply::error(outcome.error());
}

} // namespace kelvoran
