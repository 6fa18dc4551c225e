"""Second launches as a desktop starts them, with a startup-notification id: a new window carries
the launch's id and completes its launch feedback; a minimised window that holds the file is
restored and asks to become the active window itself, with the launch's time; a launch that shows
no window completes its feedback all the same. Without an id, the holder still asks to become
active right after it was restored, whether the window manager raises restored windows or not."""
import re
from harness import *

start_window_manager()
docs = os.path.join(ROOT, 'docs')
paths = {name: write_hwp5(os.path.join(docs, name), name) for name in ('a.hwp', 'b.hwp', 'c.hwp')}
with open(os.path.join(docs, 'notes.txt'), 'w') as notes:
    notes.write('not a document')
app = Program([paths['a.hwp'], paths['b.hwp']])
check(wait_for(lambda: titles() == sorted(app_title(n) for n in ('a.hwp', 'b.hwp')), 30), 'two windows: %s' % titles())
watch = XWatch()


def completed():
    """The ids whose launch feedback was completed ("remove" messages), in order."""
    ids = []
    for message in watch.startup_messages():
        found = re.match(r'remove:\s+ID=("(?:[^"\\]|\\.)*"|\S+)', message)
        if found:
            ids.append(found.group(1).strip('"'))
    return ids


def launch_with_id(argument, tag):
    """A second launch with a startup-notification id that ends in the server's time now, as a
    desktop makes one from the click that started it. Answers the id and its time."""
    time_now = server_time()
    startup_id = 'kelvoran-e2e-%s_TIME%d' % (tag, time_now)
    args = [argument] if argument else []
    _, status = second_launch(*args, cwd=docs, env=program_env(DESKTOP_STARTUP_ID=startup_id))
    check(status == 0, 'the launch (%s) exits with status 0 (got %s)' % (tag, status))
    return startup_id, time_now


def restore_held(name, **launch):
    """Minimises the window of `name`, launches its file again and answers the window, once it is
    restored and active."""
    holder = windows_titled(app_title(name))[0]
    minimise(holder)
    check(wait_for(lambda: '_NET_WM_STATE_HIDDEN' in window_states(holder), 10), 'the window of %s is minimised' % name)
    if launch:
        launch_with_id(paths[name], **launch)
    else:
        check(run_program(paths[name]).returncode == 0, 'a plain second launch of %s exits with status 0' % name)
    restored = wait_for(lambda: '_NET_WM_STATE_HIDDEN' not in window_states(holder)
                        and same_window(active_window(), holder), 15)
    check(restored, 'the window of %s is restored and active: states %s, active %s'
          % (name, window_states(holder), active_window()))
    return holder


# A new window for the launch.
startup_id, _ = launch_with_id(paths['c.hwp'], 'new')
check(wait_for(lambda: app_title('c.hwp') in titles(), 20), 'c.hwp opens in a new window: %s' % titles())
window = windows_titled(app_title('c.hwp'))[0]
check(startup_id in x('xprop', '-id', window, '_NET_STARTUP_ID'), 'the new window carries the launch\'s id')
check(wait_for(lambda: startup_id in completed(), 10), 'and the launch feedback is completed: %s' % completed())

# The window that holds the file, minimised: restored, and asking to be active with the launch's time.
holder = restore_held('b.hwp', tag='held')
held_id = [entry for entry in completed() if 'kelvoran-e2e-held_' in entry]
check(held_id, 'the launch of the held file completes its feedback: %s' % completed())
requests = watch.activations(holder)
launch_time = int(held_id[0].rsplit('_TIME', 1)[1]) if held_id else None
check(any(source == 1 and stamp == launch_time for source, stamp in requests),
      'the holder asked to become active with the launch\'s time %s: %s' % (launch_time, requests))

# Launches that open nothing: no path, a path that is no document.
for argument, tag in ((None, 'no-path'), ('notes.txt', 'not-a-document')):
    startup_id, _ = launch_with_id(argument, tag)
    check(wait_for(lambda: startup_id in completed(), 10), 'a launch with %s completes its feedback too' % tag)
time.sleep(0.5)
check(len(titles()) == 3, 'and shows no window: %s' % titles())

# Without an id: the unminimise and the focus request both go out, in that order.
before = len(watch.activations(windows_titled(app_title('a.hwp'))[0]))
holder = restore_held('a.hwp')
requests = watch.activations(holder)[before:]
check(any(source == 1 and stamp > 0 for source, stamp in requests),
      'the restored holder asked to become active, with a real time: %s' % requests)
app.quit()
finish()
