/*
 * AppBuilder collects its settings into one heap-allocated Parts, which build later moves into the
 * running application. Every setter returns the builder so calls can be chained.
 */
#include "shell/gtk/application.h"

namespace kelvoran {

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
    // Turned off so that build creates a non-unique GApplication, and name_held_elsewhere makes it
    // one with no identifier.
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
    // A second host is not stored: the first one stays, and the flag makes build fail.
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

// Window event handlers and setup steps accumulate in call order, whereas a second command_handler
// replaces the first.
AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler)
{
    parts_->window_event_handlers.push_back(std::move(handler));
    return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step)
{
    parts_->setup_steps.push_back(std::move(step));
    return *this;
}

} // namespace kelvoran
