#pragma once

#include "shell/app.h"
#include "shell/window_event.h"

#include <string_view>

namespace kelvoran {

// A close request, a destroyed window, dropped files or a gone page of the window labelled `label`.
void on_window_event(App& app, std::string_view label, WindowEvent& event);

} // namespace kelvoran
