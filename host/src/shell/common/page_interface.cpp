#include "shell/common/page_interface.h"

#include "shell/json_text.h"

#include <nlohmann/json.hpp>

namespace kelvoran {

namespace {

// A second run in the same window returns before defining anything. Over the scheme, an
// ArrayBuffer or view is sent as octet-stream and any other body as JSON text, with undefined or
// null sent as {}. An ok octet-stream reply comes back as an ArrayBuffer; other text is parsed as
// JSON, kept as text when it does not parse, and thrown when the status is not ok. A handler that
// throws in _dispatch has its error rethrown from a timer, so the remaining handlers still run.
constexpr std::string_view kScript = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__KELVORAN__')) return;
  const channel = 'ipc://localhost/';
  const subscriptions = new Map(); // event -> { handlers: Set, ready: Promise }

  // The web process's bridge, when it has one: every command then goes down the page's own
  // channel, in the order invoked, and documents travel through descriptors instead of the ipc
  // scheme. Taken out of the page's reach before any page script runs.
  let bridge = null;
  if (Object.prototype.hasOwnProperty.call(window, '__kelvoran_documents__')) {
    const found = window.__kelvoran_documents__;
    try { delete window.__kelvoran_documents__; } catch (_) { /* stays, and is only a door to the same checks */ }
    if (typeof found === 'function') bridge = found;
  }
  const unavailable = {};
  // The bridge settles commands from outside any script; this listener's return is what lets
  // the page run the reactions to them at once (descriptor_wire.h, kSettledEvent).
  if (bridge) document.addEventListener('kelvoran-bridge-settled', () => {});
  // Subscriptions asked for and not yet answered. Scheme requests may overtake each other on the
  // way, so a command that goes by the scheme waits for these first: no command reaches the host
  // before a subscription invoked before it.
  const subscribing = new Set();

  // The benchmarks' marks, offered by the bridge only while the program writes its milestones.
  let mark = null;
  if (Object.prototype.hasOwnProperty.call(window, '__kelvoran_mark__')) {
    const found = window.__kelvoran_mark__;
    try { delete window.__kelvoran_mark__; } catch (_) { /* a page may mark too; nothing else */ }
    if (typeof found === 'function') mark = found;
    if (mark) mark('page-interface-run');
  }

  function parseValue(text) {
    if (text === '') return null;
    try { return JSON.parse(text); } catch (_) { return text; }
  }

  function viaDescriptors(command, body, extraHeaders) {
    let raw = null;
    let json = '';
    if (body instanceof ArrayBuffer) raw = new Uint8Array(body);
    else if (ArrayBuffer.isView(body)) raw = new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
    else json = JSON.stringify(body === undefined || body === null ? {} : body);
    return new Promise((resolve, reject) => {
      bridge(command, JSON.stringify(extraHeaders), json, raw, (kind, value) => {
        if (kind === 'bytes') resolve(value);
        else if (kind === 'json') resolve(parseValue(value));
        else if (kind === 'error') reject(parseValue(value));
        else if (kind === 'unavailable') resolve(unavailable);
        else reject(String(value));
      });
    });
  }

  async function invoke(command, body, options) {
    if (typeof command !== 'string' || command === '') throw 'invoke needs a command name';
    if (mark) {
      mark('page-first-command-sent');
      mark = null;
    }
    const headers = {};
    let payload;
    if (body instanceof ArrayBuffer || ArrayBuffer.isView(body)) {
      headers['Content-Type'] = 'application/octet-stream';
      payload = body;
    } else {
      // A CORS-safelisted type keeps the request "simple": no pre-flight before each command.
      headers['Content-Type'] = 'text/plain;charset=UTF-8';
      payload = JSON.stringify(body === undefined || body === null ? {} : body);
    }
    const extraHeaders = {};
    if (options && options.headers) {
      for (const [name, value] of Object.entries(options.headers)) {
        if (name.toLowerCase() !== 'content-type') headers[name] = extraHeaders[name] = String(value);
      }
    }
    if (bridge) {
      const answer = await viaDescriptors(command, body, extraHeaders);
      if (answer !== unavailable) return answer;
      bridge = null; // this host does not take the bridge's requests: the ipc scheme from now on
    }
    if (command !== 'event_listen' && subscribing.size > 0)
      await Promise.allSettled(Array.from(subscribing));
    let response;
    try {
      response = await fetch(channel + encodeURIComponent(command),
                             { method: 'POST', headers, body: payload, cache: 'no-store' });
    } catch (error) {
      throw 'command ' + command + ' could not reach the host: ' + error;
    }
    const type = (response.headers.get('Content-Type') || '').toLowerCase();
    if (response.ok && type.startsWith('application/octet-stream')) return await response.arrayBuffer();
    const text = await response.text();
    let value = null;
    if (text !== '') {
      try { value = JSON.parse(text); } catch (_) { value = text; }
    }
    if (!response.ok) throw value;
    return value;
  }

  async function listen(event, handler) {
    if (typeof event !== 'string') throw 'listen needs an event name';
    if (typeof handler !== 'function') throw 'listen needs a handler function';
    let subscription = subscriptions.get(event);
    if (!subscription) {
      subscription = { handlers: new Set(), ready: null };
      subscription.ready = invoke('event_listen', { event }).catch((error) => {
        if (subscriptions.get(event) === subscription) subscriptions.delete(event);
        throw error;
      });
      const asked = subscription.ready;
      subscribing.add(asked);
      asked.then(() => subscribing.delete(asked), () => subscribing.delete(asked));
      subscriptions.set(event, subscription);
    }
    const entry = { handler };
    subscription.handlers.add(entry);
    try {
      await subscription.ready;
    } catch (error) {
      subscription.handlers.delete(entry);
      throw error;
    }
    let active = true;
    return async () => {
      if (!active) return;
      active = false;
      subscription.handlers.delete(entry);
      if (subscription.handlers.size === 0 && subscriptions.get(event) === subscription) {
        subscriptions.delete(event);
        await invoke('event_unlisten', { event });
      }
    };
  }

  async function setTitle(title) {
    await invoke('window_set_title', { title: String(title) });
  }

  function dispatch(event, payload) {
    const subscription = subscriptions.get(event);
    if (!subscription) return;
    for (const entry of Array.from(subscription.handlers)) {
      try {
        entry.handler(payload);
      } catch (error) {
        setTimeout(() => { throw error; }, 0);
      }
    }
  }

  const shell = { invoke, listen, setTitle };
  Object.defineProperty(shell, '_dispatch', { value: dispatch, enumerable: false });
  Object.defineProperty(window, '__KELVORAN__', {
    value: Object.freeze(shell), writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

} // namespace

// The view refers to a string literal, so it stays valid for the whole life of the program.
std::string_view page_interface_script()
{
    return kScript;
}

// Fails only when the payload does not parse; the event name may be any text.
std::expected<std::string, std::string> event_dispatch_script(std::string_view event, std::string_view json_payload)
{
    auto payload = parse_json_text(json_payload);
    // A discarded value marks a failed parse here, and then none of the payload's text reaches a
    // script.
    if (payload.is_discarded())
        return std::unexpected("the payload of event " + std::string(event) + " is not JSON");
    // ASCII-only output: nothing in it can end a string or a line in script.
    const auto handler = nlohmann::json::error_handler_t::replace;
    // The name is written as a JSON string with ASCII escaping, so quotes, backslashes and
    // non-ASCII characters come out escaped: the name a"b gives "a\"b". Invalid UTF-8 is replaced
    // rather than thrown on.
    auto name = nlohmann::json(std::string(event)).dump(-1, ' ', true, handler);
    // The guard makes the call do nothing in a page where the interface is absent. The payload is
    // re-serialised compactly from the parsed value, so {"a": 1} arrives as {"a":1}.
    return "window.__KELVORAN__&&window.__KELVORAN__._dispatch(" + name + "," + payload.dump(-1, ' ', true, handler) +
           ");";
}

} // namespace kelvoran
