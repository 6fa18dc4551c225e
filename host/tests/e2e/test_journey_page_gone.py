"""A window whose page goes stays usable and can be closed: its page cannot send its top frame to
about:blank once loaded; a page reloaded in place comes back with the window's document and
nothing unsaved; a window whose web process is killed loads its page again, with its document,
and a close request closes it although its page had reported unsaved changes."""
import signal
from harness import *

start_window_manager()
docs = os.path.join(ROOT, 'docs')
paths = {name: write_hwp5(os.path.join(docs, name), name) for name in ('a.hwp', 'b.hwp')}
app = Program(list(paths.values()))
check(wait_for(lambda: titles() == sorted(app_title(name) for name in paths), 30), 'two windows: %s' % titles())


# about:blank is refused to a loaded page.
check(app.mark_dirty('a.hwp'), 'a.hwp is marked as changed')
app.run('location.href = "about:blank"; return 1')
time.sleep(1.5)
check(app.run('return location.href').get('ok') == 'kelvoran://localhost/index.html',
      'the page stays where it is when it asks for about:blank')
check(app.state()['tabs'] == [{'name': 'a.hwp', 'selected': True, 'dirty': True}],
      'with its document and its unsaved change: %s' % app.state().get('tabs'))

# A page reloaded in place: the next page gets the window's document again, clean.
app.run('location.reload(); return 1')
time.sleep(1.0)
again = app.wait_state(lambda s: [t['name'] for t in s.get('tabs', [])] == ['a.hwp'], 20)
check(again and not again['tabs'][0]['dirty'], 'the reloaded page shows a.hwp again, unchanged: %s' % again)
close_window(window_showing('a.hwp'))
check(wait_for(lambda: not window_showing('a.hwp'), 10), 'and a close request closes it at once')

# The web process of the window of b.hwp is killed. The driver's session ends with the page.
check(app.mark_dirty('b.hwp'), 'b.hwp is marked as changed')
app.invoke('window_set_title', {'title': 'before the page went'})
check(wait_for(lambda: windows_titled('before the page went'), 10), 'the window is retitled by its page')
window = windows_titled('before the page went')[0]
killed = web_processes(app.pid)
check(killed, 'the program\'s web process is found: %s' % killed)
for pid in killed:
    os.kill(pid, signal.SIGKILL)
check(wait_for(lambda: window_title(window) == app_title('b.hwp'), 30),
      'the window loads its page again, which opens b.hwp: %r' % window_title(window))
close_window(window)
check(wait_for(lambda: not titles(), 10), 'a close request closes it, the unsaved change died with the page: %s' % titles())
status = app.exit_status(15)
check(status == 0, 'the process ends with its last window, status 0 (got %s)' % status)
app.quit()
finish()
