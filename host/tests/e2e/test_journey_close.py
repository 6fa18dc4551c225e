"""Closing windows as a user does: a window with unsaved changes asks first, in that window only;
취소 keeps it, 저장 안 함 and 저장 let it close; a clean window closes at once; the process ends
with status 0 with its last window."""
from harness import *

start_window_manager()
docs = os.path.join(ROOT, 'docs')
paths = {name: write_hwp5(os.path.join(docs, name), name) for name in ('a.hwp', 'b.hwp', 'c.hwp')}
opened = {name: read_bytes(path) for name, path in paths.items()}
app = Program(list(paths.values()))
check(wait_for(lambda: titles() == sorted(app_title(name) for name in paths), 30), 'three windows: %s' % titles())


def close_dialogs():
    """The number of close questions each window's page shows."""
    shown = {}
    for name in paths:
        if window_showing(name) and app.handle_showing(name, 5):
            shown[name] = app.state().get('closeDialog')
    return shown


check(app.mark_dirty('b.hwp'), 'b.hwp is marked as changed')
close_window(window_showing('b.hwp'))
app.use('b.hwp')
check(app.wait_state(lambda s: s['closeDialog'] == 1, 10), 'closing asks about b.hwp first')
check(close_dialogs() == {'a.hwp': 0, 'b.hwp': 1, 'c.hwp': 0}, 'the question shows in that window only')
check(len(titles()) == 3, 'and every window is still there: %s' % titles())

app.use('b.hwp')
app.click('close-dialog-cancel')
check(app.wait_state(lambda s: s['closeDialog'] == 0, 10), '취소 takes the question away')
time.sleep(1.0)
check(window_showing('b.hwp'), 'the window stays after 취소')
check(app.state()['tabs'][0]['dirty'], 'and its document still shows 변경됨')

# Again, this time with alt+F4 on the window, and 저장 안 함.
window = window_showing('b.hwp')
subprocess.run(['xdotool', 'windowactivate', '--sync', window], capture_output=True, timeout=10)
check(same_window(active_window(), window), 'the window of b.hwp is active')
subprocess.run(['xdotool', 'key', '--clearmodifiers', 'alt+F4'])  # the window manager's binding
app.use('b.hwp')
check(app.wait_state(lambda s: s['closeDialog'] == 1, 10), 'alt+F4 asks again')
app.click('close-dialog-discard')
check(wait_for(lambda: not window_showing('b.hwp'), 10), '저장 안 함 closes the window')
check(read_bytes(paths['b.hwp']) == opened['b.hwp'], 'and leaves its file as it was')
check(titles() == [app_title('a.hwp'), app_title('c.hwp')], 'the other windows stay: %s' % titles())

# 저장: the document is written before the window goes.
with open(paths['c.hwp'], 'wb') as meanwhile:
    meanwhile.write(b'changed on disk meanwhile')
check(app.mark_dirty('c.hwp'), 'c.hwp is marked as changed')
close_window(window_showing('c.hwp'))
app.use('c.hwp')
check(app.wait_state(lambda s: s['closeDialog'] == 1, 10), 'closing asks about c.hwp')
app.click('close-dialog-save')
check(wait_for(lambda: not window_showing('c.hwp'), 10), '저장 closes the window')
check(read_bytes(paths['c.hwp']) == opened['c.hwp'], 'after writing the page\'s bytes to c.hwp')

# A clean window closes at once, and with the last window the process ends.
check(titles() == [app_title('a.hwp')], 'only "main" is left: %s' % titles())
close_window(window_showing('a.hwp'))
check(wait_for(lambda: not titles(), 10), 'the clean window closes at once')
status = app.exit_status(15)
check(status == 0, 'the process exits with status 0 after its last window (got %s)' % status)
check(not process_alive(app.pid), 'and is gone')
app.quit()
finish()
