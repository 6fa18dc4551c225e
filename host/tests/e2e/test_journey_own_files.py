"""The program's own files at start-up, on the real program: a recent-documents file or a
window-state file that is a FIFO, a link to an endless device or a huge sparse file neither hangs
the start nor fills the memory, and counts as unreadable (an empty list, the default geometry);
a FIFO at either file's temporary name does not hang a save, nor the end of the program, nor the
next launch."""
import stat
from harness import *

start_window_manager()
folder = os.path.join(os.environ['XDG_DATA_HOME'], 'com.dalmo.kelvoran')
os.makedirs(folder)
RECENT = os.path.join(folder, 'recent-documents.json')
STATE = os.path.join(folder, '.window-state.json')
docs = os.path.realpath(os.path.join(ROOT, 'docs'))
document = write_hwp5(os.path.join(docs, 'a.hwp'), 'a')
MEMORY_LIMIT = 1024 * 1024 * 1024  # far above what the program needs, far below what reading /dev/zero takes


def regular(path):
    """Whether a regular file stands at `path` itself (looking never opens a FIFO)."""
    return os.path.lexists(path) and stat.S_ISREG(os.lstat(path).st_mode)


def recent_keys():
    with open(RECENT, 'rb') as listed:
        return [entry['key'] for entry in json.loads(listed.read())]


def remove(path):
    if os.path.lexists(path):
        os.remove(path)


def resident_bytes(pid):
    try:
        with open('/proc/%d/status' % pid) as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1]) * 1024
    except FileNotFoundError:
        pass
    return 0


def quit_program(process):
    """Closes every window as a user does; the exit status, or None when the program did not end
    (it is then killed, so the next case starts afresh)."""
    for window in windows_of(process.pid):
        close_window(window)
    if wait_for(lambda: process.poll() is not None, 20):
        return process.returncode
    process.kill()
    process.wait()
    return None


def start_and_look(what, *args):
    """Starts the program; answers its process once its window shows, after checking that the
    start neither hung nor grew the process without bound."""
    process = start_program(*args)
    window = wait_window(process.pid, timeout=20)
    check(window, '%s: the window shows' % what)
    peak = max(resident_bytes(process.pid) for _ in range(10) if not time.sleep(0.1))
    check(peak < MEMORY_LIMIT, '%s: the process stays small (%d MiB)' % (what, peak >> 20))
    return process


# ---- what stands in the place of the program's files ----
def fifo(path):
    os.mkfifo(path)


def endless(path):
    os.symlink('/dev/zero', path)


def sparse(path):
    with open(path, 'wb') as out:
        out.write(b'[]')
        out.truncate(1 << 30)


for what, make in (('a FIFO', fifo), ('a link to /dev/zero', endless), ('a sparse file of 1 GiB', sparse)):
    for name, path in (('the recent file', RECENT), ('the window-state file', STATE)):
        label = '%s as %s' % (name, what)
        remove(RECENT)
        remove(STATE)
        make(path)
        started = time.monotonic()
        process = start_and_look(label, document)
        check(wait_for(lambda: titles() == [app_title('a.hwp')], 20), '%s: the document opens: %s' % (label, titles()))
        print('%s: the document showed %.1f s after the start' % (label, time.monotonic() - started))
        if path == STATE:
            shown = windows_of(process.pid)
            geometry = shown and wait_for(lambda: inner_geometry(shown[0]))
            check(geometry and geometry[2:] == (1280, 860), '%s: the default geometry: %s' % (label, geometry,))
        check(quit_program(process) == 0, '%s: the program ends with status 0' % label)
        if path == RECENT:
            check(regular(RECENT) and recent_keys() == [document],
                  '%s: the list started empty and holds the opened file: %s' % (label, regular(RECENT) and recent_keys()))
remove(RECENT)
remove(STATE)

# ---- a FIFO at the temporary names ----
os.mkfifo(RECENT + '.kelvoran-tmp')
os.mkfifo(STATE + '.kelvoran-tmp')
process = start_and_look('FIFOs at the temporary names', document)
check(wait_for(lambda: titles() == [app_title('a.hwp')], 20), 'the document opens, and the recent file is written')
check(quit_program(process) == 0, 'the program ends with status 0 after saving its window state')
for path in (RECENT, STATE):
    check(regular(path), '%s is a regular file' % os.path.basename(path))
    check(not os.path.lexists(path + '.kelvoran-tmp'), 'nothing is left at the temporary name of %s' % os.path.basename(path))
check(regular(RECENT) and recent_keys() == [document], 'the recent file lists the document')
again = start_and_look('the next launch', document)
check(again.poll() is None, 'the next launch runs: the application name was free')
check(quit_program(again) == 0, 'and ends with status 0')
finish()
