/*
 * Runs the GTK application. AppBuilder collects options and handlers, and build turns them and the
 * AppContext into a RunningApp whose Impl owns the GtkApplication, the WebKit context, the windows
 * and the worker tasks; run_event_loop then drives GApplication until it ends. The first
 * command-line signal starts the application (web context, icon, configured windows, setup steps),
 * and later ones become second-instance launches. Pages reach the shell through the application
 * scheme (assets served on workers), the ipc scheme and descriptor user messages, all funnelled
 * into dispatch. Replies are finished exactly once on the loop thread, and public RunningApp calls
 * from other threads go through the MainQueue.
 */
#include "shell/running_app.h"

#include "host/system/text.h"

#include "lib/permissions.h"
#include "lib/serve_asset.h"
#include "host/host.h"
#include "shell/command_line.h"
#include "shell/descriptor_transport.h"
#include "shell/file_dialog.h"
#include "shell/ipc_protocol.h"
#include "shell/main_queue.h"
#include "shell/page_interface.h"
#include "shell/task_runtime.h"
#include "shell/window_state.h"

#include <gdk/gdkx.h>
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace kelvoran {

// Everything the builder gathers; build moves it into the Impl and resets the builder's copy.
struct AppBuilder::Parts {
    bool single_instance = false;
    // Set by single_instance_held_elsewhere; the GtkApplication is then made without an
    // identifier.
    bool name_held_elsewhere = false;
    SecondInstanceHandler second_instance;
    bool dialogs = false;
    std::optional<WindowStateSettings> window_state;
    std::shared_ptr<Host> host;
    // Recorded instead of failing at once, so that build can report it as an error.
    bool host_registered_twice = false;
    CommandHandler command_handler;
    std::vector<WindowEventHandler> window_event_handlers;
    std::vector<SetupStep> setup_steps;
};

namespace {

// With KELVORAN_BENCH_LOG naming a file, the milestones of a start appear in it as lines of
// "<name> <monotonic µs> <wall-clock µs>", so the benchmarks can time them from outside.
// Without it nothing is written: the program has no diagnostics of its own.
const char* bench_log_file()
{
    // Read once, on the first call; a function-local static is initialised once even when the
    // first marks come from several threads.
    static const char* const file = g_getenv("KELVORAN_BENCH_LOG");
    // An empty value counts as unset.
    return file && *file ? file : nullptr;
}

bool bench_logging()
{
    return bench_log_file() != nullptr;
}

void bench_mark(const char* name)
{
    const char* file = bench_log_file();
    if (!file)
        return;
    char line[256];
    int length = std::snprintf(line, sizeof line, "%s %lld %lld\n", name, static_cast<long long>(g_get_monotonic_time()),
                               static_cast<long long>(g_get_real_time()));
    // snprintf returns the full length even when it truncates, so a length at or over the buffer
    // size means the line was cut, and it is not written.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line)
        return; // a name that long is no milestone
    // Opened for each mark with O_APPEND, so every line lands at the current end of the file; 0600
    // makes a new file readable only by its owner.
    int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, line, static_cast<std::size_t>(length)); // one write: lines from threads never mix
    ::close(fd);
}

// The same, for a milestone that counts only the first time.
void bench_mark_once(std::atomic<bool>& seen, const char* name)
{
    // exchange returns the previous value, so only the first caller for each flag writes the mark,
    // even across threads.
    if (!seen.exchange(true))
        bench_mark(name);
}

// One flag per once-only milestone, shared by all windows for the life of the process.
std::atomic<bool> first_asset_seen{false};
std::atomic<bool> frontend_ready_seen{false};
std::atomic<bool> document_read_seen{false};

// One window of the application: the GTK window, its web view and what the shell keeps about it.
struct ShellWindow {
    RunningApp::Impl* app = nullptr;
    std::string label;
    WindowSettings settings;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // Cleared when a new load starts, and checked by emit_now before an event script runs.
    std::set<std::string, std::less<>> subscriptions; // events the page listens to
    // Set before gtk_widget_destroy, or when a close is let through, so the delete and destroy
    // paths each act once.
    bool destroying = false;
    bool iconified = false;
    bool maximized = false;
    bool fullscreen = false;
    // Set only by a drop this shell accepted, so the data handler ignores data it did not ask for.
    bool drop_pending = false;
    std::optional<WindowGeometry> geometry; // the last normal (not maximised) geometry
};

// Writes window-state snapshots in the order they were taken, skipping any that a newer one
// has already overtaken.
struct WindowStateWriter {
    std::mutex mutex;
    std::uint64_t written = 0;

    void write(std::uint64_t sequence, const std::filesystem::path& file, const WindowStates& states)
    {
        std::lock_guard lock(mutex);
        // Sequences only increase on the loop thread; a task finishing late, e.g. snapshot 5 after
        // 6, is skipped so that stale geometry never replaces newer.
        if (sequence <= written)
            return;
        written = sequence;
        (void)save_window_states(file, states); // a failed save costs only the restored geometry
    }
};

// The buffer's released memory goes to GBytes without a copy, with ByteBuffer::release_deleter as
// the free function for the last reference.
GBytes* bytes_of_buffer(ByteBuffer buffer)
{
    auto size = buffer.size();
    // An empty buffer gets an empty GBytes, with no memory to hand over.
    if (size == 0)
        return g_bytes_new(nullptr, 0);
    auto* data = buffer.release();
    return g_bytes_new_with_free_func(data, size, &ByteBuffer::release_deleter, data);
}

GBytes* bytes_of_text(std::string_view text)
{
    // Copies the text, since the caller's string may be gone before WebKit reads the stream.
    return g_bytes_new(text.data(), text.size());
}

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Finishes a scheme request with a complete response. Takes the bytes.
void respond(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
             const HeaderList& headers)
{
    // The stream takes its own reference to `body`, so the caller's reference is dropped only at
    // the end of this function.
    auto size = g_bytes_get_size(body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type);
    SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(fields, "Content-Type", content_type);
    for (const auto& [name, value] : headers)
        soup_message_headers_append(fields, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, fields);
    // Finishing hands the response to WebKit; the local references to the response and the stream
    // are released right after.
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

HeaderList channel_headers()
{
    // Each channel reply allows only the application origin for CORS and forbids caching.
    return {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}, {"Cache-Control", "no-store"}};
}

void finish_reply(WebKitURISchemeRequest* request, Reply& reply)
{
    switch (reply.kind) {
    case Reply::Kind::Json:
        respond(request, 200, "application/json", bytes_of_text(reply.json), channel_headers());
        break;
    case Reply::Kind::Bytes:
        respond(request, 200, "application/octet-stream", bytes_of_buffer(std::move(reply.bytes)), channel_headers());
        break;
    case Reply::Kind::Error:
        // Errors go out as JSON with status 400, so the page tells them apart from results by
        // their status.
        respond(request, 400, "application/json", bytes_of_text(reply.json), channel_headers());
        break;
    }
}

// The one reply of one request. Whoever holds the last reference without having sent answers
// the shell's "not answered" error, so every request is finished exactly once.
struct ReplyChannel {
    std::shared_ptr<MainQueue> queue;
    WebKitURISchemeRequest* request; // referenced until finished
    std::string command;
    // Set by whichever of send or the destructor comes first; exchange makes that choice atomic
    // across threads.
    std::atomic<bool> done = false;

    ReplyChannel(std::shared_ptr<MainQueue> q, WebKitURISchemeRequest* r, std::string c)
        : queue(std::move(q))
        , request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r)))
        , command(std::move(c))
    {
    }
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;

    ~ReplyChannel()
    {
        // A request dropped without a reply, e.g. by a handler that returns without sending, still
        // gets the not-answered error here.
        if (!done.exchange(true))
            finish(Reply::error(command_not_answered_error(command)));
    }

    void send(Reply reply)
    {
        if (!done.exchange(true))
            finish(std::move(reply));
    }

private:
    void finish(Reply reply)
    {
        auto* target = request;
        // WebKit is called only from the loop thread: a reply made there is finished at once, and
        // one made on a worker is posted.
        if (queue->on_loop_thread()) {
            finish_reply(target, reply);
            g_object_unref(target);
            return;
        }
        // The reply moves into shared storage that the posted callable keeps alive until it runs.
        auto shared = std::make_shared<Reply>(std::move(reply));
        // When the loop has ended the request goes with the process.
        queue->post([target, shared] {
            finish_reply(target, *shared);
            g_object_unref(target);
        });
    }
};

// The reply of one request on the descriptor route: a user message answered once, with a JSON
// text, an error value or a descriptor holding the bytes.
struct DescriptorReply {
    std::shared_ptr<MainQueue> queue;
    WebKitUserMessage* message; // referenced until answered
    std::string command;
    std::atomic<bool> done = false;
    UniqueFd document; // read_file: the opened document, sent instead of reply bytes

    DescriptorReply(std::shared_ptr<MainQueue> q, WebKitUserMessage* m, std::string c)
        : queue(std::move(q))
        , message(WEBKIT_USER_MESSAGE(g_object_ref(m)))
        , command(std::move(c))
    {
    }
    DescriptorReply(const DescriptorReply&) = delete;
    DescriptorReply& operator=(const DescriptorReply&) = delete;

    ~DescriptorReply()
    {
        if (!done.exchange(true))
            finish(Reply::error(command_not_answered_error(command)), UniqueFd());
    }

    void send(Reply reply, UniqueFd fd = UniqueFd())
    {
        if (!done.exchange(true))
            finish(std::move(reply), std::move(fd));
    }

private:
    static void answer(WebKitUserMessage* message, Reply& reply, UniqueFd& fd)
    {
        // The kind starts as JSON and Error overrides it; a descriptor or a byte reply then
        // overrides both.
        auto kind = WireReply::Json;
        std::uint64_t size = 0;
        if (reply.kind == Reply::Kind::Error)
            kind = WireReply::Error;
        // A descriptor or a byte reply makes the wire kind Bytes, whatever kind the reply itself
        // has.
        if (fd.valid() || reply.kind == Reply::Kind::Bytes) {
            kind = WireReply::Bytes;
            if (!fd.valid()) {
                // The size is recorded only for copied bytes; when a ready descriptor is passed
                // in, the size stays 0.
                size = reply.bytes.size();
                // The bytes are copied into a sealed memory file and the buffer is freed, so only
                // the descriptor crosses to the web process.
                auto sealed = sealed_memory_file(reply.bytes.span());
                reply.bytes = ByteBuffer();
                // If the memory file cannot be made, the reply becomes an error whose JSON text
                // carries the reason.
                if (!sealed) {
                    kind = WireReply::Error;
                    reply.json = nlohmann::json("the reply could not be handed over: " + sealed.error()).dump();
                } else {
                    fd = std::move(*sealed);
                }
            }
        }
        GVariant* parameters = g_variant_new(kReplyParameters.data(), static_cast<guint8>(kind),
                                             kind == WireReply::Bytes ? "" : reply.json.c_str(),
                                             static_cast<guint64>(size));
        WebKitUserMessage* answer = nullptr;
        if (kind == WireReply::Bytes) {
            GUnixFDList* fds = g_unix_fd_list_new();
            g_unix_fd_list_append(fds, fd.get(), nullptr); // the list keeps its own copy
            answer = webkit_user_message_new_with_fd_list(kInvokeMessage.data(), parameters, fds);
            g_object_unref(fds);
        } else {
            answer = webkit_user_message_new(kInvokeMessage.data(), parameters);
        }
        webkit_user_message_send_reply(message, answer); // takes the floating reference
        // Closes this process's copy of the descriptor now that the list holds its own.
        fd = UniqueFd();
    }

    void finish(Reply reply, UniqueFd fd)
    {
        auto* target = message;
        if (queue->on_loop_thread()) {
            answer(target, reply, fd);
            g_object_unref(target);
            return;
        }
        // The reply and descriptor move together into shared storage owned by the posted callable.
        auto shared = std::make_shared<std::pair<Reply, UniqueFd>>(std::move(reply), std::move(fd));
        // When the loop has ended the request goes with the process.
        queue->post([target, shared] {
            answer(target, shared->first, shared->second);
            g_object_unref(target);
        });
    }
};

// The folder of web-process extensions beside the executable, if it is there.
std::optional<std::string> web_extensions_dir()
{
    gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable)
        return std::nullopt;
    gchar* folder = g_path_get_dirname(executable);
    gchar* candidate = g_build_filename(folder, "web-extensions", nullptr);
    // Stays empty unless the candidate is an existing directory.
    std::optional<std::string> found;
    if (g_file_test(candidate, G_FILE_TEST_IS_DIR))
        found = candidate;
    g_free(candidate);
    g_free(folder);
    g_free(executable);
    return found;
}

// Only drags that offer a URI list are treated as file drops; any other drag goes on to WebKit's
// own handlers.
bool has_uri_list(GdkDragContext* context)
{
    GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next) {
        if (GDK_POINTER_TO_ATOM(item->data) == uri_list)
            return true;
    }
    return false;
}

} // namespace

// Owns everything the running application holds; RunningApp forwards to it, through the queue when
// a call comes from another thread.
struct RunningApp::Impl {
    RunningApp* self = nullptr;
    AppContext context;
    AppBuilder::Parts parts;
    std::vector<std::string> arguments;
    // Points into the strings of `arguments`, which must not change afterwards, and ends with a
    // null entry as GApplication expects.
    std::vector<char*> argv; // into `arguments`, for GApplication
    std::shared_ptr<MainQueue> queue;

    GtkApplication* gtk_app = nullptr;
    WebKitWebContext* web_context = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    GdkPixbuf* icon = nullptr;
    bool automation = false;
    // False until the first command-line signal; make_window_now refuses to make windows before
    // then.
    bool started = false;

    std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows;
    std::vector<std::string> window_order; // labels in order of making

    // Unset when window-state saving was not asked for or no data folder was found; every
    // window-state step then does nothing.
    std::optional<std::filesystem::path> window_state_file;
    WindowStates window_states;
    // Numbers each snapshot handed to a task, so the writer can skip stale ones.
    std::uint64_t window_state_sequence = 0;
    // Non-zero while a delayed write is pending; it is cleared by the timer callback or by a
    // flush.
    guint window_state_timer = 0;
    std::shared_ptr<WindowStateWriter> window_state_writer = std::make_shared<WindowStateWriter>();

    // Keeps each open dialog alive and answerable at shutdown; a dialog removes itself once it has
    // answered.
    std::vector<std::shared_ptr<FileDialogCall>> open_dialogs;

    // Last member: destroyed first, so running tasks still find everything above.
    std::unique_ptr<TaskRuntime> tasks = std::make_unique<TaskRuntime>();

    ~Impl()
    {
        tasks.reset();
        // Window handlers are disconnected so that tearing down the windows cannot call back into
        // this Impl while it is being destroyed.
        for (auto& [label, window] : windows)
            g_signal_handlers_disconnect_by_data(window->window, window.get());
        if (icon)
            g_object_unref(icon);
        if (content_manager)
            g_object_unref(content_manager);
        if (web_context)
            g_object_unref(web_context);
        if (gtk_app)
            g_object_unref(gtk_app);
    }

    ShellWindow* find(std::string_view label)
    {
        auto found = windows.find(label);
        return found == windows.end() ? nullptr : found->second.get();
    }

    // A linear scan, because a scheme request knows only its web view.
    ShellWindow* find_by_view(WebKitWebView* view)
    {
        for (auto& [label, window] : windows) {
            if (window->view == view)
                return window.get();
        }
        return nullptr;
    }

    // ---- start ----

    void start()
    {
        // Set first, so that make_window_now accepts the windows made below and those made by
        // setup steps.
        started = true;
        bench_mark("started");
        // Read here, not when the application is built: a launch that only hands its paths to
        // the running instance never needs the stored geometry.
        if (window_state_file)
            window_states = load_window_states(*window_state_file);
        make_web_context();
        load_icon();
        for (const auto& settings : context.windows)
            (void)make_window_now(settings); // a window that cannot be made is simply absent
        bench_mark("windows-shown");
        // Setup steps run once, after the configured windows exist, and are then cleared,
        // releasing whatever they captured.
        for (auto& step : parts.setup_steps)
            step(*self);
        parts.setup_steps.clear();
    }

    void make_web_context()
    {
        web_context = webkit_web_context_new();
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
        // Both schemes are marked secure and CORS-enabled before any view loads from them.
        webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme.data());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme.data());
        webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme.data());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme.data());
        webkit_web_context_register_uri_scheme(
            web_context, kAppScheme.data(),
            [](WebKitURISchemeRequest* request, gpointer data) { static_cast<Impl*>(data)->serve_asset_request(request); },
            this, nullptr);
        webkit_web_context_register_uri_scheme(
            web_context, kIpcScheme.data(),
            [](WebKitURISchemeRequest* request, gpointer data) { static_cast<Impl*>(data)->command_request(request); },
            this, nullptr);

        // The descriptor route for documents; without the folder pages use the ipc scheme alone.
        if (auto extensions = web_extensions_dir())
            webkit_web_context_set_web_extensions_directory(web_context, extensions->c_str());

        // One content manager shared by every view, so each window gets the same injected script.
        content_manager = webkit_user_content_manager_new();
        if (context.global_page_interface) {
            // The script is injected only into top-frame pages whose URI matches this
            // application-origin pattern.
            const gchar* allow[] = {"kelvoran://localhost/*", nullptr};
            std::string source(page_interface_script());
            WebKitUserScript* script =
                webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
            webkit_user_content_manager_add_script(content_manager, script);
            webkit_user_script_unref(script);
        }

        // Automation is enabled only when KELVORAN_AUTOMATION is exactly "1"; any other value, or
        // none, leaves it off.
        const char* automation_switch = g_getenv("KELVORAN_AUTOMATION");
        automation = automation_switch && std::strcmp(automation_switch, "1") == 0;
        if (automation) {
            webkit_web_context_set_automation_allowed(web_context, TRUE);
            // Each new session is given the application's name and version and a way to get a web
            // view.
            g_signal_connect(web_context, "automation-started", G_CALLBACK(&Impl::on_automation_started), this);
        }
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, Impl* self)
    {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->context.identity.executable.c_str());
        webkit_application_info_set_version(info, self->context.version.major, self->context.version.minor,
                                            self->context.version.patch);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(&Impl::on_automation_create_web_view), self);
    }

    // The session drives the windows that exist; its first browsing context is the first window.
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, Impl* self)
    {
        // window_order is used rather than the map, which sorts by label: the oldest window still
        // open is returned, so after the first window closes, the next one made is used.
        for (const auto& label : self->window_order) {
            if (auto* window = self->find(label))
                return window->view;
        }
        // With no window open the session gets no view.
        return nullptr;
    }

    // Leaves the icon null when the data is empty or cannot be decoded; the reference taken here
    // is dropped in the destructor.
    void load_icon()
    {
        const auto& png = context.window_icon;
        if (png.empty())
            return;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        GError* error = nullptr;
        if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error)) {
            if (gdk_pixbuf_loader_close(loader, &error)) {
                // The loader owns its pixbuf, so a reference is taken before the loader is
                // released.
                if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                    icon = GDK_PIXBUF(g_object_ref(pixbuf));
            }
        }
        g_clear_error(&error); // no icon then: windows show the system's
        g_object_unref(loader);
    }

    // ---- windows ----

    std::expected<void, std::string> make_window_now(const WindowSettings& settings)
    {
        // Windows need the web context and the icon made in start, so calls before then are
        // refused.
        if (!started)
            return std::unexpected("the application is not running yet");
        if (settings.label.empty())
            return std::unexpected("a window needs a label");
        if (windows.contains(settings.label))
            return std::unexpected("a window with the label `" + settings.label + "` already exists");

        auto owned = std::make_unique<ShellWindow>();
        auto* w = owned.get();
        // Back pointer for the static signal handlers, which receive only the ShellWindow.
        w->app = this;
        w->label = settings.label;
        w->settings = settings;

        auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        w->window = window;
        gtk_window_set_application(window, gtk_app);
        gtk_window_set_title(window, settings.title.c_str());
        gtk_window_set_resizable(window, settings.resizable);
        gtk_window_set_decorated(window, settings.decorations);
        gtk_window_set_deletable(window, settings.closable);
        gtk_window_set_keep_above(window, settings.always_on_top);
        if (!settings.focused)
            gtk_window_set_focus_on_map(window, FALSE);
        // The same pixbuf serves every window.
        if (icon)
            gtk_window_set_icon(window, icon);

        GdkGeometry hints{};
        int mask = GDK_HINT_MIN_SIZE;
        hints.min_width = settings.min_width;
        hints.min_height = settings.min_height;
        // A maximum on one axis still needs both fields; the open axis gets G_MAXSHORT, e.g.
        // max_height 600 alone gives G_MAXSHORT by 600.
        if (settings.max_width || settings.max_height) {
            mask |= GDK_HINT_MAX_SIZE;
            hints.max_width = settings.max_width.value_or(G_MAXSHORT);
            hints.max_height = settings.max_height.value_or(G_MAXSHORT);
        }
        gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));

        int width = settings.width;
        int height = settings.height;
        bool maximized = settings.maximized;
        std::optional<std::pair<int, int>> position;
        // Stored geometry is consulted only when window-state saving is on; a stored entry
        // replaces size, position and the maximised flag.
        if (window_state_file) {
            if (auto stored = window_states.find(settings.label); stored != window_states.end()) {
                width = stored->second.width;
                height = stored->second.height;
                position = std::pair{stored->second.x, stored->second.y};
                maximized = stored->second.maximized;
                // Seeds the remembered geometry, so the stored frame is written back even when the
                // window closes before any configure event.
                w->geometry = stored->second;
            }
        }
        // Sizes below the minimum are raised to it, e.g. a stored height of 100 with a minimum of
        // 240 gives 240.
        width = std::max(width, settings.min_width);
        height = std::max(height, settings.min_height);
        gtk_window_set_default_size(window, width, height);
        // A stored position wins over centring.
        if (position)
            gtk_window_move(window, position->first, position->second);
        else if (settings.centered)
            gtk_window_set_position(window, GTK_WIN_POS_CENTER);

        // Built with the shared context and content manager, so every view gets the same schemes
        // and page script.
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                  "user-content-manager", content_manager,
                                                  "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
        w->view = view;
        WebKitSettings* web_settings = webkit_web_view_get_settings(view);
        webkit_settings_set_enable_javascript(web_settings, settings.javascript);
#ifdef NDEBUG
        webkit_settings_set_enable_developer_extras(web_settings, FALSE);
#else
        webkit_settings_set_enable_developer_extras(web_settings, TRUE);
#endif
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

        // Every handler gets `w` as its data, which lets window_destroyed disconnect them all by
        // data.
        g_signal_connect(window, "delete-event", G_CALLBACK(&Impl::on_delete_event), w);
        g_signal_connect(window, "destroy", G_CALLBACK(&Impl::on_destroy), w);
        g_signal_connect(window, "configure-event", G_CALLBACK(&Impl::on_configure_event), w);
        g_signal_connect(window, "window-state-event", G_CALLBACK(&Impl::on_window_state_event), w);
        g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), w);
        g_signal_connect(view, "create", G_CALLBACK(&Impl::on_create), w);
        g_signal_connect(view, "load-changed", G_CALLBACK(&Impl::on_load_changed), w);
        g_signal_connect(view, "user-message-received", G_CALLBACK(&Impl::on_user_message), w);
        g_signal_connect(view, "drag-motion", G_CALLBACK(&Impl::on_drag_motion), w);
        g_signal_connect(view, "drag-leave", G_CALLBACK(&Impl::on_drag_leave), w);
        g_signal_connect(view, "drag-drop", G_CALLBACK(&Impl::on_drag_drop), w);
        g_signal_connect(view, "drag-data-received", G_CALLBACK(&Impl::on_drag_data_received), w);

        // The window enters the map and the order before its page loads, so scheme requests from
        // this view find it through find_by_view.
        windows.emplace(settings.label, std::move(owned));
        window_order.push_back(settings.label);

        webkit_web_view_load_uri(view, application_page_uri(settings.page).c_str());
        if (maximized)
            gtk_window_maximize(window);
        if (settings.fullscreen)
            gtk_window_fullscreen(window);
        // A hidden window still has its view shown, so a later show of the window alone reveals
        // the page.
        if (settings.visible)
            gtk_widget_show_all(GTK_WIDGET(window));
        else
            gtk_widget_show(GTK_WIDGET(view));
        return {};
    }

    // An unknown label is ignored.
    void unminimize_now(std::string_view label)
    {
        if (auto* w = find(label))
            gtk_window_deiconify(w->window);
    }

    void focus_now(std::string_view label)
    {
        auto* w = find(label);
        // A missing, hidden or minimised window is left alone rather than raised.
        if (!w || !gtk_widget_get_visible(GTK_WIDGET(w->window)) || w->iconified)
            return;
        // GDK_CURRENT_TIME is used when the window has no native window yet or is not on X11.
        guint32 time = GDK_CURRENT_TIME;
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w->window));
        // A real timestamp, so that the window manager does not take this for focus stealing.
        if (native && GDK_IS_X11_WINDOW(native))
            time = gdk_x11_get_server_time(native);
        gtk_window_present_with_time(w->window, time);
    }

    void destroy_now(std::string_view label)
    {
        // The destroying flag makes repeated calls, and the delete handler, skip a window that is
        // already going.
        if (auto* w = find(label); w && !w->destroying) {
            w->destroying = true;
            gtk_widget_destroy(GTK_WIDGET(w->window));
        }
    }

    // Each registered handler sees the event in registration order; handlers may change the window
    // table, so callers pass a copied label.
    void dispatch_window_event(std::string_view label, WindowEvent& event)
    {
        for (auto& handler : parts.window_event_handlers)
            handler(*self, label, event);
    }

    static gboolean on_delete_event(GtkWidget*, GdkEvent*, ShellWindow* w)
    {
        if (w->destroying)
            return FALSE;
        auto* self = w->app;
        // The label is copied before dispatch, because a handler may destroy the window and free
        // `w`.
        std::string label = w->label;
        bool prevented = false;
        WindowEvent event;
        event.kind = WindowEvent::Kind::CloseRequested;
        // prevent_close refers to a local flag, so it has effect only while the handlers run.
        event.prevent_close = [&prevented] { prevented = true; };
        self->dispatch_window_event(label, event);
        if (prevented)
            return TRUE;
        // Looked up again by label, since a handler may have destroyed the window while running.
        auto* still = self->find(label);
        if (!still || still->destroying)
            return TRUE; // a handler already destroyed it
        // Marked so that on_destroy's path and a later destroy_now do not ask again.
        still->destroying = true;
        return FALSE;
    }

    static void on_destroy(GtkWidget*, ShellWindow* w)
    {
        w->app->window_destroyed(w);
    }

    void window_destroyed(ShellWindow* w)
    {
        // Disconnected first, so no signal reaches `w` while it leaves the table.
        g_signal_handlers_disconnect_by_data(w->window, w);
        g_signal_handlers_disconnect_by_data(w->view, w);
        remember_geometry(*w);
        // Written at once, since the window is going; this also cancels a pending timer.
        flush_window_state();
        // extract takes the node out of the map, so handlers no longer find the window by label,
        // while `node` keeps `w` alive for the Destroyed handlers.
        auto node = windows.extract(w->label);
        // Removed from the order as well, so automation no longer picks this view.
        std::erase(window_order, w->label);
        WindowEvent event;
        event.kind = WindowEvent::Kind::Destroyed;
        dispatch_window_event(w->label, event);
        // `node` goes here, after the handlers.
    }

    static gboolean on_configure_event(GtkWidget*, GdkEvent*, ShellWindow* w)
    {
        // While maximised or fullscreen the frame is not one to restore, so the last normal
        // geometry is kept as it was.
        if (!w->maximized && !w->fullscreen) {
            WindowGeometry geometry;
            gtk_window_get_size(w->window, &geometry.width, &geometry.height);
            gtk_window_get_position(w->window, &geometry.x, &geometry.y);
            w->geometry = geometry;
        }
        w->app->remember_geometry(*w);
        return FALSE;
    }

    static gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, ShellWindow* w)
    {
        // All three flags are rebuilt from the new state on every event, so they track what the
        // window manager reports.
        auto state = event->new_window_state;
        w->iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        w->maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        w->fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        w->app->remember_geometry(*w);
        return FALSE;
    }

    // ---- window state ----

    void remember_geometry(ShellWindow& w)
    {
        if (!window_state_file || !w.geometry)
            return;
        auto geometry = *w.geometry;
        // The maximised flag comes from the live state, while size and position stay those of the
        // last normal frame.
        geometry.maximized = w.maximized;
        auto& stored = window_states[w.label];
        // Unchanged geometry, e.g. a configure event that does not move or resize the window,
        // starts no write.
        if (stored == geometry)
            return;
        stored = geometry;
        // One timer per burst: later changes within its 400 ms only update the map, and the
        // timer's single write carries them all.
        if (window_state_timer == 0) {
            window_state_timer = g_timeout_add(
                400,
                [](gpointer data) -> gboolean {
                    auto* self = static_cast<Impl*>(data);
                    // Cleared before flushing, so flush does not try to remove the source that is
                    // running; returning G_SOURCE_REMOVE ends that source.
                    self->window_state_timer = 0;
                    self->flush_window_state();
                    return G_SOURCE_REMOVE;
                },
                this);
        }
    }

    void flush_window_state()
    {
        // A pending timer is cancelled, so a flush and the timer never write the same burst twice.
        if (window_state_timer) {
            g_source_remove(window_state_timer);
            window_state_timer = 0;
        }
        if (!window_state_file)
            return;
        auto sequence = ++window_state_sequence;
        auto writer = window_state_writer;
        auto file = *window_state_file;
        // The whole map is copied, so the task never reads window_states while the loop changes
        // it.
        auto snapshot = window_states;
        tasks->spawn([writer, sequence, file, snapshot] { writer->write(sequence, file, snapshot); });
    }

    // ---- page policy ----

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     ShellWindow*)
    {
        // Requests for a new window are always refused.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // A navigation with no URI, or to anything outside the application origin and the two
            // about: pages, is dropped; returning TRUE stops WebKit's default handling.
            if (!uri || !navigation_allowed(uri)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
        // Response and other decisions take WebKit's default.
        return FALSE;
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, ShellWindow*)
    {
        return nullptr; // pages never open windows of their own
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, ShellWindow* w)
    {
        // A new document starts without subscriptions; the old one's end with it.
        if (event == WEBKIT_LOAD_STARTED)
            w->subscriptions.clear();
    }

    // ---- file drops: the host gets the paths, the page never sees the files ----

    static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, ShellWindow* w)
    {
        // Only URI-list drags are taken over; any other drag, e.g. text moved within the page,
        // goes on to the web view.
        if (!has_uri_list(context))
            return FALSE;
        // Stopping the emission keeps WebKit's own handler from offering the files to the page.
        g_signal_stop_emission_by_name(widget, "drag-motion");
        // Action 0 tells the drag source the drop is refused when file drops are off, while the
        // page still never sees the drag.
        gdk_drag_status(context, w->settings.file_drop ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
        return TRUE;
    }

    static void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, ShellWindow*)
    {
        // Only URI-list drags are kept from WebKit's leave handler, matching what on_drag_motion
        // took over.
        if (has_uri_list(context))
            g_signal_stop_emission_by_name(widget, "drag-leave");
    }

    static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, ShellWindow* w)
    {
        if (!has_uri_list(context))
            return FALSE;
        g_signal_stop_emission_by_name(widget, "drag-drop");
        // With file drops off, the drop is finished as failed without requesting its data.
        if (!w->settings.file_drop) {
            gtk_drag_finish(context, FALSE, FALSE, time);
            return TRUE;
        }
        // Set before the data is requested, so on_drag_data_received knows the data is its own.
        w->drop_pending = true;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
    }

    static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                      guint, guint time, ShellWindow* w)
    {
        // Data that on_drag_drop did not request is left to other handlers.
        if (!w->drop_pending)
            return;
        w->drop_pending = false;
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        WindowEvent event;
        event.kind = WindowEvent::Kind::FilesDropped;
        if (gchar** uris = gtk_selection_data_get_uris(data)) {
            for (gchar** uri = uris; *uri; ++uri) {
                // URIs that are not local files, e.g. http links, give no path and are skipped.
                if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                    event.paths.emplace_back(path);
                    g_free(path);
                }
            }
            g_strfreev(uris);
        }
        // The drop is reported as successful only when at least one path came through.
        gtk_drag_finish(context, !event.paths.empty(), FALSE, time);
        if (!event.paths.empty()) {
            // The label is copied, since a handler may destroy the window.
            std::string label = w->label;
            w->app->dispatch_window_event(label, event);
        }
    }

    // ---- the application origin ----

    void serve_asset_request(WebKitURISchemeRequest* request)
    {
        // The host is read from the full request URI; an unparsable URI leaves it empty.
        std::string host;
        if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr)) {
            if (const char* name = g_uri_get_host(uri))
                host = name;
            g_uri_unref(uri);
        }
        // Any host other than the application host, including an empty one, gets a 404.
        if (host != kAppHost) {
            respond(request, 404, "text/plain", bytes_of_text("not found"), {});
            return;
        }
        const char* path_text = webkit_uri_scheme_request_get_path(request);
        std::string path = path_text ? path_text : "";
        // The first asset request of the process is marked once.
        bench_mark_once(first_asset_seen, "first-asset-request");
        // A reference is held for the worker and the posted reply; it is dropped after finishing
        // on the loop thread.
        g_object_ref(request);
        auto queue = this->queue;
        // Decompressing the engine module takes a while: not on the event-loop thread.
        tasks->spawn([this, request, path, queue] {
            // The result goes into shared storage, so the posted callable can carry it back to the
            // loop thread.
            auto served = std::make_shared<std::expected<ServedAsset, std::string>>(
                serve_asset(context.assets, path, context.content_security_policy,
                            [](std::string_view line) { g_debug("%.*s", static_cast<int>(line.size()), line.data()); }));
            queue->post([request, served] {
                finish_asset(request, *served);
                g_object_unref(request);
            });
        });
    }

    static void finish_asset(WebKitURISchemeRequest* request, std::expected<ServedAsset, std::string>& served)
    {
        // A failed serve answers 404 with the error text as its body.
        if (!served) {
            g_debug("%s", served.error().c_str());
            respond(request, 404, "text/plain", bytes_of_text(served.error()), {});
            return;
        }
        HeaderList headers;
        // A Content-Security-Policy header is added only when the served asset comes with one.
        if (served->content_security_policy)
            headers.emplace_back("Content-Security-Policy", *served->content_security_policy);
        respond(request, 200, served->mime_type.c_str(), bytes_of_buffer(std::move(served->bytes)), headers);
    }

    // ---- the command channel ----

    void command_request(WebKitURISchemeRequest* request)
    {
        const char* method_text = webkit_uri_scheme_request_get_http_method(request);
        // A missing method is treated as GET, which is then refused below as not POST.
        std::string method = method_text ? method_text : "GET";
        // The CORS preflight is answered at once with no body, allowing POST and the three request
        // headers, and may be cached for 600 seconds.
        if (method == "OPTIONS") {
            auto headers = channel_headers();
            headers.emplace_back("Access-Control-Allow-Methods", "POST");
            headers.emplace_back("Access-Control-Allow-Headers", "content-type, x-name, x-path");
            headers.emplace_back("Access-Control-Max-Age", "600");
            respond(request, 204, "text/plain", g_bytes_new(nullptr, 0), headers);
            return;
        }
        // A path that command_from_path rejects gives no command.
        auto command = command_from_path(webkit_uri_scheme_request_get_path(request) ?: "");
        auto* window = find_by_view(webkit_uri_scheme_request_get_web_view(request));
        // Refusals made before any body is read are finished at once on this thread, without a
        // ReplyChannel.
        auto refuse = [&](const std::string& message) {
            Reply reply = Reply::error(message);
            finish_reply(request, reply);
        };
        // A bad path or a method other than POST is refused before the window is checked.
        if (!command || method != "POST")
            return refuse(bad_request_error());
        // A request from a view that is not one of the windows is refused with an empty window
        // label.
        if (!window)
            return refuse(command_not_allowed_error(*command, ""));

        std::vector<Header> headers;
        // All request headers are copied into a vector, which later goes with the command to
        // dispatch.
        if (SoupMessageHeaders* fields = webkit_uri_scheme_request_get_http_headers(request)) {
            soup_message_headers_foreach(
                fields,
                [](const char* name, const char* value, gpointer data) {
                    static_cast<std::vector<Header>*>(data)->push_back({name, value});
                },
                &headers);
        }
        CommandRequest probe;
        probe.headers = headers;
        const char* page_uri = webkit_web_view_get_uri(window->view);
        // The request counts as local only when its Origin header is the application origin and
        // the view is still showing an application page.
        bool local = from_application_origin(probe.header("Origin"), page_uri ? page_uri : "");
        if (!admit(context.permissions, *command, window->label, "", local))
            return refuse(command_not_allowed_error(*command, window->label));

        // Admitted requests go on to an asynchronous read of their body.
        read_body(request, window->label, *command, std::move(headers));
    }

    // State of one asynchronous body read, owned through a raw pointer across callbacks until
    // finish_body or a failed read deletes it.
    struct BodyRead {
        Impl* app;
        WebKitURISchemeRequest* request;
        std::string label;
        std::string command;
        std::vector<Header> headers;
        GInputStream* stream = nullptr;
        ByteBuffer buffer;
        std::size_t filled = 0;
    };

    void read_body(WebKitURISchemeRequest* request, std::string label, std::string command, std::vector<Header> headers)
    {
        // The read takes its own reference to the request, dropped when the read ends.
        auto* read = new BodyRead{this, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), std::move(label),
                                  std::move(command), std::move(headers), nullptr, ByteBuffer(), 0};
        read->stream = webkit_uri_scheme_request_get_http_body(request);
        // A request with no body stream goes straight on with an empty body.
        if (!read->stream)
            return finish_body(read);
        // Without a usable Content-Length the buffer starts at 64 KiB and doubles as it fills.
        std::size_t capacity = 64 * 1024;
        CommandRequest probe;
        probe.headers = read->headers;
        if (auto length = probe.header("Content-Length")) {
            auto value = std::strtoull(std::string(*length).c_str(), nullptr, 10);
            // The header only sizes the buffer, and only up to 4 GiB; e.g. Content-Length 100
            // gives 101 bytes, so the final read that returns 0 needs no regrow.
            if (value > 0 && value <= (std::size_t{1} << 32))
                capacity = static_cast<std::size_t>(value) + 1; // + 1: the end shows without a regrow
        }
        read->buffer = ByteBuffer::uninitialized(capacity);
        continue_body(read);
    }

    static void continue_body(BodyRead* read)
    {
        // A full buffer doubles before the next read, e.g. 64 KiB becomes 128 KiB, with the filled
        // part copied over.
        if (read->filled == read->buffer.size()) {
            auto grown = ByteBuffer::uninitialized(read->buffer.size() * 2);
            std::memcpy(grown.data(), read->buffer.data(), read->filled);
            read->buffer = std::move(grown);
        }
        g_input_stream_read_async(read->stream, read->buffer.data() + read->filled, read->buffer.size() - read->filled,
                                  G_PRIORITY_DEFAULT, nullptr, &Impl::on_body_chunk, read);
    }

    static void on_body_chunk(GObject* source, GAsyncResult* result, gpointer data)
    {
        auto* read = static_cast<BodyRead*>(data);
        GError* error = nullptr;
        gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
        // A failed read answers the request with an error, then releases the stream, the request
        // and the read state.
        if (count < 0) {
            Reply reply = Reply::error("command " + read->command + " lost its request body: " +
                                       (error ? error->message : "read failed"));
            g_clear_error(&error);
            finish_reply(read->request, reply);
            g_object_unref(read->stream);
            g_object_unref(read->request);
            delete read;
            return;
        }
        // A read of 0 bytes marks the end of the body.
        if (count == 0) {
            read->app->finish_body(read);
            return;
        }
        read->filled += static_cast<std::size_t>(count);
        continue_body(read);
    }

    void finish_body(BodyRead* read)
    {
        // Ownership of the read state moves to this unique_ptr, so it is freed when the function
        // returns.
        std::unique_ptr<BodyRead> owned(read);
        if (read->stream)
            g_object_unref(read->stream);
        // Trimmed to the bytes actually read, e.g. 101 allocated and 100 filled leaves 100.
        read->buffer.truncate(read->filled);
        auto* request = read->request;
        deliver(request, std::move(read->label), std::move(read->command), std::move(read->headers),
                std::move(read->buffer));
        // The read's reference is dropped; the ReplyChannel made in deliver holds its own.
        g_object_unref(request);
    }

    void deliver(WebKitURISchemeRequest* request, std::string label, std::string command, std::vector<Header> headers,
                 ByteBuffer body)
    {
        // The channel takes its own reference to the request and answers it exactly once.
        auto channel = std::make_shared<ReplyChannel>(queue, request, command);
        Responder responder([channel](Reply reply) { channel->send(std::move(reply)); });
        channel.reset(); // the responder holds the only share now
        dispatch(std::move(label), std::move(command), std::move(headers), std::move(body), std::move(responder));
    }

    // One request, whichever way it came: the body decoded as its Content-Type says, then the
    // shell's own commands, then the host's.
    void dispatch(std::string label, std::string command, std::vector<Header> headers, ByteBuffer body,
                  Responder responder)
    {
        // frontend_ready is marked once; when bench logging is on, read_file's responder is
        // wrapped so its first reply is marked.
        if (command == "frontend_ready")
            bench_mark_once(frontend_ready_seen, "frontend-ready");
        else if (command == "read_file" && bench_logging())
            responder = Responder([inner = std::make_shared<Responder>(std::move(responder))](Reply reply) {
                bench_mark_once(document_read_seen, "document-read");
                inner->send(std::move(reply));
            });
        CommandRequest invocation;
        invocation.command = command;
        invocation.window_label = label;
        invocation.headers = std::move(headers);
        invocation.responder = std::move(responder);
        // An octet-stream Content-Type keeps the body as bytes; otherwise a non-empty body must be
        // one JSON text, and an empty body leaves the body unset.
        if (is_raw_body(invocation.header("Content-Type"))) {
            invocation.body = std::move(body);
        } else if (!body.empty()) {
            auto json = parse_json_text(body.view());
            // A body that is not valid JSON is answered here and reaches no command.
            if (json.is_discarded())
                return invocation.responder.send(Reply::error(bad_json_body_error(command)));
            invocation.body = std::move(json);
        }

        // The shell's own commands come first, then the host's handler; a handler that returns
        // false passes the request on, and the last step answers not found.
        if (core_command(invocation))
            return;
        if (parts.command_handler && parts.command_handler(*self, invocation))
            return;
        invocation.responder.send(Reply::error(command_not_found_error(command)));
    }

    // ---- the descriptor route ----

    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, ShellWindow* w)
    {
        const char* name = webkit_user_message_get_name(message);
        // Other user messages are left to other handlers by returning FALSE.
        if (!name || kInvokeMessage != name)
            return FALSE;
        w->app->descriptor_request(*w, message);
        return TRUE;
    }

    // The same checks as the ipc scheme's, in the same order: the window is the one whose web
    // view sent the message, and nothing the page says picks another.
    void descriptor_request(ShellWindow& window, WebKitUserMessage* message)
    {
        GVariant* parameters = webkit_user_message_get_parameters(message);
        // Parameters of the wrong type get a bad-request error from a temporary reply, which
        // answers before this function returns.
        if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeParameters.data()))) {
            DescriptorReply(queue, message, "").send(Reply::error(bad_request_error()));
            return;
        }
        const char* command_text = nullptr;
        const char* headers_json = nullptr;
        const char* json_text = nullptr;
        gboolean raw = FALSE;
        guint64 length = 0;
        // The &s strings borrow from `parameters`; the command is copied into a std::string before
        // use.
        g_variant_get(parameters, "(&s&s&sbt)", &command_text, &headers_json, &json_text, &raw, &length);
        std::string command = command_text;
        auto channel = std::make_shared<DescriptorReply>(queue, message, command);

        const char* page_uri = webkit_web_view_get_uri(window.view);
        // A user message carries no Origin header, so the application origin is passed and only
        // the view's current URI decides.
        bool local = from_application_origin(kAppOrigin, page_uri ? page_uri : "");
        if (command.empty())
            return channel->send(Reply::error(bad_request_error()));
        if (!admit(context.permissions, command, window.label, "", local))
            return channel->send(Reply::error(command_not_allowed_error(command, window.label)));
        // Headers come from the page's JSON and the raw flag; a failure there is answered with its
        // own message.
        auto headers = descriptor_request_headers(headers_json, raw);
        if (!headers)
            return channel->send(Reply::error(headers.error()));

        if (!raw) {
            // read_file with a host registered goes to the descriptor path instead of the command
            // handlers.
            if (command == "read_file" && parts.host)
                return read_document_for_page(window.label, json_text, std::move(channel));
            // The JSON text is copied into a buffer, so it goes through dispatch the same way an
            // ipc body does.
            auto body = ByteBuffer::copy_of(std::string_view(json_text));
            return dispatch(window.label, command, std::move(*headers), std::move(body), responder_of(channel));
        }

        GUnixFDList* fds = webkit_user_message_get_fd_list(message);
        // Exactly one descriptor must accompany a raw body; none, or more than one, counts as a
        // lost body.
        UniqueFd body_fd(fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1);
        if (!body_fd.valid())
            return channel->send(Reply::error("command " + command + " lost its request body: no descriptor"));
        // The web process writes while this reads, so the read goes to a worker.
        auto body_source = std::make_shared<UniqueFd>(std::move(body_fd));
        // The worker owns its copies of the label, command and headers and shares the channel, so
        // the reply still goes out if the loop thread moves on.
        tasks->spawn([this, label = window.label, command, headers = std::move(*headers), length, body_source,
                      channel]() mutable {
            // The length is the page's word; it sizes the buffer only up to a limit.
            auto hint = static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t{1} << 32));
            // The read runs to the end of the descriptor whatever the hint, e.g. a declared 10 GiB
            // only caps the first buffer at 4 GiB.
            auto body = read_to_end(body_source->get(), hint);
            *body_source = UniqueFd();
            // A read error is answered from the worker; the channel posts it to the loop thread.
            if (!body)
                return channel->send(Reply::error("command " + command + " lost its request body: " + body.error()));
            // A body cut short (the web process ended while writing) must never reach a save.
            if (body->size() != length)
                return channel->send(Reply::error("command " + command + " lost its request body: " +
                                                  std::to_string(body->size()) + " of " + std::to_string(length) +
                                                  " bytes arrived"));
            // The body goes into shared storage, so the posted callable can hand it to dispatch on
            // the loop thread.
            auto shared_body = std::make_shared<ByteBuffer>(std::move(*body));
            // Dispatch runs back on the loop thread, where the windows and handlers live.
            queue->post([this, label = std::move(label), command = std::move(command), headers = std::move(headers),
                         shared_body, channel]() mutable {
                dispatch(std::move(label), std::move(command), std::move(headers), std::move(*shared_body),
                         responder_of(channel));
            });
        });
    }

    // Each responder shares the channel, so when the last one is dropped without a send, the
    // not-answered error goes out.
    static Responder responder_of(std::shared_ptr<DescriptorReply> channel)
    {
        return Responder([channel = std::move(channel)](Reply reply) { channel->send(std::move(reply)); });
    }

    // `read_file` hands the web process the document itself, opened read-only after the host's
    // grant check, so the bytes go from the file into the page's buffer in one read.
    void read_document_for_page(std::string label, std::string json_text, std::shared_ptr<DescriptorReply> channel)
    {
        // The JSON parse, the host's check and the open all run on a worker.
        tasks->spawn([this, label = std::move(label), json_text = std::move(json_text), channel] {
            CommandRequest probe;
            probe.command = "read_file";
            if (!json_text.empty()) {
                auto json = parse_json_text(json_text);
                // A body that is not valid JSON is answered without reaching the host.
                if (json.is_discarded())
                    return channel->send(Reply::error(bad_json_body_error("read_file")));
                probe.body = std::move(json);
            }
            auto path = string_argument(probe, "path");
            if (!path)
                return channel->send(Reply::error(path.error()));
            // The host decides whether this window may open the path; on success the opened file's
            // descriptor becomes the reply.
            auto opened = parts.host->open_for_read(label, system::path_from_utf8(*path));
            // Marked whether the open succeeded or not.
            bench_mark_once(document_read_seen, "document-read");
            if (!opened)
                return channel->send(Reply::error(opened.error()));
            // A null reply with a descriptor goes out as Bytes with a size of 0.
            channel->send(Reply::null(), std::move(opened->fd));
        });
    }

    // The three commands of the shell itself.
    bool core_command(CommandRequest& request)
    {
        // listen and unlisten need a string "event" argument; a missing one is answered with the
        // argument's error.
        bool listen = request.command == kListenCommand;
        if (listen || request.command == kUnlistenCommand) {
            auto event = string_argument(request, "event");
            if (!event) {
                request.responder.send(Reply::error(event.error()));
                return true;
            }
            // An unknown window label, or unlistening an event that was never subscribed, still
            // gets a null reply.
            if (auto* w = find(request.window_label)) {
                if (listen)
                    w->subscriptions.insert(*event);
                else if (auto found = w->subscriptions.find(*event); found != w->subscriptions.end())
                    w->subscriptions.erase(found);
            }
            request.responder.send(Reply::null());
            return true;
        }
        if (request.command == kSetTitleCommand) {
            auto title = string_argument(request, "title");
            if (!title) {
                request.responder.send(Reply::error(title.error()));
                return true;
            }
            // A title for an unknown window is dropped, with a null reply all the same.
            if (auto* w = find(request.window_label))
                gtk_window_set_title(w->window, title->c_str());
            request.responder.send(Reply::null());
            return true;
        }
        // Not one of the shell's commands, so dispatch goes on to the host's handler.
        return false;
    }

    // ---- events ----

    std::expected<void, std::string> emit_now(const std::string& label, const std::string& event,
                                              const std::string& script)
    {
        auto* w = find(label);
        if (!w)
            return std::unexpected("no window with the label `" + label + "`");
        // An event the page does not listen to is skipped with success, so only a missing window
        // counts as an error.
        if (!w->subscriptions.contains(event))
            return {};
        const char* uri = webkit_web_view_get_uri(w->view);
        // A view that has left the application origin receives no event scripts.
        if (!uri || !is_application_uri(uri))
            return {};
        // Run without a callback, so the script's result and any error are not reported.
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return {};
    }

    // ---- dialogs ----

    void open_dialog(std::shared_ptr<FileDialogCall> call, const FileDialogRequest& request)
    {
        GtkWindow* owner = nullptr;
        // An unknown owner, or one being destroyed, gives a dialog with no parent.
        if (request.owner_label) {
            if (auto* w = find(*request.owner_label); w && !w->destroying)
                owner = w->window;
        }
        open_dialogs.push_back(call);
        // Once the dialog has answered, the callback removes it from open_dialogs by address.
        show_file_chooser(call, request, owner, [this](FileDialogCall* done) {
            std::erase_if(open_dialogs, [done](const auto& item) { return item.get() == done; });
        });
    }

    // ---- shutdown ----

    void shutdown()
    {
        // Closed first, so work posted from now on is refused.
        queue->close();
        // Dialogs still open answer with no path, so threads waiting in show_file_dialog return.
        for (auto& call : open_dialogs)
            call->answer(std::nullopt);
        open_dialogs.clear();
        // A write still due is done now instead of being lost with the timer.
        if (window_state_timer)
            flush_window_state();
    }
};

RunningApp::RunningApp(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
    // Back pointer through which handlers and setup steps receive the RunningApp.
    impl_->self = this;
}

RunningApp::~RunningApp()
{
    impl_->shutdown();
}

Host& RunningApp::host()
{
    // With no host registered the process aborts with a message on standard error, since no
    // reference could be returned.
    if (!impl_->parts.host) {
        std::fputs("no host object is registered with the application\n", stderr);
        std::abort();
    }
    return *impl_->parts.host;
}

bool RunningApp::has_window(std::string_view label)
{
    auto* impl = impl_.get();
    // Runs on the loop thread; the last argument is the answer when the queue cannot run the call.
    return impl->queue->call<bool>([impl, label = std::string(label)] { return impl->find(label) != nullptr; }, false);
}

std::expected<void, std::string> RunningApp::make_window(const WindowSettings& settings)
{
    auto* impl = impl_.get();
    using Result = std::expected<void, std::string>;
    // Made on the loop thread; once the application has ended the call answers the error given
    // here.
    return impl->queue->call<Result>([impl, settings] { return impl->make_window_now(settings); },
                                     std::unexpected("the application has ended"));
}

namespace {

template <typename Work>
void run_or_post(MainQueue& queue, Work&& work)
{
    // On the loop thread the work runs at once, in order with the caller's own steps; from any
    // other thread it is queued.
    if (queue.on_loop_thread())
        work();
    else
        queue.post(std::forward<Work>(work));
}

} // namespace

void RunningApp::unminimize(std::string_view label)
{
    auto* impl = impl_.get();
    // The label is copied into a std::string, because the caller's view may not outlive the posted
    // work.
    run_or_post(*impl->queue, [impl, label = std::string(label)] { impl->unminimize_now(label); });
}

void RunningApp::focus(std::string_view label)
{
    auto* impl = impl_.get();
    run_or_post(*impl->queue, [impl, label = std::string(label)] { impl->focus_now(label); });
}

void RunningApp::destroy(std::string_view label)
{
    auto* impl = impl_.get();
    run_or_post(*impl->queue, [impl, label = std::string(label)] { impl->destroy_now(label); });
}

std::expected<void, std::string> RunningApp::emit(std::string_view label, std::string_view event,
                                                  std::string_view json_payload)
{
    // The script is built on the caller's thread; a bad payload fails here without reaching the
    // queue.
    auto script = event_dispatch_script(event, json_payload);
    if (!script)
        return std::unexpected(script.error());
    auto* impl = impl_.get();
    using Result = std::expected<void, std::string>;
    return impl->queue->call<Result>(
        [impl, label = std::string(label), event = std::string(event), script = std::move(*script)] {
            return impl->emit_now(label, event, script);
        },
        std::unexpected("the application has ended"));
}

std::optional<std::filesystem::path> RunningApp::show_file_dialog(const FileDialogRequest& request)
{
    auto* impl = impl_.get();
    // The dialog answers through the event loop, so that thread can never wait for it.
    if (!impl->parts.dialogs || impl->queue->on_loop_thread())
        return std::nullopt;
    // The call carries the result; this thread waits on its future below.
    auto call = std::make_shared<FileDialogCall>();
    auto answer = call->future();
    bool posted = impl->queue->post([impl, call = std::move(call), request]() mutable {
        impl->open_dialog(std::move(call), request);
    });
    // A refused post means the loop is closing, so there is no dialog.
    if (!posted)
        return std::nullopt;
    try {
        // Blocks until the dialog answers, or until shutdown answers with no path.
        return answer.get();
    } catch (const std::future_error&) {
        return std::nullopt; // the loop ended before the dialog could open
    }
}

std::optional<std::filesystem::path> RunningApp::documents_dir()
{
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // An unset or empty documents folder gives no path.
    if (!folder || !*folder)
        return std::nullopt;
    return std::filesystem::path(folder);
}

void RunningApp::spawn(std::function<void()> task)
{
    // Runs on the task runtime, which Impl destroys first.
    impl_->tasks->spawn(std::move(task));
}

// ---- assembly ----

AppBuilder::AppBuilder()
    : parts_(std::make_unique<Parts>())
{
}

AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::single_instance(SecondInstanceHandler handler)
{
    parts_->single_instance = true;
    parts_->second_instance = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::single_instance_held_elsewhere(SecondInstanceHandler handler)
{
    // Clears single_instance: the name is owned elsewhere, so this GtkApplication is non-unique
    // and has no identifier.
    parts_->single_instance = false;
    parts_->name_held_elsewhere = true;
    parts_->second_instance = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::native_dialogs()
{
    parts_->dialogs = true;
    return *this;
}

AppBuilder& AppBuilder::window_state(WindowStateSettings settings)
{
    parts_->window_state = std::move(settings);
    return *this;
}

AppBuilder& AppBuilder::manage(std::shared_ptr<Host> host)
{
    // Only the first host is kept; a second registration makes build fail.
    if (parts_->host)
        parts_->host_registered_twice = true;
    else
        parts_->host = std::move(host);
    return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler)
{
    parts_->command_handler = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler)
{
    // Handlers accumulate; dispatch calls each in the order it was added.
    parts_->window_event_handlers.push_back(std::move(handler));
    return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step)
{
    parts_->setup_steps.push_back(std::move(step));
    return *this;
}

namespace {

int on_command_line(GApplication*, GApplicationCommandLine* command_line, RunningApp::Impl* impl)
{
    // The first signal is this process's own launch; every later one comes from another launch
    // that GApplication forwards.
    if (!impl->started) {
        impl->start(); // this process's own launch
        // Status 0 goes back as soon as start has finished.
        return 0;
    }
    auto launch = launch_command_line(command_line);
    deliver_second_instance(*impl->self, std::move(launch.arguments), std::move(launch.working_dir));
    return 0;
}

} // namespace

void deliver_second_instance(RunningApp& app, std::vector<std::string> arguments, std::string working_dir)
{
    auto* impl = &app.impl();
    // With no handler, later launches are dropped.
    if (!impl->parts.second_instance)
        return;
    // The launch that sent these waits for its status; it need not wait for the routing as
    // well, which may make a window. So the status goes first and the routing runs next on the
    // loop, in the order the launches came.
    impl->queue->post([impl, arguments = std::move(arguments), cwd = std::move(working_dir)]() mutable {
        impl->parts.second_instance(*impl->self, std::move(arguments), cwd);
        bench_mark("second-launch-routed");
    });
}

std::expected<std::unique_ptr<RunningApp>, std::string> AppBuilder::build(AppContext context, int argc, char** argv)
{
    // Errors found while building are reported before any GApplication exists.
    if (parts_->host_registered_twice)
        return std::unexpected(std::string("a host object was registered twice"));
    const std::string identifier = context.identity.identifier;
    // The identifier must be a valid GApplication identifier, or no application is made.
    if (!g_application_id_is_valid(identifier.c_str()))
        return std::unexpected("the application identifier `" + identifier + "` is not valid");

    auto impl = std::make_unique<RunningApp::Impl>();
    impl->context = std::move(context);
    // The parts move out and the builder is reset, so a second build would start from empty parts.
    impl->parts = std::move(*parts_);
    *parts_ = Parts{};
    for (int i = 0; i < argc; ++i)
        impl->arguments.emplace_back(argv[i]);
    // Pointers are taken only after every string is in place, since growing the vector could move
    // short strings' characters.
    for (auto& argument : impl->arguments)
        impl->argv.push_back(argument.data());
    impl->argv.push_back(nullptr);
    impl->queue = MainQueue::create();

    if (const auto& settings = impl->parts.window_state) {
        // An explicit folder wins; otherwise the folder is the user data folder followed by the
        // identifier.
        auto folder = settings->folder ? settings->folder : app_data_dir(identifier);
        // No folder means no window-state file, and every window-state step does nothing.
        if (folder)
            impl->window_state_file = *folder / settings->file_name;
    }

    // Without single_instance the application is non-unique, so every launch starts its own
    // instance.
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (impl->parts.single_instance ? 0 : G_APPLICATION_NON_UNIQUE));
    // Whoever holds the name also holds its D-Bus object path: a second application object
    // under the same identifier could not register. This one then goes without an identifier.
    impl->gtk_app = gtk_application_new(impl->parts.name_held_elsewhere ? nullptr : identifier.c_str(), flags);
    if (!impl->gtk_app)
        return std::unexpected("the application `" + identifier + "` could not be created");
    // impl.get() stays valid after the move, since the Impl object itself is not moved.
    g_signal_connect(impl->gtk_app, "command-line", G_CALLBACK(&on_command_line), impl.get());
    return std::make_unique<RunningApp>(std::move(impl));
}

int run_event_loop(RunningApp& app)
{
    auto& impl = app.impl();
    // Blocks until the application quits; the first command-line signal inside it calls start.
    int status = g_application_run(G_APPLICATION(impl.gtk_app), static_cast<int>(impl.arguments.size()),
                                   impl.argv.data());
    // Shutdown runs as soon as the loop returns, answering waiting dialogs and writing any
    // geometry still due.
    impl.shutdown();
    return status;
}

std::optional<std::filesystem::path> app_data_dir(std::string_view identifier)
{
    const char* base = g_get_user_data_dir();
    // An empty identifier, or no user data folder, gives no path.
    if (identifier.empty() || !base || !*base)
        return std::nullopt;
    return std::filesystem::path(base) / std::string(identifier);
}

} // namespace kelvoran
