// Runs inside the web process. Gives the application page's top frame one bridge function that
// carries a command to the host as a user message, with document bytes passed through a file
// descriptor instead of the ipc scheme:
// - a raw body goes down a socket whose other end travels with the message; the host reads it
//   while this side writes, straight from the page's own buffer;
// - a raw reply arrives as a descriptor (the document file itself, opened read-only by the host
//   after its checks, or a sealed in-memory file) and is read into an array buffer that
//   JavaScript allocated, off the page's thread.
// The host decides everything about the request; this side only moves bytes.

#include "host/system/memory.h"
#include "shell/common/descriptor_wire.h"

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kelvoran::WireReply;

constexpr std::string_view kAppPagePrefix = "kelvoran://localhost/";

struct BridgeData {
    WebKitWebExtension* extension;
    guint64 page_id;
};

// One invocation waiting for its reply; `settle(kind, value)` is the page interface's callback.
struct Pending {
    JSCValue* settle;
    std::string command;
};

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
    bool grew = false; // the worker found more than fits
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

void read_worker(GTask*, gpointer, gpointer task_data, GCancellable*)
{
    auto* read = static_cast<ReplyRead*>(task_data);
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
    } else {
        JSCValue* array = read->array;
        if (read->filled < read->capacity) {
            read->array = nullptr;
            std::size_t filled = read->filled;
            read->filled = 0;
            // Copy the shorter contents into a buffer of their own size.
            guint8* old_data = read->data;
            if (!allocate(read, filled)) {
                g_object_unref(array);
                settle_text(pending->settle, "failed", "파일을 읽지 못했어요: " + os_error(ENOMEM));
                delete read;
                return finish(pending);
            }
            if (filled > 0)
                std::memcpy(read->data, old_data, filled);
            g_object_unref(array);
            array = read->array;
        }
        JSCValue* buffer = jsc_value_typed_array_get_buffer(array);
        settle(pending->settle, "bytes", buffer);
        g_object_unref(buffer);
    }
    if (read->array)
        g_object_unref(read->array);
    delete read;
    finish(pending);
}

void on_read_done(GObject*, GAsyncResult*, gpointer data)
{
    auto* read = static_cast<ReplyRead*>(data);
    if (read->error || !read->grew)
        return end_read(read);
    read->grew = false;
    if (!allocate(read, read->capacity * 2 + 64 * 1024)) {
        read->error = ENOMEM;
        return end_read(read);
    }
    start_read(read);
}

void start_read(ReplyRead* read)
{
    GTask* task = g_task_new(nullptr, nullptr, &on_read_done, read);
    g_task_set_task_data(task, read, nullptr);
    g_task_run_in_thread(task, &read_worker);
    g_object_unref(task);
}

void receive_bytes(Pending* pending, WebKitUserMessage* reply, guint64 announced)
{
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    int fd = fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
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

void on_reply(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<Pending*>(data);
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
        return finish(pending);
    }
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kelvoran::kReplyParameters.data()))) {
        g_object_unref(reply);
        settle_text(pending->settle, "failed", "command " + pending->command + " got a reply it cannot read");
        return finish(pending);
    }
    guint8 kind = 0;
    const char* json = nullptr;
    guint64 size = 0;
    g_variant_get(parameters, "(y&st)", &kind, &json, &size);
    if (kind == static_cast<guint8>(WireReply::Bytes)) {
        receive_bytes(pending, reply, size);
    } else {
        settle_text(pending->settle, kind == static_cast<guint8>(WireReply::Json) ? "json" : "error", json);
        finish(pending);
    }
    g_object_unref(reply);
}

// ---- the request ----

// Writes the page's bytes into the socket, on the page's thread: the page cannot change them
// while they go, so the host saves exactly what was handed over. The host reads concurrently.
void send_body(int fd, const guint8* data, std::size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t count = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return; // the host stopped reading; it answers with its own error
        sent += static_cast<std::size_t>(count);
    }
}

void bridge(const char* command, const char* headers, const char* json, JSCValue* raw, JSCValue* callback,
            BridgeData* data)
{
    if (!callback || !jsc_value_is_function(callback))
        return;
    auto* pending = new Pending{JSC_VALUE(g_object_ref(callback)), command ? command : ""};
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

    GUnixFDList* fds = nullptr;
    int ends[2] = {-1, -1};
    if (raw_body) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            settle_empty(pending->settle, "unavailable");
            return finish(pending);
        }
        int buffer = 4 * 1024 * 1024;
        setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        fds = g_unix_fd_list_new();
        g_unix_fd_list_append(fds, ends[1], nullptr); // the list keeps its own copy
        ::close(ends[1]);
    }
    GVariant* parameters = g_variant_new(kelvoran::kInvokeParameters.data(), command, headers ? headers : "{}",
                                         json ? json : "", raw_body, static_cast<guint64>(size));
    WebKitUserMessage* message =
        fds ? webkit_user_message_new_with_fd_list(kelvoran::kInvokeMessage.data(), parameters, fds)
            : webkit_user_message_new(kelvoran::kInvokeMessage.data(), parameters);
    webkit_web_page_send_message_to_view(page, message, nullptr, &on_reply, pending);
    if (fds)
        g_object_unref(fds);
    if (raw_body) {
        send_body(ends[0], bytes, size);
        ::close(ends[0]);
    }
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              WebKitWebExtension* extension)
{
    if (!webkit_frame_is_main_frame(frame))
        return;
    const char* uri = webkit_frame_get_uri(frame);
    if (!uri || !g_str_has_prefix(uri, kAppPagePrefix.data()))
        return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* data = new BridgeData{extension, webkit_web_page_get_id(page)};
    JSCValue* function = jsc_value_new_function(
        context, nullptr, G_CALLBACK(&bridge), data, [](gpointer p) { delete static_cast<BridgeData*>(p); }, G_TYPE_NONE,
        5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, kelvoran::kBridgeProperty.data(), JSC_VALUE_PROPERTY_CONFIGURABLE,
                                          function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&on_window_object_cleared),
                     extension);
}
