"""Helpers for the end-to-end tests: start the program, find its windows with the X tools, and
run scripts in its pages through WebKitWebDriver. Python standard library only."""
import json
import os
import socket
import subprocess
import sys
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


def start_window_manager():
    process = subprocess.Popen(['openbox'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _processes.append(process)
    wait_for(lambda: subprocess.run(['wmctrl', '-m'], capture_output=True).returncode == 0, 10)
    return process


def start_program(*args, cwd=None, env=None):
    process = subprocess.Popen([PROGRAM, *args], cwd=cwd or ROOT, env=env or program_env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _processes.append(process)
    return process


def run_program(*args, cwd=None, timeout=20):
    return subprocess.run([PROGRAM, *args], cwd=cwd or ROOT, env=program_env(), capture_output=True,
                          timeout=timeout)


# ---- the X side ----

def x(*command):
    result = subprocess.run(list(command), capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else ''


def managed_windows():
    """(id, pid, title) of every window the window manager manages."""
    found = []
    for line in x('wmctrl', '-l', '-p').splitlines():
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
    subprocess.run(['wmctrl', '-i', '-c', window])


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

    def __init__(self, args=(), env=None):
        self.port = free_port()
        environment = env or program_env()
        environment['KELVORAN_AUTOMATION'] = '1'
        self.server = subprocess.Popen(['WebKitWebDriver', '--port=%d' % self.port], env=environment,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _processes.append(self.server)
        self.base = 'http://127.0.0.1:%d' % self.port
        wait_for(self._up, 10)
        capabilities = {'capabilities': {'alwaysMatch': {
            'webkitgtk:browserOptions': {'binary': PROGRAM, 'args': list(args)}}}}
        answer = self.request('POST', '/session', capabilities, timeout=60)
        self.session = answer['sessionId']

    def _up(self):
        try:
            self.request('GET', '/status', timeout=1)
            return True
        except Exception:
            return False

    def request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b'{}').get('value')
        except urllib.error.HTTPError as error:
            raise RuntimeError('webdriver %s %s: %s' % (method, path, error.read().decode(errors='replace')))

    def call(self, method, path, body=None, timeout=30):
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
        try:
            self.request('DELETE', '/session/' + self.session, timeout=10)
        except Exception:
            pass
