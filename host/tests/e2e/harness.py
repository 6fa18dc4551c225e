"""Helpers for the end-to-end tests: start the program, find its windows with the X tools, and
run scripts in its pages through WebKitWebDriver. Python standard library only."""
import json
import os
import socket
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

PROGRAM = os.environ.get('KELVORAN_E2E_PROGRAM', '')
ROOT = os.environ.get('KELVORAN_E2E_ROOT', '/tmp')
PROBE_LOG = os.path.join(ROOT, 'probe.log')
_failures = []
_processes = []


def check(condition, message):
    """Records a failed expectation and goes on, so one run reports every fault."""
    if condition:
        print('ok: ' + message)
    else:
        print('FAILED: ' + message)
        _failures.append(message)
    return condition


def finish():
    for process in reversed(_processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
    if _failures:
        print('%d expectation(s) failed' % len(_failures))
        sys.exit(1)
    print('all expectations held')
    sys.exit(0)


def wait_for(predicate, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return value
        time.sleep(interval)


def program_env(**extra):
    env = dict(os.environ)
    env['KELVORAN_PROBE_LOG'] = PROBE_LOG
    env.update(extra)
    return env


def start_window_manager(attempts=3):
    """Starts openbox and waits until it manages the display. A window manager that ends or never
    answers (a loaded machine) is started again; the test stops with what it said otherwise."""
    said = ''
    for attempt in range(1, attempts + 1):
        log_path = os.path.join(ROOT, 'window-manager-%d.log' % attempt)
        with open(log_path, 'w') as log:
            process = subprocess.Popen(['openbox'], stdout=subprocess.DEVNULL, stderr=log)
        _processes.append(process)
        if wait_for(lambda: process.poll() is None
                    and subprocess.run(['wmctrl', '-m'], capture_output=True).returncode == 0, 30):
            return process
        process.kill()
        process.wait()
        with open(log_path) as log:
            said = log.read().strip()
        print('the window manager did not start (attempt %d): %s' % (attempt, said or 'no word'), file=sys.stderr)
    raise RuntimeError('no window manager after %d attempts: %s' % (attempts, said))


def start_program(*args, cwd=None, env=None):
    process = subprocess.Popen([PROGRAM, *args], cwd=cwd or ROOT, env=env or program_env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _processes.append(process)
    return process


def start_helper(command, **options):
    """Starts a helper process that finish() ends with the test."""
    process = subprocess.Popen(command, **options)
    _processes.append(process)
    return process


def second_launch(*args, cwd, timeout=15, env=None):
    """Launches the program again while the first instance runs and waits for it to end: the
    process and its exit status (None when it did not end in time and was killed)."""
    process = subprocess.Popen([PROGRAM, *args], cwd=cwd, env=env or program_env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return process, process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return process, None


def run_program(*args, cwd=None, timeout=20):
    return subprocess.run([PROGRAM, *args], cwd=cwd or ROOT, env=program_env(), capture_output=True,
                          timeout=timeout)


# ---- the X side ----

def x(*command):
    result = subprocess.run(list(command), capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else ''


def managed_windows():
    """(id, pid, title) of every window the window manager manages. wmctrl ends with BadWindow
    when a window goes while it reads the list (a dialog closing, say), so a failed listing is
    taken again rather than read as "no windows"."""
    last = []

    def listed():
        last[:] = [subprocess.run(['wmctrl', '-l', '-p'], capture_output=True, text=True)]
        return last[0].returncode == 0

    if not wait_for(listed, timeout=1.0, interval=0.02):
        raise RuntimeError('wmctrl cannot list the windows: %s' % last[0].stderr.strip())
    found = []
    for line in last[0].stdout.splitlines():
        parts = line.split(None, 4)
        if len(parts) >= 4:
            found.append((parts[0], int(parts[2]), parts[4] if len(parts) == 5 else ''))
    return found


def windows_of(pid):
    """Managed top-level windows of a process: ids as text."""
    return [window for window, owner, _ in managed_windows() if owner == pid]


def windows_titled_like(part):
    return [window for window, _, name in managed_windows() if part in name]


def windows_titled(title):
    return [window for window, _, name in managed_windows() if name == title]


def window_title(window):
    return x('xdotool', 'getwindowname', window).strip()


def wait_window(pid, count=1, timeout=20):
    return wait_for(lambda: len(windows_of(pid)) >= count and windows_of(pid), timeout)


def inner_geometry(window):
    """(x, y, width, height) of the client area, from xwininfo."""
    info = x('xwininfo', '-id', window)
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height'):
            if line.startswith(key + ':'):
                values[key] = int(line.split(':', 1)[1])
    if len(values) < 4:
        return None
    return (values['Absolute upper-left X'], values['Absolute upper-left Y'], values['Width'], values['Height'])


def min_size_hint(window):
    for line in x('xprop', '-id', window, 'WM_NORMAL_HINTS').splitlines():
        line = line.strip()
        if line.startswith('program specified minimum size:'):
            width, height = line.split(':', 1)[1].split('by')
            return int(width), int(height)
    return None


def screen_size():
    for line in x('xdpyinfo').splitlines():
        line = line.strip()
        if line.startswith('dimensions:'):
            width, height = line.split()[1].split('x')
            return int(width), int(height)
    return (1920, 1080)


def close_window(window):
    if not window:
        raise RuntimeError('no window to close')
    subprocess.run(['wmctrl', '-i', '-c', window])


def activate(window):
    """Brings the window forward as a click on its frame does."""
    subprocess.run(['xdotool', 'windowactivate', '--sync', window], capture_output=True, timeout=10)
    time.sleep(0.3)


def transient_for(window):
    """The window `window` is a dialog of (WM_TRANSIENT_FOR), as text, or None."""
    value = x('xprop', '-id', window, 'WM_TRANSIENT_FOR')
    return value.rsplit('#', 1)[1].strip() if '#' in value else None


def dialogs_of(owner, title):
    """The managed windows titled `title` that are dialogs of `owner`."""
    return [window for window in windows_titled(title) if same_window(transient_for(window), owner)]


def mouse_drag(start, end, steps=20):
    """Presses the left button at `start`, moves to `end` in steps and releases there, as a
    hand does; points are screen coordinates."""
    (sx, sy), (ex, ey) = start, end
    subprocess.run(['xdotool', 'mousemove', '--sync', str(sx), str(sy)])
    time.sleep(0.3)
    subprocess.run(['xdotool', 'mousedown', '1'])
    for step in range(1, steps + 1):
        subprocess.run(['xdotool', 'mousemove', str(sx + (ex - sx) * step // steps), str(sy + (ey - sy) * step // steps)])
        time.sleep(0.05)
    time.sleep(0.5)
    subprocess.run(['xdotool', 'mouseup', '1'])


# ---- the probe's log ----

def probe_log():
    try:
        with open(PROBE_LOG, encoding='utf-8') as log:
            return [json.loads(line) for line in log if line.strip()]
    except FileNotFoundError:
        return []


def logged(kind, **fields):
    return [entry for entry in probe_log()
            if entry.get('kind') == kind and all(entry.get(k) == v for k, v in fields.items())]


# ---- WebDriver ----

def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class WebDriver:
    """A WebKitWebDriver session that starts the program itself (with automation switched on)."""

    def __init__(self, args=(), env=None, binary=None):
        self.port = free_port()
        environment = env or program_env()
        environment['KELVORAN_AUTOMATION'] = '1'
        self.server = subprocess.Popen(['WebKitWebDriver', '--port=%d' % self.port], env=environment,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _processes.append(self.server)
        self.base = 'http://127.0.0.1:%d' % self.port
        wait_for(self._up, 10)
        capabilities = {'capabilities': {'alwaysMatch': {
            'webkitgtk:browserOptions': {'binary': binary or PROGRAM, 'args': list(args)}}}}
        answer = self.request('POST', '/session', capabilities, timeout=60)
        self.session = answer['sessionId']

    def _up(self):
        try:
            self.request('GET', '/status', timeout=1)
            return True
        except Exception:
            return False

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b'{}').get('value')
        except urllib.error.HTTPError as error:
            raise RuntimeError('webdriver %s %s: %s' % (method, path, error.read().decode(errors='replace')))

    def call(self, method, path, body=None, timeout=60):
        return self.request(method, '/session/%s%s' % (self.session, path), body, timeout)

    def run(self, script, *args, timeout=30):
        """Runs an async script: the last argument is the callback; a promise's outcome is
        reported as {'ok': value} or {'error': value}."""
        wrapped = ('const done = arguments[arguments.length - 1];'
                   'Promise.resolve().then(async () => {' + script + '})'
                   '.then((value) => done({ok: value === undefined ? null : value}),'
                   '      (error) => done({error: String(error && error.message || error)}));')
        return self.call('POST', '/execute/async', {'script': wrapped, 'args': list(args)}, timeout)

    def wait_page(self, expression='window.probe !== undefined', timeout=20):
        return wait_for(lambda: (self.run('return ' + expression) or {}).get('ok'), timeout, 0.2)

    def handles(self):
        return self.call('GET', '/window/handles')

    def switch(self, handle):
        self.call('POST', '/window', {'handle': handle})

    def title(self):
        return self.call('GET', '/title')

    def quit(self):
        """Ends the session and waits until the program it started has gone, so that a program
        launched next does not find the old one still holding the application name."""
        program = child_of(self.server.pid)
        try:
            self.request('DELETE', '/session/' + self.session, timeout=10)
        except Exception:
            pass
        if program:
            wait_for(lambda: not process_alive(program), 10, 0.05)


# ---- documents on disk ----

# The signature of a compound file, with which every HWP 5 document starts.
HWP5_SIGNATURE = b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'


def hwp5_bytes(text='a small document'):
    """A minimal compound file holding a "FileHeader" stream that starts with the HWP 5 signature:
    512-byte sectors, sector 0 the FAT, sector 1 the directory, sectors 2-9 the stream (4096 bytes,
    so it lives in regular sectors and no mini stream is needed)."""
    import struct
    free, end, fat_sector = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    header = bytearray(512)
    header[0:8] = HWP5_SIGNATURE
    struct.pack_into('<HHHHH', header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into('<IIIIIIIII', header, 40, 0, 1, 1, 0, 4096, end, 0, end, 0)
    struct.pack_into('<I', header, 76, 0)
    for index in range(1, 109):
        struct.pack_into('<I', header, 76 + index * 4, free)
    fat = [fat_sector, end] + [3, 4, 5, 6, 7, 8, 9, end] + [free] * (128 - 10)
    fat_bytes = struct.pack('<128I', *fat)

    def entry(name, kind, child, start, size):
        raw = bytearray(128)
        encoded = (name + '\0').encode('utf-16-le')
        raw[0:len(encoded)] = encoded
        struct.pack_into('<HBB', raw, 64, len(encoded), kind, 1)
        struct.pack_into('<III', raw, 68, free, free, child)
        struct.pack_into('<II', raw, 116, start, size)
        return bytes(raw)
    directory = (entry('Root Entry', 5, 1, end, 0) + entry('FileHeader', 2, free, 2, 4096)
                 + bytes(128) * 2)
    stream = (b'HWP Document File' + b'\0' * 15 + text.encode()).ljust(4096, b'\0')
    return bytes(header) + fat_bytes + directory + stream


def write_hwp5(path, text='a small document'):
    """A file the engine takes for an HWP 5 document; the host never looks inside."""
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path, 'wb') as out:
        out.write(hwp5_bytes(text))
    return path


def write_hwpx(path, text='a small document'):
    """A ZIP package whose first, stored entry names the HWPX media type."""
    import zipfile
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with zipfile.ZipFile(path, 'w') as package:
        package.writestr(zipfile.ZipInfo('mimetype'), 'application/hwp+zip')
        package.writestr('Contents/section0.xml', '<sec>%s</sec>' % text)
    return path


def write_random(path, size):
    with open(path, 'wb') as out:
        left = size
        while left:
            chunk = min(left, 1 << 24)
            out.write(os.urandom(chunk))
            left -= chunk
    return path


def sha256_of(path):
    import hashlib
    digest = hashlib.sha256()
    with open(path, 'rb') as source:
        for block in iter(lambda: source.read(1 << 22), b''):
            digest.update(block)
    return digest.hexdigest()


def read_bytes(path):
    with open(path, 'rb') as source:
        return source.read()


def leftover_temporaries(folder):
    return [name for name in os.listdir(folder) if name.endswith('.kelvoran-tmp')]


# ---- window manager state ----

def window_states(window):
    """The atoms of _NET_WM_STATE of a window, e.g. ['_NET_WM_STATE_HIDDEN']."""
    value = x('xprop', '-id', window, '_NET_WM_STATE')
    if '=' not in value:
        return []
    return [atom.strip() for atom in value.split('=', 1)[1].split(',') if atom.strip()]


def active_window():
    """The window the window manager calls active (_NET_ACTIVE_WINDOW), as an integer, or None."""
    value = x('xprop', '-root', '_NET_ACTIVE_WINDOW')
    try:
        return int(value.rsplit('#', 1)[1].split(',')[0].strip(), 16)
    except (IndexError, ValueError):
        return None


def same_window(a, b):
    try:
        return a is not None and b is not None and int(str(a), 0) == int(str(b), 0)
    except ValueError:
        return False


def minimise(window):
    subprocess.run(['xdotool', 'windowminimize', '--sync', window], capture_output=True, timeout=10)


class XWatch:
    """What programs ask of the window manager, as the witness x_watch.c prints it: activation
    requests and startup-notification messages, from the moment it is made."""

    def __init__(self):
        self.lines = []
        self.process = start_helper([os.environ['KELVORAN_E2E_X_WATCH']], stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: 'ready' in self.lines, 10)

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def activations(self, window):
        """(source, timestamp) of every request that `window` become the active window."""
        found = []
        for line in list(self.lines):
            parts = line.split()
            if len(parts) == 4 and parts[0] == 'activate' and same_window(parts[1], window):
                found.append((int(parts[2]), int(parts[3])))
        return found

    def startup_messages(self):
        return [line[len('startup '):] for line in list(self.lines) if line.startswith('startup ')]


def server_time():
    """The X server's time now, as a launcher takes it from the user's action."""
    return int(subprocess.run([os.environ['KELVORAN_E2E_X_WATCH'], '--time'], capture_output=True, text=True,
                              timeout=10).stdout)


def titles():
    return sorted(name for _, _, name in managed_windows())


def app_title(document_name):
    """The title the page gives its window while a document is active."""
    return '%s - 퀘도란' % document_name


def window_showing(document_name):
    """The window titled after its active document `document_name`, or None."""
    found = windows_titled(app_title(document_name))
    return found[0] if found else None


def program_pids():
    """Processes owning a window titled with the product name."""
    return sorted({pid for _, pid, name in managed_windows() if '퀘도란' in name})


def process_alive(pid):
    try:
        with open('/proc/%d/stat' % pid) as stat:
            return stat.read().split(')')[-1].split()[0] != 'Z'
    except (FileNotFoundError, ProcessLookupError):  # ESRCH while it is being reaped
        return False


def answer_file_dialog(title, path, timeout=30):
    """Types a full path into the GTK file dialog titled `title` and accepts it, as a user does:
    ctrl+L opens the location field of an open dialog; a save dialog's name field has the focus.
    Answers whether the dialog appeared and went away."""
    dialog = wait_for(lambda: windows_titled(title), timeout)
    if not dialog:
        return False
    subprocess.run(['xdotool', 'windowactivate', '--sync', dialog[0]], capture_output=True, timeout=10)
    time.sleep(0.3)
    if title == '열기':
        subprocess.run(['xdotool', 'key', '--clearmodifiers', 'ctrl+l'])
    else:
        subprocess.run(['xdotool', 'key', '--clearmodifiers', 'ctrl+a'])
    time.sleep(0.3)
    subprocess.run(['xdotool', 'type', '--delay', '15', path])
    time.sleep(0.3)
    subprocess.run(['xdotool', 'key', 'Return'])
    return bool(wait_for(lambda: not windows_titled(title), timeout))


# ---- the document shell's page, through WebDriver ----

ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf'

PAGE_STATE = '''
  const all = (id) => [...document.querySelectorAll('[data-testid="' + id + '"]')];
  const text = (id) => { const e = all(id)[0]; return e ? e.textContent : null; };
  const panel = all('recent-panel')[0];
  return {
    title: document.title,
    tabs: all('document-tab').map((tab) => ({
      name: tab.querySelector('.kv-tab-name').textContent,
      dirty: !tab.querySelector('[data-testid="dirty-marker"]').hidden,
      selected: tab.getAttribute('aria-selected') === 'true'})),
    name: text('document-name'), path: text('document-path'), size: text('document-size'),
    format: text('document-format'),
    toasts: all('toast').map((t) => t.textContent),
    closeDialog: all('close-dialog').length,
    recentOpen: panel ? !panel.hidden : false,
    recent: all('recent-item').map((item) => item.dataset.key),
    recentText: all('recent-list').map((list) => list.textContent).join(''),
  };'''


class Program(WebDriver):
    """The real program under a WebDriver session, started through a small wrapper that records
    its exit status (the driver, not the test, is its parent)."""

    _count = 0

    def __init__(self, args=(), cwd=None):
        Program._count += 1
        self.status_file = os.path.join(ROOT, 'exit-status-%d' % Program._count)
        wrapper = os.path.join(ROOT, 'program-%d.sh' % Program._count)
        with open(wrapper, 'w') as script:
            script.write('#!/bin/sh\n'
                         'cd %s || exit 99\n'
                         '%s "$@" &\n'
                         'child=$!\n'
                         "trap 'kill -TERM $child 2>/dev/null' TERM INT\n"
                         'while :; do wait $child; status=$?; kill -0 $child 2>/dev/null || break; done\n'
                         'echo $status > %s\n'
                         'exit $status\n' % (shlex_quote(cwd or ROOT), shlex_quote(PROGRAM),
                                             shlex_quote(self.status_file)))
        os.chmod(wrapper, 0o755)
        super().__init__(args, binary=wrapper)
        # The session's first browsing context is the first window, "main".
        self.main_handle = self.call('GET', '/window')
        self.pid = wait_for(lambda: program_pids() and program_pids()[0], 20)

    def exit_status(self, timeout=20):
        """The program's exit status once it ended by itself, or None."""
        def read():
            try:
                with open(self.status_file) as status:
                    return status.read().strip() or None
            except FileNotFoundError:
                return None
        value = wait_for(read, timeout)
        return int(value) if value is not None else None

    # -- pages --

    def state(self):
        return (self.run(PAGE_STATE) or {}).get('ok') or {}

    def wait_state(self, predicate, timeout=20):
        """Polls the current page until `predicate(state)` holds; answers the last state seen,
        or None when it never held."""
        seen = {}

        def probe():
            nonlocal seen
            try:
                seen = self.state()
            except RuntimeError:
                return False
            return predicate(seen)
        return seen if wait_for(probe, timeout, 0.2) else None

    def wait_toast(self, message, timeout=30):
        return self.wait_state(lambda s: message in s.get('toasts', []), timeout)

    def element(self, testid):
        found = self.call('POST', '/element', {'using': 'css selector', 'value': '[data-testid="%s"]' % testid})
        if not isinstance(found, dict) or ELEMENT_KEY not in found:
            raise RuntimeError("no element %s: %r" % (testid, found))
        return found[ELEMENT_KEY]

    def click(self, testid):
        """Clicks an element of the current page as a user does, through the driver. A click
        that closes the window is answered with "no such window"; that is no failure."""
        try:
            self.call('POST', '/element/%s/click' % self.element(testid), {})
        except RuntimeError as error:
            if 'no such window' not in str(error):
                raise

    def click_recent(self, key):
        found = self.call('POST', '/element', {'using': 'css selector',
                                               'value': '[data-testid="recent-item"][data-key=%s]' % json.dumps(key)})
        self.call('POST', '/element/%s/click' % found[ELEMENT_KEY], {})

    def point_of(self, selector, window):
        """The screen point at the centre of the first element matching the CSS `selector` in the
        current page, whose window is `window`."""
        rect = self.run('const r = document.querySelector(%s).getBoundingClientRect();'
                        'return [r.x + r.width / 2, r.y + r.height / 2]' % json.dumps(selector)).get('ok')
        origin = inner_geometry(window)
        if not rect or not origin:
            raise RuntimeError('no point for %s in %s' % (selector, window))
        return int(origin[0] + rect[0]), int(origin[1] + rect[1])

    def press(self, testid, window):
        """Clicks an element of the current page, whose window is `window`, with the real mouse:
        through the X server and GTK, as a user's click goes, not through the driver."""
        px, py = self.point_of('[data-testid="%s"]' % testid, window)
        subprocess.run(['xdotool', 'mousemove', '--sync', str(px), str(py)])
        time.sleep(0.2)
        subprocess.run(['xdotool', 'click', '1'])

    def invoke(self, command, arguments=None):
        return self.run('return await window.__KELVORAN__.invoke(%s, %s)'
                        % (json.dumps(command), json.dumps(arguments or {})))

    # -- windows --

    def handle_showing(self, document_name, timeout=20):
        """Switches to the window whose page shows `document_name` as its active document;
        answers its handle, or None."""
        def look():
            for handle in self.handles():
                try:
                    self.switch(handle)
                    if self.run(ACTIVE_NAME).get('ok') == document_name:
                        return handle
                except RuntimeError:
                    pass
            return None
        return wait_for(look, timeout, 0.3)

    def mark_dirty(self, document_name=None):
        """Marks the active document of the page showing `document_name` (of the current page
        when none is named) as changed, as a user does; answers the state once its tab says so."""
        if document_name:
            self.use(document_name)
        self.click('dirty-toggle')
        return self.wait_state(lambda s: s['tabs'] and s['tabs'][0]['dirty'], 10)

    def use(self, document_name, timeout=20):
        """Makes the page showing `document_name` the current one; stops the run if none does."""
        handle = self.handle_showing(document_name, timeout)
        if not handle:
            raise RuntimeError('no page shows %r; windows: %s' % (document_name, titles()))
        return handle


ACTIVE_NAME = ('const e = document.querySelector(\'[data-testid="document-name"]\');'
               'return e && !e.closest("[hidden]") ? e.textContent : null')


def shlex_quote(text):
    import shlex
    return shlex.quote(text)


def web_processes(pid):
    """The web processes of the program `pid`."""
    return children_of(pid, 'WebKitWebProces')


def child_of(parent, name_prefix=None):
    """A child process of `parent` (the first whose name starts with `name_prefix`, if given)."""
    found = children_of(parent, name_prefix)
    return found[0] if found else None


def children_of(parent, name_prefix=None):
    """The child processes of `parent` (those whose name starts with `name_prefix`, if given)."""
    found = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as stat:
                fields = stat.read().rsplit(')', 1)[1].split()
            with open('/proc/%s/comm' % entry) as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if int(fields[1]) == parent and (name_prefix is None or name.startswith(name_prefix)):
            found.append(int(entry))
    return sorted(found)
