/* A witness of what programs ask of the window manager, for the end-to-end tests: it listens on
 * the root window and prints one line per request, flushed at once:
 *   "activate 0x<window> <source> <timestamp>" for a _NET_ACTIVE_WINDOW request (a window that
 *       asks to become the active one; source 1 is an application, 2 a pager);
 *   "startup <message>" for a startup-notification message, put together from its chunks
 *       (for example "remove: ID=...", with which a launch's notification completes).
 * It prints "ready" once it listens. With "--time" it prints the X server's time now and ends:
 * the time a launcher takes from the user's action. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

#define MAX_SENDERS 64
#define MAX_MESSAGE 4096

struct partial {
    Window sender;
    char text[MAX_MESSAGE];
    size_t length;
};

static struct partial partials[MAX_SENDERS];

/* The message of `sender` that is being put together; a new one when it has none. */
static struct partial* partial_of(Window sender)
{
    struct partial* free_slot = NULL;
    for (int i = 0; i < MAX_SENDERS; ++i) {
        if (partials[i].sender == sender)
            return &partials[i];
        if (!partials[i].sender && !free_slot)
            free_slot = &partials[i];
    }
    if (!free_slot)
        free_slot = &partials[0];
    memset(free_slot, 0, sizeof *free_slot);
    free_slot->sender = sender;
    return free_slot;
}

/* Startup-notification messages come in chunks of 20 bytes; the last one holds a NUL. */
static void add_chunk(const XClientMessageEvent* event, int begins)
{
    struct partial* message = partial_of(event->window);
    if (begins)
        message->length = 0;
    for (int i = 0; i < 20; ++i) {
        char c = event->data.b[i];
        if (c == '\0') {
            message->text[message->length] = '\0';
            printf("startup %s\n", message->text);
            fflush(stdout);
            message->sender = 0;
            return;
        }
        if (message->length + 1 < MAX_MESSAGE)
            message->text[message->length++] = c;
    }
}

/* The server's time, from the property change it reports for a window of our own. */
static unsigned long server_time(Display* display, Window root)
{
    Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    Atom name = XInternAtom(display, "KELVORAN_X_WATCH_TIME", False);
    XChangeProperty(display, window, name, name, 8, PropModeReplace, (const unsigned char*)"", 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    XDestroyWindow(display, window);
    return (unsigned long)event.xproperty.time;
}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_watch: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    if (argc > 1 && strcmp(argv[1], "--time") == 0) {
        printf("%lu\n", server_time(display, root));
        return 0;
    }
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom startup_begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    Atom startup_more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    /* Requests to the window manager are sent to the root window for these two masks. */
    XSelectInput(display, root, SubstructureNotifyMask | PropertyChangeMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != ClientMessage)
            continue;
        const XClientMessageEvent* message = &event.xclient;
        if (message->message_type == active && message->format == 32) {
            printf("activate 0x%lx %ld %lu\n", (unsigned long)message->window, message->data.l[0],
                   (unsigned long)message->data.l[1]);
            fflush(stdout);
        } else if ((message->message_type == startup_begin || message->message_type == startup_more) &&
                   message->format == 8) {
            add_chunk(message, message->message_type == startup_begin);
        }
    }
}
