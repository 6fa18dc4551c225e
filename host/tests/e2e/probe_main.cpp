// A test program for the end-to-end tests of the shell: the real shell with a small page and a
// command handler of its own, so the shell can be driven apart from the host. It writes what
// reaches it (commands, window events, second launches) as JSON lines to $KELVORAN_PROBE_LOG.

#include "probe_assets.h"
#include "shell/builder.h"
#include "shell/running_app.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>

namespace {

using namespace kelvoran;

// Serializes appends, so lines written from the event loop and from spawned tasks never
// interleave.
std::mutex log_mutex;

void log_line(const nlohmann::json& entry)
{
    // The variable is read on every call, so with KELVORAN_PROBE_LOG unset nothing is logged; each
    // entry becomes one line, appended to the file, which is closed when out leaves scope.
    const char* file = std::getenv("KELVORAN_PROBE_LOG");
    if (!file)
        return;
    std::lock_guard lock(log_mutex);
    std::ofstream out(file, std::ios::app);
    out << entry.dump() << '\n';
}

Permissions probe_permissions()
{
    std::vector<std::string> commands = {"event_listen",  "event_unlisten",   "window_set_title", "probe_bytes",
                                         "probe_destroy", "probe_echo",       "probe_emit",       "probe_hold_close",
                                         "probe_make_window", "probe_open",   "probe_save",       "probe_unanswered",
                                         "probe_unhandled"};
    // Sorted so the grants come in name order, as the host's own grants do; there are no manifest
    // entries and no denied list.
    std::sort(commands.begin(), commands.end());
    Permissions permissions;
    for (const auto& command : commands)
        permissions.grants.push_back({command, {"doc-*", "main", "probe-*"}, {}, true});
    return permissions;
}

// on_window_event reads this set to hold a window's close request; the window's own
// probe_hold_close fills and empties it.
std::set<std::string> held_closes; // event-loop thread only

std::string text_argument(const CommandRequest& request, std::string_view key, std::string fallback = "")
{
    // The fallback applies whenever string_argument gives no value for the key.
    auto value = string_argument(request, key);
    return value ? *value : fallback;
}

void reply_path(Responder& responder, const std::optional<std::filesystem::path>& path)
{
    // A chosen path is answered as a JSON string, and no choice as JSON null.
    responder.send(path ? Reply::json_text(nlohmann::json(path->string()).dump()) : Reply::null());
}

// A raw body's length, in memory or still with the page.
std::uint64_t raw_size(const CommandRequest& request)
{
    // The body is either bytes already in memory or a PageBody still held by the page, and both
    // can report their size.
    if (const auto* bytes = std::get_if<ByteBuffer>(&request.body))
        return bytes->size();
    return std::get<std::unique_ptr<PageBody>>(request.body)->size();
}

// Every command is logged first, with its raw size or its JSON body. It returns true when the
// probe took the command, and false for the rest, including the granted event_listen,
// event_unlisten and window_set_title.
bool handle(App& app, CommandRequest& request)
{
    const auto& command = request.command;
    nlohmann::json entry = {{"kind", "command"}, {"command", command}, {"window", request.window_label}};
    if (request.has_raw_body())
        entry["bytes"] = raw_size(request);
    else
        entry["body"] = std::get<nlohmann::json>(request.body);
    log_line(entry);

    if (command == "probe_echo") {
        nlohmann::json answer = {{"window", request.window_label}};
        if (auto name = request.header("x-name"))
            answer["x-name"] = std::string(*name);
        if (request.has_raw_body())
            answer["bytes"] = raw_size(request);
        else
            answer["body"] = std::get<nlohmann::json>(request.body);
        request.responder.send(Reply::json_text(answer.dump()));
        return true;
    }
    if (command == "probe_bytes") {
        if (!request.has_raw_body()) {
            request.responder.send(Reply::error("probe_bytes wants raw bytes"));
            return true;
        }
        // Answered from a worker: replies may come from any thread.
        auto owned = std::make_shared<CommandRequest>(std::move(request));
        app.spawn([owned] {
            // raw_body_bytes brings the body into memory as a ByteBuffer, or gives an error that
            // becomes the reply; the bytes are then sent back reversed, so a test can check every
            // byte.
            if (auto taken = raw_body_bytes(*owned); !taken)
                return owned->responder.send(Reply::error(taken.error()));
            auto& bytes = std::get<ByteBuffer>(owned->body);
            std::reverse(bytes.data(), bytes.data() + bytes.size());
            owned->responder.send(Reply::raw(std::move(bytes)));
        });
        return true;
    }
    if (command == "probe_open" || command == "probe_save") {
        FileDialogRequest dialog;
        bool save = command == "probe_save";
        dialog.kind = save ? FileDialogRequest::Kind::Save : FileDialogRequest::Kind::Open;
        dialog.title = save ? "다른 이름으로 저장하기" : "열기";
        dialog.filter_name = save ? "한글 문서 (*.hwp)" : "한글 문서 (*.hwp;*.hwpx)";
        dialog.filter_extensions = save ? std::vector<std::string>{"hwp"} : std::vector<std::string>{"hwp", "hwpx"};
        if (auto folder = string_argument(request, "folder"))
            dialog.start_folder = *folder;
        dialog.owner_label = request.window_label;
        dialog.suggested_name = text_argument(request, "name", "문서.hwp");
        // The responder is moved out and the window label copied, because the spawned task runs
        // after handle returns and shows the dialog without holding up the caller; the choice is
        // logged before it is answered.
        auto responder = std::make_shared<Responder>(std::move(request.responder));
        app.spawn([&app, dialog, responder, window = request.window_label] {
            auto chosen = app.show_file_dialog(dialog);
            log_line({{"kind", "dialog-answer"},
                      {"window", window},
                      {"path", chosen ? nlohmann::json(chosen->string()) : nlohmann::json(nullptr)}});
            reply_path(*responder, chosen);
        });
        return true;
    }
    if (command == "probe_emit") {
        auto label = text_argument(request, "label");
        auto event = text_argument(request, "event");
        // The payload is passed on as text, and "null" is used when it is missing.
        auto payload = text_argument(request, "payload", "null");
        auto responder = std::make_shared<Responder>(std::move(request.responder));
        // Emitting runs in a spawned task, and its error, if any, becomes the reply.
        app.spawn([&app, label, event, payload, responder] {
            auto sent = app.emit(label, event, payload);
            responder->send(sent ? Reply::null() : Reply::error(sent.error()));
        });
        return true;
    }
    if (command == "probe_make_window") {
        WindowSettings settings;
        settings.label = text_argument(request, "label");
        auto responder = std::make_shared<Responder>(std::move(request.responder));
        app.spawn([&app, settings, responder] {
            // Only the label is set, so the new window takes WindowSettings' defaults for
            // everything else.
            auto made = app.make_window(settings);
            responder->send(made ? Reply::null() : Reply::error(made.error()));
        });
        return true;
    }
    if (command == "probe_hold_close") {
        // A missing or non-boolean hold is answered with bool_argument's error and changes
        // nothing.
        auto hold = bool_argument(request, "hold");
        if (!hold) {
            request.responder.send(Reply::error(hold.error()));
            return true;
        }
        if (*hold)
            held_closes.insert(request.window_label);
        else
            held_closes.erase(request.window_label);
        request.responder.send(Reply::null());
        return true;
    }
    if (command == "probe_destroy") {
        // Destroys the window named by label, or the caller's own window when no label is given.
        app.destroy(text_argument(request, "label", request.window_label));
        request.responder.send(Reply::null());
        return true;
    }
    // The responder is never sent, so tests can see what the shell does with a request left
    // unanswered.
    if (command == "probe_unanswered")
        return true; // the responder goes unsent
    return false;
}

const char* event_name(WindowEvent::Kind kind)
{
    switch (kind) {
    case WindowEvent::Kind::CloseRequested:
        return "close-requested";
    case WindowEvent::Kind::Destroyed:
        return "destroyed";
    case WindowEvent::Kind::FilesDropped:
        return "files-dropped";
    case WindowEvent::Kind::DragOther:
        return "drag";
    case WindowEvent::Kind::PageGone:
        return "page-gone";
    case WindowEvent::Kind::Other:
        return "other";
    }
    // Reached only for a value outside the listed kinds.
    return "other";
}

} // namespace

int main(int argc, char** argv)
{
    // The context is built by hand: identity, version 0.2, one main window, a policy that also
    // allows scripts from kelvoran:, the probe's grants and the probe's own page.
    AppContext context;
    // KELVORAN_PROBE_ID lets each test pick its identifier, and with it the data folder that holds
    // the window-state file.
    const char* identifier = std::getenv("KELVORAN_PROBE_ID");
    context.identity = {"퀘도란", "kelvoran-probe", "0.2.0", identifier ? identifier : "org.kelvoran.probe", "", ""};
    context.version.major = 0;
    context.version.minor = 2;
    WindowSettings main_window;
    main_window.label = "main";
    context.windows = {main_window};
    context.content_security_policy = "default-src 'self'; script-src 'self' kelvoran:; connect-src 'self' ipc: ipc://localhost";
    context.permissions = probe_permissions();
    context.assets = probe_assets();

    AppBuilder builder;
    builder
        .single_instance([](App&, std::vector<std::string> arguments, std::string working_dir) {
            // A second launch is only logged, with its arguments and working folder.
            log_line({{"kind", "second-instance"}, {"arguments", arguments}, {"cwd", working_dir}});
        })
        .native_dialogs()
        .window_state(WindowStateSettings{app_data_dir(context.identity.identifier), ".window-state.json"})
        .command_handler(handle)
        .on_window_event([](App&, std::string_view label, WindowEvent& event) {
            nlohmann::json entry = {{"kind", "window-event"}, {"window", label}, {"event", event_name(event.kind)}};
            std::vector<std::string> paths;
            for (const auto& path : event.paths)
                paths.push_back(path.string());
            if (!paths.empty())
                entry["paths"] = paths;
            log_line(entry);
            // Every event is logged; only a close request for a label in held_closes is prevented.
            if (event.kind == WindowEvent::Kind::CloseRequested && held_closes.contains(std::string(label)))
                event.prevent_close();
        })
        .setup([argc](App& app) {
            // Logs argc and whether the main window already exists when setup runs.
            log_line({{"kind", "setup"}, {"arguments", argc}, {"main", app.has_window("main")}});
        });
    auto app = builder.build(std::move(context), argc, argv);
    // A failed build is reported on stderr and ends the probe with status 1; otherwise main
    // returns whatever the event loop returns.
    if (!app) {
        std::fprintf(stderr, "the probe could not start: %s\n", app.error().c_str());
        return 1;
    }
    return run_event_loop(**app);
}
