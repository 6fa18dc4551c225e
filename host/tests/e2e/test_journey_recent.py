"""The recent list across restarts: opened files are listed newest first in the next run, an
entry opens its file, and a cleared list stays empty after a restart."""
from harness import *

EMPTY = '최근 문서가 없어요.'

start_window_manager()
docs = os.path.realpath(os.path.join(ROOT, 'docs'))
x_path = write_hwp5(os.path.join(docs, 'x.hwp'), 'x')
y_path = write_hwpx(os.path.join(docs, 'y.hwpx'), 'y')


def quit_program(app):
    """Closes every window with the window manager, as a user quits."""
    for window, _, _ in managed_windows():
        close_window(window)
    status = app.exit_status(15)
    app.quit()
    return status


def show_recent(app):
    app.switch(app.main_handle)
    app.wait_state(lambda s: s.get('name'))
    app.click('recent-button')
    return app.wait_state(lambda s: s['recentOpen'] and (s['recent'] or EMPTY in s['recentText']), 10)


first = Program([x_path, y_path])
check(wait_for(lambda: titles() == [app_title('x.hwp'), app_title('y.hwpx')], 30), 'both files open: %s' % titles())
check(quit_program(first) == 0, 'the first run ends with status 0')

second = Program()
listed = show_recent(second)
check(listed and listed['recent'] == [y_path, x_path], 'the next run lists both, newest first: %s' % (listed and listed['recent']))
second.click_recent(x_path)
check(wait_for(lambda: app_title('x.hwp') in titles(), 20), 'an entry opens its file in a window: %s' % titles())
second.use('x.hwp')
check(second.state().get('path') == x_path, 'the window shows the file of the entry')
check([e['key'] for e in second.invoke('recent_list').get('ok') or []] == [x_path, y_path],
      'the reopened file moves to the front of the list')

second.switch(second.main_handle)
if not second.state().get('recentOpen'):
    second.click('recent-button')
second.wait_state(lambda s: s['recent'], 10)
second.click('recent-clear-button')
check(second.wait_state(lambda s: s['recent'] == [] and EMPTY in s['recentText'], 10), '목록 지우기 empties the list')
check(quit_program(second) == 0, 'the second run ends with status 0')

third = Program()
listed = show_recent(third)
check(listed and listed['recent'] == [] and EMPTY in listed['recentText'],
      'the list is still empty after a restart: %s' % listed)
quit_program(third)
finish()
