#include "shell/common/page_interface.h"

#include "shell/common/descriptor_wire.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>
#include <string_view>

// The JavaScript engine lives until the process ends and keeps what it allocates in a heap of its
// own, which the leak checker of the sanitizer build does not search: what the engine holds is not
// this test's leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjavascriptcoregtk-4.1.so\n";
}

namespace kelvoran {
namespace {

TEST(EventDispatch, RewritesThePayloadSoNoneOfItRunsAsScript)
{
    auto script = event_dispatch_script("open-file", R"("C:\\docs\\</script>\u2028한.hwp")");
    ASSERT_TRUE(script.has_value());
    // Every byte is ASCII: line separators and non-ASCII text travel as escapes.
    for (unsigned char c : *script)
        EXPECT_LT(c, 0x80);
    EXPECT_NE(script->find(R"(_dispatch("open-file",)"), std::string::npos) << *script;
    EXPECT_NE(script->find(R"(\u2028)"), std::string::npos) << *script;
}

TEST(EventDispatch, RefusesAPayloadThatIsNotJson)
{
    for (const char* payload : {"", "alert(1)", "{\"a\":", "'text'", "1; alert(1)"})
        EXPECT_FALSE(event_dispatch_script("close-requested", payload).has_value()) << payload;
}

TEST(EventDispatch, QuotesTheEventName)
{
    auto script = event_dispatch_script("a\"); alert(1); (\"", "null");
    ASSERT_TRUE(script.has_value());
    EXPECT_NE(script->find(R"(_dispatch("a\"); alert(1); (\"",null))"), std::string::npos) << *script;
}

// A JavaScript context whose global object stands for a page's window, as the script finds it at
// document start, before any of the page's own scripts. All of them share one engine, which lives
// until the process ends.
class PageContext {
public:
    PageContext()
        : context_(jsc_context_new_with_virtual_machine(engine()))
    {
        // The document as far as the script uses it: the events it listens for.
        EXPECT_EQ(run("globalThis.window = globalThis;"
                      "globalThis.document = { listened: [], addEventListener(type) { this.listened.push(type); } };"
                      "'ready'"),
                  "ready");
    }
    ~PageContext() { g_object_unref(context_); }
    PageContext(const PageContext&) = delete;
    PageContext& operator=(const PageContext&) = delete;

    // The completion value of `code` as a string, or "threw " and the message of what it threw.
    std::string run(std::string_view code)
    {
        JSCValue* value = jsc_context_evaluate(context_, code.data(), static_cast<gssize>(code.size()));
        std::string result;
        if (JSCException* thrown = jsc_context_get_exception(context_)) {
            result = std::string("threw ") + jsc_exception_get_message(thrown);
            jsc_context_clear_exception(context_);
        } else {
            gchar* text = jsc_value_to_string(value);
            result = text;
            g_free(text);
        }
        g_object_unref(value);
        return result;
    }

private:
    static JSCVirtualMachine* engine()
    {
        static JSCVirtualMachine* const machine = jsc_virtual_machine_new();
        return machine;
    }

    JSCContext* context_;
};

// How the global looks to a page script, as JSON.
constexpr std::string_view kDescribeGlobal = R"JS(JSON.stringify((() => {
  const d = Object.getOwnPropertyDescriptor(window, '__KELVORAN__');
  if (!d) return null;
  return {
    writable: d.writable, configurable: d.configurable, enumerable: d.enumerable,
    listed: Object.keys(window).includes('__KELVORAN__'),
    frozen: Object.isFrozen(d.value),
    api: ['invoke', 'listen', 'setTitle', '_dispatch'].map((name) => typeof d.value[name]),
    dispatchListed: Object.keys(d.value).includes('_dispatch'),
  };
})()))JS";

constexpr std::string_view kAsInstalled = R"({"writable":false,"configurable":false,"enumerable":false,)"
                                          R"("listed":false,"frozen":true,)"
                                          R"("api":["function","function","function","function"],)"
                                          R"("dispatchListed":false})";

// The script runs for real: it defines window.__KELVORAN__ once, out of reach of the page's own
// scripts, and running it again (a second injection) leaves the first one in place.
TEST(PageInterface, DefinesTheGlobalOnce)
{
    PageContext page;
    EXPECT_EQ(page.run("typeof window.__KELVORAN__"), "undefined");
    ASSERT_EQ(page.run(page_interface_script()), "undefined");
    EXPECT_EQ(page.run(kDescribeGlobal), kAsInstalled);

    ASSERT_EQ(page.run("globalThis.installed = window.__KELVORAN__; 'kept'"), "kept");
    EXPECT_EQ(page.run(page_interface_script()), "undefined");
    EXPECT_EQ(page.run("String(window.__KELVORAN__ === installed)"), "true");

    // What a page script may try: none of it replaces the global or changes what it holds.
    for (const char* attempt : {
             "window.__KELVORAN__ = { invoke() {} }",
             "delete window.__KELVORAN__",
             "window.__KELVORAN__.invoke = () => 'replaced'",
             "delete window.__KELVORAN__.listen",
             "try { Object.defineProperty(window, '__KELVORAN__', { value: {} }); } catch (_) {}",
         }) {
        SCOPED_TRACE(attempt);
        EXPECT_THAT(page.run(attempt), ::testing::Not(::testing::StartsWith("threw ")));
        EXPECT_EQ(page.run("String(window.__KELVORAN__ === installed)"), "true");
        EXPECT_EQ(page.run(kDescribeGlobal), kAsInstalled);
    }
}

// What the web process's bridge puts on the window for the script, as it does.
void offer(PageContext& page, const std::string& name, const std::string& value)
{
    ASSERT_EQ(page.run("Object.defineProperty(window, '" + name + "', { value: " + value + ", configurable: true }); 'set'"),
              "set");
}

// The bridge's function, and its mark function while the program writes its milestones, are
// taken out of the page's reach before any page script runs. With the bridge the script listens
// for the event by which the bridge lets the page run its reactions to what it settled.
TEST(PageInterface, TakesWhatTheBridgeOffersAwayFromThePage)
{
    for (const std::string& name : {std::string(kBridgeProperty), std::string(kMarkProperty)}) {
        SCOPED_TRACE(name);
        PageContext page;
        offer(page, name, "() => {}");
        ASSERT_EQ(page.run(page_interface_script()), "undefined");
        EXPECT_EQ(page.run("String('" + name + "' in window)"), "false");
        EXPECT_EQ(page.run("document.listened.join()"), name == kBridgeProperty ? std::string(kSettledEvent) : "");
    }
}

// With the mark function the script marks its own run at once and its first command once.
TEST(PageInterface, MarksItsRunAndItsFirstCommand)
{
    PageContext page;
    ASSERT_EQ(page.run("globalThis.marks = []; 'ready'"), "ready");
    offer(page, "__kelvoran_mark__", "(name) => marks.push(name)");
    ASSERT_EQ(page.run(page_interface_script()), "undefined");
    EXPECT_EQ(page.run("marks.join()"), "page-interface-run");
    // No fetch here: the commands fail, but they were sent.
    ASSERT_EQ(page.run("for (const c of ['frontend_ready', 'read_file']) window.__KELVORAN__.invoke(c).catch(() => {}); 'sent'"),
              "sent");
    EXPECT_EQ(page.run("marks.join()"), "page-interface-run,page-first-command-sent");
}

// A stand-in for the scheme: every request is recorded by its command and waits until the test
// answers it (with null).
constexpr std::string_view kSchemeStandIn = R"JS(
  globalThis.sent = [];
  globalThis.waiting = [];
  globalThis.fetch = (url) => new Promise((resolve) => {
    sent.push(decodeURIComponent(String(url).split('/').pop()));
    waiting.push(() => resolve({ ok: true, headers: { get: () => 'application/json' }, text: async () => 'null' }));
  });
  globalThis.answerScheme = () => { const all = waiting.splice(0); for (const answer of all) answer(); return all.length; };
  'ready')JS";

// A stand-in for the bridge: records every request by its command; answers "unavailable" to all
// of them when `unavailable` is set, and keeps the others waiting.
constexpr std::string_view kBridgeStandIn = R"JS(
  globalThis.bridged = [];
  globalThis.unavailable = false;
  Object.defineProperty(window, '__kelvoran_documents__', { configurable: true, value:
    (command, headers, json, raw, settle) => { bridged.push(command); if (unavailable) settle('unavailable'); } });
  'ready')JS";

// What a page does at start: subscribes, and sends its next commands without waiting for the
// subscription's answer.
constexpr std::string_view kStartLikeThePage = R"JS(
  window.__KELVORAN__.listen('open-file', () => {}).catch(() => {});
  for (const command of ['frontend_ready', 'recent_list']) window.__KELVORAN__.invoke(command).catch(() => {});
  'started')JS";

// No command reaches the host before a subscription invoked before it: down the bridge every
// command goes one way, in the order invoked, so none waits; by the scheme, where requests may
// overtake each other, later commands wait until the subscription has answered. That also holds
// when the bridge turns out to be unavailable and every command goes by the scheme after all.
TEST(PageInterface, KeepsEveryCommandBehindEarlierSubscriptions)
{
    struct Case {
        const char* name;
        bool bridge;
        bool bridge_unavailable;
        const char* bridged;
        const char* sent_before_answer;
        const char* sent_after_answer;
    };
    const Case cases[] = {
        {"bridge", true, false, "event_listen,frontend_ready,recent_list", "", ""},
        {"scheme", false, false, "", "event_listen", "event_listen,frontend_ready,recent_list"},
        {"bridge unavailable", true, true, "event_listen,frontend_ready,recent_list", "event_listen",
         "event_listen,frontend_ready,recent_list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageContext page;
        ASSERT_EQ(page.run(kSchemeStandIn), "ready");
        if (c.bridge) {
            ASSERT_EQ(page.run(kBridgeStandIn), "ready");
            const std::string unavailable = c.bridge_unavailable ? "true" : "false";
            ASSERT_EQ(page.run("unavailable = " + unavailable), unavailable);
        }
        ASSERT_EQ(page.run(page_interface_script()), "undefined");
        ASSERT_EQ(page.run(kStartLikeThePage), "started");
        if (c.bridge) {
            EXPECT_EQ(page.run("bridged.join()"), c.bridged);
        }
        EXPECT_EQ(page.run("sent.join()"), c.sent_before_answer);
        page.run("answerScheme()");
        EXPECT_EQ(page.run("sent.join()"), c.sent_after_answer);
    }
}

} // namespace
} // namespace kelvoran
