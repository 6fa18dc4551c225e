"""The command channel and events, driven through WebDriver in the probe's pages: replies as JSON
and raw bytes, the shell's own errors, refusals that never reach the handler, pages of another
origin, events that reach only the addressed window, titles, held closes and refused navigation."""
from harness import *

start_window_manager()
driver = WebDriver()
check(driver.wait_page(), 'the probe page loaded in "main"')
check(driver.run('return window.probe.hasShell')['ok'] is True, 'the page interface is there before the page runs')


def invoke(command, body='{}', options='{}'):
    return driver.run('return await window.__KELVORAN__.invoke(%s, %s, %s)' % (json.dumps(command), body, options))


echo = invoke('probe_echo', '{"text": "한글 ✓"}', '{"headers": {"x-name": "%ED%95%9C.hwp"}}')
check(echo == {'ok': {'window': 'main', 'body': {'text': '한글 ✓'}, 'x-name': '%ED%95%9C.hwp'}},
      'a JSON command reaches the handler with the calling window and headers as sent: %s' % echo)

size = 3 * 1024 * 1024 + 17
bytes_reply = driver.run('''
  const bytes = new Uint8Array(%d);
  for (let i = 0; i < bytes.length; i++) bytes[i] = i %% 251;
  const answer = await window.__KELVORAN__.invoke('probe_bytes', bytes);
  if (!(answer instanceof ArrayBuffer)) return 'not an ArrayBuffer: ' + typeof answer;
  const back = new Uint8Array(answer);
  for (let i = 0; i < back.length; i++) if (back[i] !== bytes[bytes.length - 1 - i]) return 'differs at ' + i;
  return back.length;''' % size, timeout=60)
check(bytes_reply == {'ok': size}, 'raw bytes cross both ways unchanged (%d bytes): %s' % (size, bytes_reply))
check(any(e.get('command') == 'probe_bytes' and e.get('bytes') == size for e in probe_log()),
      'the handler got the body as raw bytes, not JSON')

cases = [
    ('read_files', '{}', 'not allowed'),            # outside the granted set
    ('probe_unhandled', '{}', 'not found'),          # granted, but no handler answers it
    ('probe_hold_close', '{"hold": "yes"}', '`hold`'),  # ill-typed argument
    ('probe_unanswered', '{}', 'without a reply'),   # handled, responder dropped
    ('event_listen', '{}', '`event`'),               # the shell's own command, missing argument
]
for command, body, wording in cases:
    answer = invoke(command, body)
    check('error' in answer and wording in answer['error'], '%s is answered with an error (%s): %s' %
          (command, wording, answer))
check(not [e for e in probe_log() if e.get('command') == 'read_files'], 'a refused command never reached the handler')
raw_json = driver.run('''
  const response = await fetch('ipc://localhost/probe_echo', {method: 'POST',
      headers: {'Content-Type': 'application/json'}, body: '{"broken'});
  return [response.status, await response.json()];''')
check(raw_json['ok'][0] == 400 and 'not valid JSON' in raw_json['ok'][1], 'a body that is not JSON: %s' % raw_json)

foreign = driver.run('return await window.probe.foreignAttempt()')
check(foreign.get('ok', {}).get('shell') == 'undefined', 'a frame of another origin has no page interface')
check('status 200' not in foreign.get('ok', {}).get('outcome', 'status 200'),
      'and its direct request is refused: %s' % foreign)
check(not [e for e in probe_log() if e.get('command') == 'probe_echo' and e.get('body') == {'from': 'frame'}],
      'the frame\'s request never reached the handler')

# A second window; events go to the addressed window only.
made = invoke('probe_make_window', '{"label": "probe-2"}')
check(made == {'ok': None}, 'a worker made the window probe-2: %s' % made)
duplicate = invoke('probe_make_window', '{"label": "main"}')
check('already exists' in duplicate.get('error', ''), 'a duplicate label is refused: %s' % duplicate)
handles = wait_for(lambda: len(driver.handles()) == 2 and driver.handles(), 15)
check(handles, 'both windows are driven')
main_handle = driver.call('GET', '/window')
other_handle = [h for h in handles if h != main_handle][0]
driver.switch(other_handle)
check(driver.wait_page(), 'probe-2 shows the probe page')
check(invoke('probe_echo')['ok']['window'] == 'probe-2', 'commands from probe-2 carry its label')
driver.run('await window.probe.listen("ping")')
driver.switch(main_handle)
driver.run('await window.probe.listen("ping")')
check(invoke('probe_emit', '{"label": "probe-2", "event": "ping", "payload": "{\\"n\\": 2}"}') == {'ok': None},
      'emit to probe-2 from a worker')
check(invoke('probe_emit', '{"label": "main", "event": "unheard", "payload": "1"}') == {'ok': None},
      'emit of an event nobody listens to')
bad = invoke('probe_emit', '{"label": "nobody", "event": "ping", "payload": "1"}')
check('nobody' in bad.get('error', ''), 'emit to a missing window answers an error: %s' % bad)
driver.switch(other_handle)
got = wait_for(lambda: driver.run('return window.probe.received')['ok'], 5)
check(got == [{'event': 'ping', 'payload': {'n': 2}}], 'probe-2 received its event once: %s' % got)
driver.switch(main_handle)
time.sleep(0.5)
check(driver.run('return window.probe.received')['ok'] == [], 'main received nothing')
unlisten = driver.run('''
  const stop = await window.probe.listen("later");
  await stop();
  return 1;''')
check(invoke('probe_emit', '{"label": "main", "event": "later", "payload": "3"}') == {'ok': None} and
      unlisten == {'ok': 1}, 'emit after unlisten')
time.sleep(0.3)
check(driver.run('return window.probe.received')['ok'] == [], 'an ended subscription receives nothing')

# Titles and closes of probe-2.
driver.switch(other_handle)
titled = driver.run('await window.__KELVORAN__.setTitle("두 번째 창")')
check(wait_for(lambda: windows_titled('두 번째 창'), 20),
      'setTitle sets the calling window\'s title: %s, windows %s' % (titled, titles()))
invoke('probe_hold_close', '{"hold": true}')
target = (windows_titled('두 번째 창') or [None])[0]
if target is None:
    finish()
close_window(target)
check(wait_for(lambda: logged('window-event', window='probe-2', event='close-requested'), 5), 'the close request was reported')
time.sleep(0.5)
check(windows_titled('두 번째 창'), 'a prevented close keeps the window')
driver.switch(main_handle)
invoke('probe_destroy', '{"label": "probe-2"}')
check(wait_for(lambda: logged('window-event', window='probe-2', event='destroyed'), 5), 'destroy removes the window')

# The top frame stays on the application origin; pages open no windows.
driver.run('window.open("kelvoran://localhost/index.html"); location.href = "data:text/html,away"; return 1')
time.sleep(1.0)
check(driver.run('return location.href')['ok'] == 'kelvoran://localhost/index.html', 'navigation away is refused')
check(len(driver.handles()) == 1, 'window.open opened nothing')
driver.quit()
finish()
