// The program: builds the application context, then hands over to the launcher, which owns the
// application name. Links no GTK or WebKit: a later launch forwards and ends before either is
// loaded; the first instance loads the shell module (see run.cpp) and runs the application.

#include "lib/run.h"

#include "shell/launcher.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>

namespace kelvoran {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

struct ContextJob {
    AssetTable assets;
    std::optional<AppContext> context;
};

void* context_thread_entry(void* data)
{
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context = context_thread_main(job->assets);
    } catch (const std::exception& error) {
        fatal(std::string("unable to build the application context: ") + error.what());
    } catch (...) {
        fatal("unable to build the application context");
    }
    return nullptr;
}

} // namespace

AppContext context_thread_main(AssetTable assets)
{
    return generated_context(assets);
}

std::expected<AppContext, std::string> build_context(AssetTable assets)
{
    ContextJob job{assets, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int status = pthread_attr_setstacksize(&attributes, kContextStackBytes);
    pthread_t thread{};
    if (status == 0)
        status = pthread_create(&thread, &attributes, &context_thread_entry, &job);
    pthread_attr_destroy(&attributes);
    if (status != 0)
        return std::unexpected("unable to create thread with 8MiB stack: " + std::system_category().message(status));
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

int launch_program(int argc, char** argv)
{
    auto context = build_context(embedded_assets());
    if (!context)
        fatal(context.error());
    return launch(argc, argv, std::move(*context));
}

} // namespace kelvoran

int main(int argc, char** argv)
{
    return kelvoran::launch_program(argc, argv);
}
