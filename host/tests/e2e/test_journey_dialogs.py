"""Dialogs belong to their own window: while one window's 열기 dialog is open, every other window
takes real clicks, opens a dialog of its own and closes on request, also a window that a second
launch makes meanwhile; the first dialog still answers afterwards. A window's dialogs close with
it when it goes."""
from harness import *

start_window_manager()
docs = os.path.join(ROOT, 'docs')
paths = {name: write_hwp5(os.path.join(docs, name), name) for name in ('a.hwp', 'b.hwp', 'c.hwp', 'd.hwp')}
app = Program([paths['a.hwp'], paths['b.hwp']])
check(wait_for(lambda: titles() == sorted(app_title(n) for n in ('a.hwp', 'b.hwp')), 30), 'two windows: %s' % titles())


def open_own_dialog(name):
    """Brings the window of `name` forward and clicks its 열기 with the real mouse: the page must
    see the click for its dialog to open. Answers that dialog."""
    window = window_showing(name)
    activate(window)
    app.use(name)
    app.press('open-button', window)
    return wait_for(lambda: dialogs_of(window, '열기'), 10)


def cancel(dialog):
    activate(dialog)
    subprocess.run(['xdotool', 'key', 'Escape'])
    return wait_for(lambda: dialog not in windows_titled('열기'), 10)


main = window_showing('a.hwp')
app.switch(app.main_handle)
app.click('open-button')
main_dialog = wait_for(lambda: dialogs_of(main, '열기'), 15)
check(main_dialog, 'the 열기 dialog of "main" is open, as its dialog')

# Another window is not held back by it.
dialog = open_own_dialog('b.hwp')
check(dialog, 'the window of b.hwp takes a click meanwhile and opens a 열기 dialog of its own')
check(len(windows_titled('열기')) == 2, 'two dialogs are open at once: %s' % titles())
if dialog:
    check(cancel(dialog[0]), 'that dialog closes on Escape')
close_window(window_showing('b.hwp'))
check(wait_for(lambda: not window_showing('b.hwp'), 10), 'a close request closes the window of b.hwp')

# Nor is a window that a second launch makes meanwhile.
_, status = second_launch(paths['c.hwp'], cwd=docs)
check(status == 0 and wait_for(lambda: window_showing('c.hwp'), 20), 'a second launch opens c.hwp meanwhile: %s' % titles())
dialog = open_own_dialog('c.hwp')
check(dialog, 'its window takes a click and opens a dialog of its own')
if dialog:
    check(cancel(dialog[0]), 'which closes on Escape')

# The first dialog was there all along and still answers.
check(dialogs_of(main, '열기') == main_dialog, 'the dialog of "main" stayed open throughout')
check(answer_file_dialog('열기', paths['d.hwp']), 'and it takes the typed path of d.hwp')
check(wait_for(lambda: window_showing('d.hwp'), 20), 'd.hwp opens in a window of its own: %s' % titles())

# A window's dialogs go with it: two dialogs of the window of c.hwp, then the window goes.
holder = window_showing('c.hwp')
app.use('c.hwp')
for _ in range(2):
    app.run('window.__KELVORAN__.invoke("pick_open_file").catch(() => {}); return 1')
check(wait_for(lambda: len(dialogs_of(holder, '열기')) == 2, 15), 'the window of c.hwp shows two dialogs of its own')
app.run('window.__KELVORAN__.invoke("confirm_close").catch(() => {}); return 1')
check(wait_for(lambda: not window_showing('c.hwp'), 10), 'the window of c.hwp goes')
check(wait_for(lambda: not windows_titled('열기'), 10), 'and its dialogs with it: %s' % titles())
check(titles() == sorted(app_title(n) for n in ('a.hwp', 'd.hwp')), 'the other windows stay: %s' % titles())
app.quit()
finish()
