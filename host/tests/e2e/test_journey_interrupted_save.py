"""A save cut short by killing the program leaves the file it was replacing whole, at two kill
points: while the temporary file is being written (a round in which the save finished before the
kill tells nothing and is run again with a larger document), and once the temporary file is
complete, before it replaces the target, which is where replacing the target in any way but one
rename would tear it (there the save may also win the race, which is as good)."""
import signal
import threading
from harness import *

ROUNDS = 3
MAX_ATTEMPTS = 6
READ_LIMIT = 256 * 1024 * 1024  # the largest document the host hands to a page

start_window_manager()
docs = os.path.join(ROOT, 'docs')
os.makedirs(docs)
target = os.path.join(docs, 'big.hwp')
temporary = target + '.kelvoran-tmp'


def temporary_size():
    try:
        return os.stat(temporary).st_size
    except FileNotFoundError:
        return None


def kill_when(pid, stop, outcome, ready):
    """Kills the program as soon as `ready(size of the temporary file or None)` holds."""
    while not stop.is_set():
        if ready(temporary_size()):
            os.kill(pid, signal.SIGKILL)
            outcome['killed'] = True
            return


def appeared(size):
    return size is not None


def attempt(size, kill_point=appeared):
    """One save killed at `kill_point`. Answers 'intact', 'replaced' (the save won the race),
    'damaged' or 'no-save'."""
    write_random(target, size)
    app = Program([target])
    app.switch(app.main_handle)
    app.wait_state(lambda s: s.get('name') == 'big.hwp' and s.get('format') != '확인하는 중이에요', 60)
    page_bytes = sha256_of(target)
    # What is on disk when the save starts differs from what the page will write.
    with open(target, 'r+b') as old:
        old.write(os.urandom(4096))
    on_disk = sha256_of(target)
    app.click('dirty-toggle')
    app.wait_state(lambda s: s['tabs'][0]['dirty'], 10)

    stop, outcome = threading.Event(), {}
    watcher = threading.Thread(target=kill_when, args=(app.pid, stop, outcome, kill_point))
    watcher.start()
    try:
        app.click('save-button')
    except RuntimeError:
        pass  # the program may already be gone
    wait_for(lambda: outcome.get('killed') or not process_alive(app.pid), 60)
    stop.set()
    watcher.join()
    if not outcome.get('killed'):
        # Gone already, or still running with nothing written: either way no interrupted save.
        if process_alive(app.pid):
            os.kill(app.pid, signal.SIGKILL)
        app.quit()
        return 'no-save'
    wait_for(lambda: not process_alive(app.pid), 10)
    app.quit()
    now = sha256_of(target)
    if os.path.exists(temporary):
        os.remove(temporary)
    return {on_disk: 'intact', page_bytes: 'replaced'}.get(now, 'damaged')


size = 64 * 1024 * 1024
events = 0
for number in range(1, MAX_ATTEMPTS + 1):
    result = attempt(size)
    print('attempt %d with %d MiB: %s' % (number, size >> 20, result))
    check(result != 'damaged', 'attempt %d: the file is either the old one or the new one' % number)
    check(result != 'no-save', 'attempt %d: the save started' % number)
    if result == 'intact':
        events += 1
    elif result == 'replaced':
        size = min(size * 2, READ_LIMIT)
    if events == ROUNDS or result in ('damaged', 'no-save'):
        break
check(events == ROUNDS, '%d saves killed while writing left the old file whole (wanted %d)' % (events, ROUNDS))

# Killed once the temporary file holds every byte: the old file or the new one, nothing between.
# That moment is short when the replacement is one rename; a round that missed it is run again.
size = 64 * 1024 * 1024
killed = 0
for number in range(1, MAX_ATTEMPTS + 2):
    result = attempt(size, lambda seen: seen == size)
    print('kill after the temporary file was complete, attempt %d: %s' % (number, result))
    check(result != 'damaged', 'killed with the temporary file complete, the file is either the old one or the '
          'new one (attempt %d)' % number)
    if result in ('intact', 'replaced'):
        killed += 1
    if killed == ROUNDS or result == 'damaged':
        break
check(killed == ROUNDS, '%d saves were killed with the temporary file complete (wanted %d)' % (killed, ROUNDS))
finish()
