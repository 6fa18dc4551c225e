"""The real program: "main" as configured, the page served from the application origin with its
policy, the engine module compiled, refusals of commands outside the permitted set, and a second
launch with a document that the running instance opens in a new window."""
from harness import *

start_window_manager()
document = os.path.join(ROOT, 'letter.hwp')
with open(document, 'wb') as out:
    out.write(b'\xd0\xcf\x11\xe0 a document the host never looks inside')

driver = WebDriver()
check(driver.wait_page('document.readyState === "complete"'), 'the page loaded')
main = wait_for(lambda: windows_titled_like('퀘도란'), 10)
check(main and len(main) == 1, 'one window shows')
if main:
    geometry = inner_geometry(main[0])
    check(geometry and geometry[2:] == (1280, 860), '"main" opens at 1280 x 860: %s' % (geometry,))
    check(min_size_hint(main[0]) == (960, 640), 'with the minimum size 960 x 640')
    check('퀘도란' in window_title(main[0]), 'titled with the product name: %r' % window_title(main[0]))

check(driver.run('return location.href')['ok'] == 'kelvoran://localhost/index.html',
      'the page is the entry of the application origin')
policy = driver.run('return (await fetch("/index.html")).headers.get("Content-Security-Policy")')['ok'] or ''
check(policy.startswith("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'") and "'sha256-" in policy,
      'the page comes with its policy header and script hashes')
check(driver.run('try { eval("1"); return "ran"; } catch (error) { return error.name; }')['ok'] == 'EvalError',
      'the policy refuses eval')
engine = driver.run('''
  // Follow the page's scripts from the entry until one names the engine module.
  const html = await (await fetch('/index.html')).text();
  const queue = [...html.matchAll(/src="\\.?\\/?(assets\\/[^"]+\\.js)"/g)].map((m) => '/' + m[1]);
  const seen = new Set();
  let wasm = null;
  while (queue.length && !wasm && seen.size < 20) {
    const script = queue.shift();
    if (seen.has(script)) continue;
    seen.add(script);
    const text = await (await fetch(script)).text();
    const module = text.match(/[\\w.-]+\\.wasm/);
    if (module) wasm = '/assets/' + module[0];
    for (const m of text.matchAll(/[\\w.-]+\\.js/g)) queue.push('/assets/' + m[0]);
  }
  if (!wasm) return 'no engine module named';
  const response = await fetch(wasm);
  const type = response.headers.get('Content-Type');
  const module = await WebAssembly.compile(await response.arrayBuffer());
  return [type, WebAssembly.Module.exports(module).length > 0];''', timeout=60)
check(engine.get('ok') == ['application/wasm', True], 'the engine module is served and compiles: %s' % engine)

# Every script as built, byte for byte: small ones are served on the event loop, large ones from a
# worker.
served = driver.run('''
  const scripts = [...(await (await fetch('/index.html')).text()).matchAll(/assets\\/[\\w.-]+\\.js/g)].map((m) => m[0]);
  const queue = [...scripts];
  const seen = {};
  while (queue.length && Object.keys(seen).length < 20) {
    const script = queue.shift();
    if (script in seen) continue;
    const bytes = new Uint8Array(await (await fetch('/' + script)).arrayBuffer());
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    seen[script] = [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
    for (const m of new TextDecoder().decode(bytes).matchAll(/[\\w.-]+\\.js/g)) queue.push('assets/' + m[0]);
  }
  return seen;''', timeout=60).get('ok') or {}
dist = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'dist')
built = {os.path.join('assets', name): sha256_of(os.path.join(dist, 'assets', name))
         for name in os.listdir(os.path.join(dist, 'assets')) if name.endswith('.js')}
sizes = sorted(os.path.getsize(os.path.join(dist, name)) for name in built)
check(served == built, 'every script is served as built: %s against %s' % (sorted(served), sorted(built)))
check(sizes and sizes[0] < 64 * 1024 < sizes[-1], 'both small and large scripts among them: %s' % sizes)

for command in ('plugin:event|emit', 'read_files', 'Read_file'):
    answer = driver.run('return await window.__KELVORAN__.invoke(%s, {})' % json.dumps(command))
    check('not allowed' in answer.get('error', ''), '%s is refused: %s' % (command, answer))
check(driver.run('return await window.__KELVORAN__.invoke("recent_list")').get('ok') == [],
      'a permitted host command answers (empty recent list)')

# A second launch with a document: the running instance opens it in doc-1.
second = subprocess.run([PROGRAM, 'letter.hwp'], cwd=ROOT, env=program_env(), capture_output=True, timeout=20)
check(second.returncode == 0, 'the second launch exits with status 0')
handles = wait_for(lambda: len(driver.handles()) == 2 and driver.handles(), 20)
check(handles, 'a second window appears for the document')
if handles:
    first = driver.call('GET', '/window')
    driver.switch([h for h in handles if h != first][0])
    check(driver.wait_page('document.readyState === "complete"'), 'its page loaded')
    shown = wait_for(lambda: 'letter.hwp' in (driver.run('return document.body.innerText')['ok'] or ''), 20)
    check(shown, 'the new window shows the routed document')
driver.quit()
finish()
