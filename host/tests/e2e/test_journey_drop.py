"""Files dropped on a window, from a drag source of our own: each HWP or HWPX file that no window
holds opens in a new window of its own, in drop order; other files are ignored; a file a window
holds brings it forward; the window dropped on keeps showing its own document."""
from harness import *

DRAG_SOURCE = os.environ['KELVORAN_E2E_DRAG_SOURCE']

start_window_manager()
docs = os.path.join(ROOT, 'docs')
held = write_hwp5(os.path.join(docs, 'held.hwp'), 'held')
first = write_hwp5(os.path.join(docs, 'first.hwp'), 'first')
second = write_hwpx(os.path.join(docs, 'second.hwpx'), 'second')
notes = os.path.join(docs, 'notes.txt')
with open(notes, 'w') as text:
    text.write('not a document')

app = Program([held])
check(wait_for(lambda: titles() == [app_title('held.hwp')], 30), '"main" shows held.hwp: %s' % titles())
target = windows_titled(app_title('held.hwp'))[0]


def drag(files, onto):
    """Presses on the drag source, moves onto the window `onto` and releases there."""
    source = start_helper([DRAG_SOURCE, *files], stdout=subprocess.PIPE, text=True)
    window = wait_for(lambda: windows_titled('drag-source'), 10)
    if not window:
        return False
    start = wait_for(lambda: inner_geometry(window[0]), 5)
    end = inner_geometry(onto)
    sx, sy = start[0] + start[2] // 2, start[1] + start[3] // 2
    ex, ey = end[0] + end[2] // 2, end[1] + end[3] // 2
    subprocess.run(['xdotool', 'mousemove', '--sync', str(sx), str(sy)])
    time.sleep(0.3)
    subprocess.run(['xdotool', 'mousedown', '1'])
    for step in range(1, 21):
        subprocess.run(['xdotool', 'mousemove', str(sx + (ex - sx) * step // 20), str(sy + (ey - sy) * step // 20)])
        time.sleep(0.05)
    time.sleep(0.5)
    subprocess.run(['xdotool', 'mouseup', '1'])
    import select
    ready, _, _ = select.select([source.stdout], [], [], 10)
    line = source.stdout.readline() if ready else ''
    source.terminate()
    source.wait(timeout=5)
    return line.strip() == 'drag-end'


check(drag([first, notes, second, held], target), 'the drag ended on the window')
expected = sorted(app_title(name) for name in ('held.hwp', 'first.hwp', 'second.hwpx'))
check(wait_for(lambda: titles() == expected, 20), 'each dropped document opens in a window of its own: %s' % titles())
order = [name for _, _, name in managed_windows()]
check(order.index(app_title('first.hwp')) < order.index(app_title('second.hwpx')),
      'in the order of the drop: %s' % order)
time.sleep(0.5)
check(len(titles()) == 3, 'the text file and the held file open nothing: %s' % titles())
app.switch(app.main_handle)
check([t['name'] for t in app.state().get('tabs', [])] == ['held.hwp'],
      'the window dropped on still shows its own document alone')
check(app.run('return location.href').get('ok') == 'kelvoran://localhost/index.html',
      'and its page did not navigate to a dropped file')

# Dropping a file that another window holds brings that window forward.
holder = windows_titled(app_title('first.hwp'))[0]
check(not same_window(active_window(), holder), 'the window of first.hwp is not the active one')
check(drag([first], target), 'the second drag ended on "main"')
check(wait_for(lambda: same_window(active_window(), holder), 10),
      'the window holding first.hwp comes forward: active %s, holder %s' % (active_window(), holder))
check(len(titles()) == 3, 'and no second copy opens: %s' % titles())
app.quit()
finish()
