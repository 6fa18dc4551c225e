"""Documents between the page and the host through descriptors (the web-process bridge): read_file
and save_over of the real program give the page and the disk exactly the bytes, the host's checks
still refuse what they refused, a thousand reads leave no descriptor or mapping behind in either
process, and a program whose bridge cannot load still reads and saves over the ipc scheme."""
import hashlib
import shutil
import signal
import threading
from harness import *

start_window_manager()


def make_document(name, size):
    path = os.path.join(ROOT, name)
    block = hashlib.sha256(name.encode()).digest() * 2048  # 64 KiB of a pattern
    with open(path, 'wb') as out:
        for offset in range(0, size, len(block)):
            out.write(block[:min(len(block), size - offset)])
    return path


def sha256_of(path):
    with open(path, 'rb') as source:
        return hashlib.sha256(source.read()).hexdigest()


# The page's view of a read: byte count and SHA-256, computed in the page.
READ = '''
  const buffer = await window.__KELVORAN__.invoke("read_file", {path: arguments[0]});
  if (!(buffer instanceof ArrayBuffer)) return "not an ArrayBuffer: " + Object.prototype.toString.call(buffer);
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", buffer));
  return [buffer.byteLength, Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("")];'''

# A save of `size` bytes the page makes itself: 0, 1, 2, ... modulo 251.
SAVE = '''
  const bytes = new Uint8Array(arguments[1]);
  for (let i = 0; i < bytes.length; i++) bytes[i] = i % 251;
  const view = arguments[2] ? new DataView(bytes.buffer) : bytes;
  return await window.__KELVORAN__.invoke("save_over", view, {headers: {"x-path": encodeURIComponent(arguments[0])}});'''


def expected_save(size):
    cycle = bytes(range(251))
    return hashlib.sha256(cycle * (size // 251) + cycle[:size % 251]).hexdigest()


def program_pid(driver):
    """The program WebKitWebDriver started: a child of the driver server."""
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as stat:
                    fields = stat.read().rsplit(')', 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == driver.server.pid:
                return int(entry)
    return None


def resources(pid):
    descriptors = len(os.listdir('/proc/%d/fd' % pid))
    with open('/proc/%d/maps' % pid) as maps:
        mappings = sum(1 for _ in maps)
    return descriptors, mappings


def exercise(driver, label, path):
    size = os.path.getsize(path)
    answer = driver.run(READ, path, timeout=60)
    check(answer.get('ok') == [size, sha256_of(path)], '%s: read_file of %d bytes arrives whole: %s'
          % (label, size, str(answer)[:200]))
    # Saves of other sizes, each read back: the page's bytes reach the disk and return unchanged.
    for saved_size, as_data_view in ((size + 7, False), (1, True), (size + 7, True)):
        answer = driver.run(SAVE, path, saved_size, as_data_view, timeout=60)
        check(answer == {'ok': None}, '%s: save_over of %d bytes answers null (DataView: %s): %s'
              % (label, saved_size, as_data_view, answer))
        check(sha256_of(path) == expected_save(saved_size), '%s: the file holds exactly the saved bytes' % label)
        check(not os.path.exists(path + '.kelvoran-tmp'), '%s: no temporary file is left' % label)
        answer = driver.run(READ, path, timeout=60)
        check(answer.get('ok') == [saved_size, expected_save(saved_size)], '%s: and reads back whole' % label)

    # The host's checks stand on this route as on the other.
    refusals = [
        ('read_file', {'path': os.path.join(ROOT, 'never-opened.hwp')}, None, '열기 요청으로 들어온 파일만 읽을 수 있어요.'),
        ('read_file', {}, None, 'invalid args `path` for command `read_file`: expected a string'),
        ('save_over', None, None, '열기 요청으로 들어온 파일에만 저장할 수 있어요.'),
        ('save_over', 'empty', path, '빈 내용은 저장하지 않아요.'),
        ('save_over', {'a': 1}, path, '파일 바이트가 와야 해요.'),
    ]
    for command, body, target, message in refusals:
        script = '''
          let body = arguments[1];
          if (body === null) body = new Uint8Array([1, 2, 3]);
          if (body === "empty") body = new ArrayBuffer(0);
          const options = {headers: {"x-path": encodeURIComponent(arguments[2] || arguments[3])}};
          try { await window.__KELVORAN__.invoke(arguments[0], body, options); return "answered"; }
          catch (error) { return error; }'''
        answer = driver.run(script, command, body, target, os.path.join(ROOT, 'never-opened.hwp'))
        check(answer.get('ok') == message, '%s: %s %s is refused: %s' % (label, command, body, answer))
    check(sha256_of(path) == expected_save(size + 7), '%s: refused saves left the file alone' % label)


# ---- the program as built: the bridge is beside it ----
make_document('never-opened.hwp', 16)  # exists, but was never routed to a window
small = make_document('small.hwp', 1024 * 1024 + 3)
driver = WebDriver(args=[small])
check(driver.wait_page('document.readyState === "complete"'), 'the page loaded')
pid = program_pid(driver)
web = child_of(pid, 'WebKitWebProces') if pid else None
check(pid and web, 'the program (%s) and its web process (%s) are found' % (pid, web))
if web:
    with open('/proc/%d/maps' % web) as maps:
        check('libkelvoran_web_extension.so' in maps.read(), 'the web process loaded the bridge')
exercise(driver, 'bridge', small)

# A thousand reads: neither process keeps a descriptor or a mapping of any of them.
if pid and web:
    path = small
    # A small document, so the loop measures the route rather than the copying.
    check(driver.run(SAVE, path, 4096, False).get('ok', 'failed') is None, 'the document is cut to 4 KiB')
    loop = '''
      for (let i = 0; i < arguments[1]; i++) {
        const buffer = await window.__KELVORAN__.invoke("read_file", {path: arguments[0]});
        if (buffer.byteLength !== arguments[2]) return "read " + i + " gave " + buffer.byteLength;
      }
      return "done";'''
    check(driver.run(loop, path, 50, os.path.getsize(path), timeout=60).get('ok') == 'done', 'warm-up reads')
    before = {'host': resources(pid), 'web': resources(web)}
    check(driver.run(loop, path, 1000, os.path.getsize(path), timeout=100).get('ok') == 'done', '1,000 reads')
    # Descriptors of the last replies may still be in flight, and the program opens a few of its
    # own meanwhile (worker threads, the session bus); a leak of the route would add one per read.
    fd_slack = 16
    wait_for(lambda: all(resources(p)[0] <= before[side][0] for side, p in (('host', pid), ('web', web))), 5)
    after = {'host': resources(pid), 'web': resources(web)}
    for side in ('host', 'web'):
        fds_before, maps_before = before[side]
        fds_after, maps_after = after[side]
        check(fds_after <= fds_before + fd_slack, '%s process: descriptors do not grow (%d -> %d)' % (side, fds_before, fds_after))
        # The web process's JavaScript heap maps and unmaps on its own schedule (up to about 150
        # mappings either way between runs); a leak of one mapping per read would add a thousand.
        check(maps_after <= maps_before + 400, '%s process: mappings do not grow (%d -> %d)'
              % (side, maps_before, maps_after))

# The page hands its bytes over as they are when it calls: whatever it writes into its buffer
# right after the call (before the save has answered) is not what gets saved.
CHANGED_AFTER_CALL = '''
  const bytes = new Uint8Array(arguments[1]).fill(1);
  const saving = window.__KELVORAN__.invoke("save_over", bytes, {headers: {"x-path": encodeURIComponent(arguments[0])}});
  bytes.fill(2);
  await saving;
  return "saved";'''
size = 8 * 1024 * 1024
check(driver.run(CHANGED_AFTER_CALL, small, size, timeout=60).get('ok') == 'saved', 'a save whose buffer changes after the call')
check(sha256_of(small) == hashlib.sha256(b'\1' * size).hexdigest(), 'the file holds the bytes as they were at the call')


def web_killed_while_saving(path, size):
    """Kills the web process once the host has made the new file for a save of `size` bytes:
    'intact', 'replaced' (the save won the race) or 'damaged'."""
    before = sha256_of(path)
    temporary = path + '.kelvoran-tmp'
    web_pid = child_of(pid, 'WebKitWebProces')
    stop = threading.Event()

    def kill_when_made():
        while not stop.is_set():
            if os.path.exists(temporary):
                os.kill(web_pid, signal.SIGKILL)
                return

    watcher = threading.Thread(target=kill_when_made)
    watcher.start()
    try:
        driver.run(SAVE, path, size, False, timeout=60)
    except RuntimeError:
        pass  # the page is gone with its process
    stop.set()
    watcher.join()
    wait_for(lambda: not os.path.exists(temporary), 10)
    check(not os.path.exists(temporary), 'no temporary file is left once the web process is gone')
    now = sha256_of(path)
    return {before: 'intact', expected_save(size): 'replaced'}.get(now, 'damaged')


# The web process dies while it writes the page's bytes into the host's new file: the document
# stays as it was, nothing is left beside it, and the program lives on.
if pid:
    outcome = web_killed_while_saving(small, 256 * 1024 * 1024)
    check(outcome == 'intact', 'a save whose web process was killed leaves the file whole: %s' % outcome)
    check(process_alive(pid), 'the program outlives its web process')
driver.quit()
if pid and process_alive(pid):
    # Its session may not end without a page: the program holds the application name until it goes.
    os.kill(pid, signal.SIGTERM)
    check(wait_for(lambda: not process_alive(pid), 10), 'the program ends')


def name_owned():
    """Whether the session bus still gives the application name to someone: it lets go of a
    program's name a moment after the program has gone."""
    answer = subprocess.run(['gdbus', 'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
                             '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner',
                             'com.dalmo.kelvoran'], capture_output=True, text=True)
    return 'true' in answer.stdout


check(wait_for(lambda: not name_owned(), 10, 0.05), 'the application name is free again')

# ---- the same program where its bridge cannot load: the ipc scheme carries everything ----
alone = os.path.join(ROOT, 'without-bridge')
os.makedirs(alone)
shutil.copy2(PROGRAM, os.path.join(alone, os.path.basename(PROGRAM)))
# Without the shell module beside it the program cannot start, and says so.
lone = subprocess.run([os.path.join(alone, os.path.basename(PROGRAM))], env=program_env(),
                      capture_output=True, timeout=30)
check(lone.returncode != 0, 'a program without its shell module exits non-zero (%d)' % lone.returncode)
check('퀘도란 앱을 만들지 못했어요: '.encode() in lone.stderr,
      'a program without its shell module says why: %r' % lone.stderr[-300:])
shutil.copy2(os.path.join(os.path.dirname(PROGRAM), 'libkelvoran-shell.so'), alone)
os.environ['KELVORAN_E2E_PROGRAM'] = os.path.join(alone, os.path.basename(PROGRAM))
import harness
harness.PROGRAM = os.environ['KELVORAN_E2E_PROGRAM']
small = make_document('small.hwp', 1024 * 1024 + 3)
fallback = WebDriver(args=[small])
check(fallback.wait_page('document.readyState === "complete"'), 'the page loaded without the bridge')
pid = program_pid(fallback)
web = child_of(pid, 'WebKitWebProces') if pid else None
if web:
    with open('/proc/%d/maps' % web) as maps:
        check('libkelvoran_web_extension.so' not in maps.read(), 'that web process has no bridge')
exercise(fallback, 'ipc scheme', small)
fallback.quit()
finish()
