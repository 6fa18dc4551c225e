#include "lifecycle/window_events.h"

#include "host/host.h"
#include "lifecycle/routing.h"

namespace kelvoran {

void on_window_event(App& app, std::string_view label, WindowEvent& event)
{
    switch (event.kind) {
    case WindowEvent::Kind::CloseRequested:
        // A page with unsaved changes settles them first and then sends confirm_close. The close
        // is held back even when the page cannot be told, so no change is lost.
        if (app.host().is_dirty(label)) {
            (void)app.emit(label, "close-requested", "\"window\"");
            if (event.prevent_close)
                event.prevent_close();
        }
        return;
    case WindowEvent::Kind::Destroyed:
        app.host().forget_window(label);
        return;
    case WindowEvent::Kind::PageGone:
        // Unsaved changes died with the page; a close must not wait for a page that cannot answer.
        app.host().page_gone(label);
        return;
    case WindowEvent::Kind::FilesDropped:
        // The window the files were dropped on plays no part: each file goes where routing says.
        for (const auto& path : event.paths)
            route_open_request(app, path);
        return;
    case WindowEvent::Kind::DragOther:
    case WindowEvent::Kind::Other:
        return;
    }
}

} // namespace kelvoran
