// Runs inside the web process. Gives the application page's top frame one bridge function that
// carries a command to the host as a user message, with document bytes passed through file
// descriptors instead of the ipc scheme:
// - a raw body stays in the page's own buffer until the host hands over the file it belongs in
//   (for save_over the new file beside the document, after the host's checks); this side writes
//   it there on the page's thread, so the page cannot change it on the way (body_writer.h);
// - a raw reply arrives as a descriptor (the document file itself, opened read-only by the host
//   after its checks, or a sealed in-memory file) and is read into an array buffer that
//   JavaScript allocated: a small one at once, a large one off the page's thread.
// An application page hands the host its own channel (descriptor_wire.h) as it loads; once the
// host has taken it, requests and replies go down it, past WebKit's messaging.
// After a large document has come or gone, the JavaScript engine is asked to collect once the
// page has been quiet for a moment, so that buffers the page let go return to the system.
// After settling commands, the page is let run its reactions at once (let_page_run).
// The host decides everything about the request; this side only moves bytes.

#include "host/system/memory.h"
#include "shell/common/body_writer.h"
#include "shell/common/descriptor_packet.h"
#include "shell/common/descriptor_wire.h"
#include "shell/common/milestone_log.h"

#include <JavaScriptCore/JavaScript.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <webkit2/webkit-web-extension.h>
#include <webkitdom/webkitdom.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <span>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kelvoran::WireReply;

constexpr std::string_view kAppPagePrefix = "kelvoran://localhost/";

// A reply this small is read on the page's thread: cheaper than handing it to another thread
// and back (a few hundred microseconds from the file cache at most).
constexpr std::size_t kReadOnPageThread = 4 * 1024 * 1024;

// A document this large leaves enough behind, once the page drops it, to ask for a collection;
// asked once the page has moved no document for this long.
constexpr std::uint64_t kCollectAfterBytes = 8 * 1024 * 1024;
constexpr guint kQuietMilliseconds = 1000;

struct BridgeData {
    WebKitWebExtension* extension;
    guint64 page_id;
};

// One invocation waiting for its reply; `settle(kind, value)` is the page interface's callback.
struct Pending {
    JSCValue* settle;
    std::string command;
    WebKitWebExtension* extension;
    guint64 page_id;
    std::uint64_t body_size = 0; // a raw body's length
};

// ---- asking the engine to collect ----

struct Collection {
    WebKitWebExtension* extension = nullptr;
    guint64 page_id = 0;
    guint timer = 0;
};

Collection collection;

using CollectCall = void (*)(JSContextRef);

// The engine's declared collection call (JSGarbageCollect) only hastens a collection to come, and
// in this web process none comes while the page is idle: the buffers it dropped stay. Its
// synchronous collection is exported but left out of WebKit's headers, so it is looked up, and
// the declared call stands in where it is missing.
CollectCall collection_call()
{
    static const CollectCall call = [] {
        void* found = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
        return found ? reinterpret_cast<CollectCall>(found) : &JSGarbageCollect;
    }();
    return call;
}

gboolean collect_now(gpointer)
{
    collection.timer = 0;
    WebKitWebPage* page = webkit_web_extension_get_page(collection.extension, collection.page_id);
    if (!page)
        return G_SOURCE_REMOVE;
    // The engine's collection calls want the frame's global context, which WebKit's GLib
    // interface hands out only by its older name.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context)
        collection_call()(context);
    return G_SOURCE_REMOVE;
}

// A document of `size` bytes has just come or gone on `page`.
void document_moved(WebKitWebExtension* extension, guint64 page_id, std::uint64_t size)
{
    if (size < kCollectAfterBytes && !collection.timer)
        return;
    collection.extension = extension;
    collection.page_id = page_id;
    if (collection.timer)
        g_source_remove(collection.timer);
    collection.timer = g_timeout_add(kQuietMilliseconds, &collect_now, nullptr);
}

// ---- settling the page's promise ----

void settle(JSCValue* callback, const char* kind, JSCValue* value)
{
    JSCValue* result = jsc_value_function_call(callback, G_TYPE_STRING, kind, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    if (result)
        g_object_unref(result);
}

void settle_empty(JSCValue* callback, const char* kind)
{
    JSCValue* value = jsc_value_new_undefined(jsc_value_get_context(callback));
    settle(callback, kind, value);
    g_object_unref(value);
}

void settle_text(JSCValue* callback, const char* kind, const std::string& text)
{
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(callback), text.c_str());
    settle(callback, kind, value);
    g_object_unref(value);
}

void finish(Pending* pending)
{
    g_object_unref(pending->settle);
    delete pending;
}

// A page's promise reactions to what was settled above run when the page's engine next ends a
// task of its own, which may be long after, behind the first layout and paint. An event with a
// listener of the page interface ends one at once. Called from the event loop, never from
// within a script. (The engine's DOM interface of this WebKit is the only one that dispatches
// an event; it is deprecated in favour of JavaScriptCore's, which ends no task.)
void let_page_run(WebKitWebExtension* extension, guint64 page_id)
{
    WebKitWebPage* page = extension ? webkit_web_extension_get_page(extension, page_id) : nullptr;
    if (!page)
        return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
    WebKitDOMEvent* event = document ? webkit_dom_document_create_event(document, "Event", nullptr) : nullptr;
    if (event) {
        webkit_dom_event_init_event(event, kelvoran::kSettledEvent.data(), FALSE, FALSE);
        webkit_dom_event_target_dispatch_event(WEBKIT_DOM_EVENT_TARGET(document), event, nullptr);
        g_object_unref(event);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
}

std::string os_error(int code)
{
    return std::string(g_strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// ---- a raw reply: read the descriptor into a buffer that JavaScript owns ----

struct ReplyRead {
    Pending* pending;
    int fd;
    JSCValue* array = nullptr; // a Uint8Array, kept alive while a worker writes into it
    guint8* data = nullptr;
    std::size_t capacity = 0;
    std::size_t filled = 0;
    int error = 0;
    bool grew = false; // the read found more than fits
};

void start_read(ReplyRead* read);

bool allocate(ReplyRead* read, std::size_t capacity)
{
    JSCContext* context = jsc_value_get_context(read->pending->settle);
    JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, capacity);
    if (!array || !jsc_value_is_typed_array(array)) {
        if (array)
            g_object_unref(array);
        return false;
    }
    gsize length = 0;
    auto* data = static_cast<guint8*>(jsc_value_typed_array_get_data(array, &length));
    if (capacity > 0 && (!data || length != capacity)) {
        g_object_unref(array);
        return false;
    }
    if (read->filled > 0)
        std::memcpy(data, read->data, read->filled);
    if (read->array)
        g_object_unref(read->array);
    read->array = array;
    read->data = data;
    read->capacity = capacity;
    return true;
}

// Reads into the buffer until it is full or the file ends. Any thread.
void fill_buffer(ReplyRead* read)
{
    // The buffer was sized from the file the host opened: every byte of it is about to be read.
    kelvoran::system::prefault_for_writing(read->data + read->filled, read->capacity - read->filled);
    while (read->filled < read->capacity) {
        ssize_t got = ::pread(read->fd, read->data + read->filled, read->capacity - read->filled,
                              static_cast<off_t>(read->filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read->error = errno;
            return;
        }
        if (got == 0)
            return; // shorter than it was: the page gets what there is
        read->filled += static_cast<std::size_t>(got);
    }
    // Full: a file that grew after the host looked is read whole all the same.
    guint8 probe;
    ssize_t more;
    do
        more = ::pread(read->fd, &probe, 1, static_cast<off_t>(read->filled));
    while (more < 0 && errno == EINTR);
    if (more < 0)
        read->error = errno;
    read->grew = more > 0;
}

void end_read(ReplyRead* read)
{
    ::close(read->fd);
    Pending* pending = read->pending;
    if (read->error) {
        settle_text(pending->settle, "failed", "파일을 읽지 못했어요: " + os_error(read->error));
    } else if (read->filled < read->capacity && !allocate(read, read->filled)) {
        // The shorter contents go into a buffer of their own size; allocate copies them over.
        settle_text(pending->settle, "failed", "파일을 읽지 못했어요: " + os_error(ENOMEM));
    } else {
        JSCValue* buffer = jsc_value_typed_array_get_buffer(read->array);
        settle(pending->settle, "bytes", buffer);
        g_object_unref(buffer);
        if (pending->command == "read_file")
            kelvoran::append_milestone(kelvoran::milestone_log_file(), "document-read");
        document_moved(pending->extension, pending->page_id, read->filled);
    }
    if (read->array)
        g_object_unref(read->array);
    delete read;
    finish(pending);
}

// The buffer is as full as the file allows: done, or grown for a file that grew. Page's thread.
void read_filled(ReplyRead* read)
{
    if (read->error || !read->grew)
        return end_read(read);
    read->grew = false;
    if (!allocate(read, read->capacity * 2 + 64 * 1024)) {
        read->error = ENOMEM;
        return end_read(read);
    }
    start_read(read);
}

void read_worker(GTask*, gpointer, gpointer task_data, GCancellable*)
{
    fill_buffer(static_cast<ReplyRead*>(task_data));
}

void on_read_done(GObject*, GAsyncResult*, gpointer data)
{
    auto* read = static_cast<ReplyRead*>(data);
    WebKitWebExtension* extension = read->pending->extension;
    guint64 page_id = read->pending->page_id;
    read_filled(read);
    let_page_run(extension, page_id);
}

void start_read(ReplyRead* read)
{
    if (read->capacity - read->filled <= kReadOnPageThread) {
        fill_buffer(read);
        return read_filled(read);
    }
    GTask* task = g_task_new(nullptr, nullptr, &on_read_done, read);
    g_task_set_task_data(task, read, nullptr);
    g_task_run_in_thread(task, &read_worker);
    g_object_unref(task);
}

// `fd` (now this side's to close) holds the reply's bytes.
void receive_bytes(Pending* pending, int fd, guint64 announced)
{
    if (fd < 0) {
        settle_text(pending->settle, "failed", "command " + pending->command + " lost its reply");
        return finish(pending);
    }
    std::size_t size = announced;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0)
        size = static_cast<std::size_t>(info.st_size);
    auto* read = new ReplyRead{pending, fd};
    if (!allocate(read, size)) {
        read->error = ENOMEM;
        return end_read(read);
    }
    start_read(read);
}

// ---- the reply ----

// The reply to `pending` with its parameters, whichever way it came; `fd` (the reply's
// descriptor, or -1) is this side's to close.
void answer_with(Pending* pending, GVariant* parameters, int fd)
{
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kelvoran::kReplyParameters.data()))) {
        if (fd >= 0)
            ::close(fd);
        settle_text(pending->settle, "failed", "command " + pending->command + " got a reply it cannot read");
        return finish(pending);
    }
    guint8 kind = 0;
    const char* json = nullptr;
    guint64 size = 0;
    g_variant_get(parameters, "(y&st)", &kind, &json, &size);
    if (kind == static_cast<guint8>(WireReply::Bytes))
        return receive_bytes(pending, fd, size);
    if (fd >= 0)
        ::close(fd);
    settle_text(pending->settle, kind == static_cast<guint8>(WireReply::Json) ? "json" : "error", json);
    document_moved(pending->extension, pending->page_id, pending->body_size);
    finish(pending);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<Pending*>(data);
    WebKitWebExtension* extension = pending->extension;
    guint64 page_id = pending->page_id;
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (!reply) {
        // A host without the handler never saw the request: the page may use the ipc scheme.
        bool unhandled = g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE);
        std::string text = error ? error->message : "no reply";
        g_clear_error(&error);
        if (unhandled)
            settle_empty(pending->settle, "unavailable");
        else
            settle_text(pending->settle, "failed", "command " + pending->command + " could not reach the host: " + text);
        finish(pending);
        return let_page_run(extension, page_id);
    }
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    int fd = fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
    answer_with(pending, webkit_user_message_get_parameters(reply), fd);
    g_object_unref(reply);
    let_page_run(extension, page_id);
}

// ---- the page's own channel ----

struct PageChannel {
    enum class State { None, Opening, Open, Gone };
    State state = State::None;
    WebKitWebExtension* extension = nullptr;
    int socket = -1;
    guint watch = 0;
    guint64 next_id = 1;
    std::map<guint64, Pending*> waiting;
};

// One per page of this process, by page id.
std::map<guint64, PageChannel> page_channels;

// How a channel ends, and what the requests still waiting on it hear.
enum class ChannelEnd {
    Lost,    // the host had taken it: they may have run, and fail
    Refused, // the host never took it, so never read them: they may go another way
    PageGone // nobody is left to hear
};

// The channel is gone.
void end_channel(guint64 page_id, ChannelEnd end)
{
    auto found = page_channels.find(page_id);
    if (found == page_channels.end())
        return;
    PageChannel& channel = found->second;
    if (channel.watch)
        g_source_remove(channel.watch);
    channel.watch = 0;
    if (channel.socket >= 0)
        ::close(channel.socket);
    channel.socket = -1;
    channel.state = PageChannel::State::Gone;
    auto waiting = std::move(channel.waiting);
    channel.waiting.clear();
    // In the order they were asked for: the page interface sends refused ones again that way.
    for (auto& [id, pending] : waiting) {
        if (end == ChannelEnd::Lost)
            settle_text(pending->settle, "failed", "command " + pending->command + " could not reach the host");
        else if (end == ChannelEnd::Refused)
            settle_empty(pending->settle, "unavailable");
        finish(pending);
    }
}

gboolean on_channel_readable(gint, GIOCondition, gpointer data)
{
    auto page_id = static_cast<guint64>(GPOINTER_TO_SIZE(data));
    PageChannel& channel = page_channels[page_id];
    WebKitWebExtension* extension = channel.extension;
    std::vector<std::uint8_t> buffer(kelvoran::kChannelPacketLimit);
    kelvoran::ReceivedPacket packet = kelvoran::receive_packet(channel.socket, buffer);
    if (packet.length <= 0) {
        if (packet.fd >= 0)
            ::close(packet.fd);
        channel.watch = 0; // removed by returning
        end_channel(page_id, ChannelEnd::Lost);
        let_page_run(extension, page_id);
        return G_SOURCE_REMOVE;
    }
    GBytes* bytes = g_bytes_new(buffer.data(), static_cast<gsize>(packet.length));
    GVariant* reply = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(kelvoran::kChannelReply.data()), bytes, FALSE));
    g_bytes_unref(bytes);
    guint64 id = 0;
    GVariant* parameters = nullptr;
    g_variant_get(reply, "(t@(yst))", &id, &parameters);
    auto found = channel.waiting.find(id);
    if (found == channel.waiting.end() || packet.cut) {
        if (packet.fd >= 0)
            ::close(packet.fd); // no request of ours
    } else {
        Pending* pending = found->second;
        channel.waiting.erase(found);
        answer_with(pending, parameters, packet.fd);
    }
    g_variant_unref(parameters);
    g_variant_unref(reply);
    let_page_run(extension, page_id);
    return G_SOURCE_CONTINUE;
}

void on_channel_taken(GObject* source, GAsyncResult* result, gpointer data)
{
    auto page_id = static_cast<guint64>(GPOINTER_TO_SIZE(data));
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
    gboolean taken = FALSE;
    GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        g_variant_get(parameters, "(b)", &taken);
    if (reply)
        g_object_unref(reply);
    auto found = page_channels.find(page_id);
    if (found == page_channels.end() || found->second.state != PageChannel::State::Opening)
        return;
    if (!taken) {
        WebKitWebExtension* extension = found->second.extension;
        end_channel(page_id, ChannelEnd::Refused);
        return let_page_run(extension, page_id);
    }
    // Replies wait in the socket until now: only a taken channel can end as lost.
    found->second.state = PageChannel::State::Open;
    found->second.watch = g_unix_fd_add(found->second.socket, G_IO_IN, &on_channel_readable, GSIZE_TO_POINTER(page_id));
}

void on_page_gone(gpointer data, GObject*)
{
    auto page_id = static_cast<guint64>(GPOINTER_TO_SIZE(data));
    end_channel(page_id, ChannelEnd::PageGone);
    page_channels.erase(page_id);
}

// The page's channel, handed to the host when the application page loads. Requests go down it
// at once, before the host has said that it takes it: the host reads them in the order they were
// asked for, and a channel it refuses it has never read.
PageChannel& channel_of(WebKitWebExtension* extension, WebKitWebPage* page, guint64 page_id)
{
    PageChannel& channel = page_channels[page_id];
    if (channel.state != PageChannel::State::None)
        return channel;
    channel.extension = extension;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        channel.state = PageChannel::State::Gone;
        return channel;
    }
    channel.socket = ends[0];
    channel.state = PageChannel::State::Opening;
    g_object_weak_ref(G_OBJECT(page), &on_page_gone, GSIZE_TO_POINTER(page_id));
    GUnixFDList* fds = g_unix_fd_list_new();
    g_unix_fd_list_append(fds, ends[1], nullptr); // the list keeps its own copy
    ::close(ends[1]);
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kelvoran::kChannelMessage.data(), nullptr, fds);
    g_object_unref(fds);
    webkit_web_page_send_message_to_view(page, message, nullptr, &on_channel_taken, GSIZE_TO_POINTER(page_id));
    return channel;
}

// Sends the request down the page's channel, with `inline_body` in the packet; false when it
// cannot go that way.
bool send_on_channel(PageChannel& channel, Pending* pending, GVariant* parameters, std::span<const guint8> inline_body,
                     int body_channel)
{
    guint64 id = channel.next_id++;
    GVariant* body = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, inline_body.data(), inline_body.size(), 1);
    GVariant* packet = g_variant_ref_sink(g_variant_new("(t@(sssbt)@ay)", id, parameters, body));
    std::vector<std::uint8_t> bytes(g_variant_get_size(packet));
    g_variant_store(packet, bytes.data());
    g_variant_unref(packet);
    if (bytes.size() > kelvoran::kChannelPacketLimit)
        return false;
    channel.waiting[id] = pending;
    if (kelvoran::send_packet(channel.socket, bytes, body_channel))
        return true;
    channel.waiting.erase(id);
    return false;
}

// A raw body's channel (descriptor_wire.h), both ends; false when there is none to be had.
bool open_body_channel(int (&ends)[2])
{
    return ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0;
}

// ---- the request ----

void bridge(const char* command, const char* headers, const char* json, JSCValue* raw, JSCValue* callback,
            BridgeData* data)
{
    if (!callback || !jsc_value_is_function(callback))
        return;
    auto* pending = new Pending{JSC_VALUE(g_object_ref(callback)), command ? command : "", data->extension, data->page_id};
    WebKitWebPage* page = webkit_web_extension_get_page(data->extension, data->page_id);
    if (!page || !command) {
        settle_empty(pending->settle, "unavailable");
        return finish(pending);
    }

    const guint8* bytes = nullptr;
    gsize size = 0;
    bool raw_body = raw && jsc_value_is_typed_array(raw);
    if (raw_body)
        bytes = static_cast<const guint8*>(jsc_value_typed_array_get_data(raw, &size));
    pending->body_size = size;
    GVariant* parameters = g_variant_ref_sink(g_variant_new(kelvoran::kInvokeParameters.data(), command,
                                                            headers ? headers : "{}", json ? json : "", raw_body,
                                                            static_cast<guint64>(size)));

    // Down the page's channel: a small body in the request itself, copied there, so the page
    // goes on at once; a larger one through a body channel of its own. Every request of the page
    // goes this one way while the channel lasts, so the host reads them in the order asked for.
    PageChannel& channel = channel_of(data->extension, page, data->page_id);
    bool on_channel = channel.state == PageChannel::State::Open || channel.state == PageChannel::State::Opening;
    bool sent = false;
    int ends[2] = {-1, -1};
    if (on_channel && raw_body && size <= kelvoran::kInlineBodyLimit)
        sent = send_on_channel(channel, pending, parameters, std::span(bytes, size), -1);
    if (!sent && raw_body && !open_body_channel(ends)) {
        g_variant_unref(parameters);
        settle_empty(pending->settle, "unavailable");
        return finish(pending);
    }
    if (!sent && on_channel && !(raw_body && size <= kelvoran::kInlineBodyLimit))
        sent = send_on_channel(channel, pending, parameters, {}, ends[1]);
    if (!sent && channel.state == PageChannel::State::Opening) {
        // A channel the host has not taken yet only fails when it is refused: this request goes
        // the way the refused ones will, by the scheme, where the page interface keeps each
        // command behind the subscriptions asked for before it.
        g_variant_unref(parameters);
        if (ends[0] >= 0) {
            ::close(ends[0]);
            ::close(ends[1]);
        }
        settle_empty(pending->settle, "unavailable");
        return finish(pending);
    }
    if (!sent) {
        GUnixFDList* fds = nullptr;
        if (raw_body) {
            fds = g_unix_fd_list_new();
            g_unix_fd_list_append(fds, ends[1], nullptr); // the list keeps its own copy
        }
        WebKitUserMessage* message =
            fds ? webkit_user_message_new_with_fd_list(kelvoran::kInvokeMessage.data(), parameters, fds)
                : webkit_user_message_new(kelvoran::kInvokeMessage.data(), parameters);
        webkit_web_page_send_message_to_view(page, message, nullptr, &on_reply, pending);
        if (fds)
            g_object_unref(fds);
    }
    g_variant_unref(parameters);
    if (ends[0] >= 0) {
        ::close(ends[1]);
        kelvoran::write_body_when_asked(ends[0], bytes, size);
        ::close(ends[0]);
    }
}

// ---- the benchmarks' marks (only with KELVORAN_BENCH_LOG) ----

// The page interface marks with names of its own; anything but lower-case words is no milestone.
void page_mark(const char* name, gpointer)
{
    if (!name || !*name)
        return;
    for (const char* c = name; *c; ++c) {
        if (!(*c >= 'a' && *c <= 'z') && *c != '-')
            return;
    }
    kelvoran::append_milestone(kelvoran::milestone_log_file(), name);
}

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest*, WebKitURIResponse*, gpointer)
{
    static bool seen = false;
    if (!seen) {
        seen = true;
        kelvoran::append_milestone(kelvoran::milestone_log_file(), "web-first-request-sent");
    }
    return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    g_signal_connect(page, "send-request", G_CALLBACK(&on_send_request), nullptr);
}

void define_function(JSCContext* context, std::string_view name, JSCValue* function)
{
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, name.data(), JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              WebKitWebExtension* extension)
{
    if (!webkit_frame_is_main_frame(frame))
        return;
    const char* uri = webkit_frame_get_uri(frame);
    if (!uri || !g_str_has_prefix(uri, kAppPagePrefix.data()))
        return;
    // The page's channel goes to the host now, while the page loads, so that its first command
    // finds it open instead of waiting on the way there.
    (void)channel_of(extension, page, webkit_web_page_get_id(page));
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* data = new BridgeData{extension, webkit_web_page_get_id(page)};
    define_function(context, kelvoran::kBridgeProperty,
                    jsc_value_new_function(
                        context, nullptr, G_CALLBACK(&bridge), data,
                        [](gpointer p) { delete static_cast<BridgeData*>(p); }, G_TYPE_NONE, 5, G_TYPE_STRING,
                        G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
    if (kelvoran::milestone_log_file())
        define_function(context, kelvoran::kMarkProperty,
                        jsc_value_new_function(context, nullptr, G_CALLBACK(&page_mark), nullptr, nullptr, G_TYPE_NONE,
                                               1, G_TYPE_STRING));
    g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&on_window_object_cleared),
                     extension);
    if (const char* log = kelvoran::milestone_log_file()) {
        kelvoran::append_milestone(log, "web-extension-loaded");
        g_signal_connect(extension, "page-created", G_CALLBACK(&on_page_created), nullptr);
    }
}
