"""A save cut short by killing the program (SIGKILL while the temporary file is being written)
leaves the file it was replacing whole. A round in which the save finished before the kill tells
nothing and is run again with a larger document."""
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


def kill_when_writing(pid, stop, outcome):
    """Kills the program as soon as the temporary file appears."""
    while not stop.is_set():
        if os.path.exists(temporary):
            os.kill(pid, signal.SIGKILL)
            outcome['killed'] = True
            return


def attempt(size):
    """One save killed mid-write. Answers 'intact', 'replaced' (the save won the race),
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
    watcher = threading.Thread(target=kill_when_writing, args=(app.pid, stop, outcome))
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
finish()
