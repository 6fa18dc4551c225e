"""Opening documents as a user does: from the command line, from a second launch (also of a file
that a minimised window holds), through the real open dialog; and a window may read only the
files that were routed to it."""
from harness import *

REFUSED_READ = '열기 요청으로 들어온 파일만 읽을 수 있어요.'

start_window_manager()
docs = os.path.join(ROOT, 'docs')
a = write_hwp5(os.path.join(docs, 'a.hwp'), 'first')
b = write_hwpx(os.path.join(docs, 'b.hwp'), 'second')
with open(os.path.join(docs, 'notes.txt'), 'w') as notes:
    notes.write('not a document')

# The same file twice and a text file on the command line: "main" gets a.hwp, doc-1 gets b.hwp,
# the text file is dropped and the repeated a.hwp only brings "main" forward.
app = Program(['a.hwp', 'b.hwp', 'notes.txt', 'a.hwp'], cwd=docs)
expected = [app_title('a.hwp'), app_title('b.hwp')]
shown = wait_for(lambda: titles() == expected, 30)
time.sleep(1.0)  # a stray third window would show up by now
check(titles() == expected, 'exactly two windows, titled after their documents: %s' % titles())

app.switch(app.main_handle)
main = app.wait_state(lambda s: s.get('name') == 'a.hwp')
check(main and [t['name'] for t in main['tabs']] == ['a.hwp'] and main['path'] == a,
      '"main" shows a.hwp alone, from its full path: %s' % main)
app.use('b.hwp')
doc1 = app.wait_state(lambda s: s.get('name') == 'b.hwp')
check(doc1 and [t['name'] for t in doc1['tabs']] == ['b.hwp'] and doc1['size'] == '%s바이트' % format(os.path.getsize(b), ','),
      'the second window shows b.hwp alone, with its size: %s' % doc1)

# Reading: a window reads its own file; the file of another window is refused.
app.switch(app.main_handle)
own = app.run('const r = await window.__KELVORAN__.invoke("read_file", {path: %s}); return r.byteLength' % json.dumps(a))
check(own.get('ok') == os.path.getsize(a), '"main" reads its own file: %s' % own)
for path, why in ((b, 'the file of another window'), (os.path.join(docs, 'notes.txt'), 'a file never routed')):
    answer = app.invoke('read_file', {'path': path})
    check(answer.get('error') == REFUSED_READ, '%s is refused to "main": %s' % (why, answer))

# A second launch from another folder with a relative path: a new window, and the launch ends
# at once with status 0 and no window of its own.
elsewhere = os.path.join(ROOT, 'elsewhere')
c = write_hwp5(os.path.join(elsewhere, 'c.hwp'), 'third')
second, status = second_launch('c.hwp', cwd=elsewhere)
check(status == 0, 'the second launch exits with status 0 (got %s)' % status)
check(wait_for(lambda: app_title('c.hwp') in titles(), 20), 'c.hwp opens in a new window: %s' % titles())
check(not windows_of(second.pid), 'the second launch showed no window of its own')
app.use('c.hwp')
third = app.wait_state(lambda s: s.get('name') == 'c.hwp')
check(third and third['path'] == c, 'it shows c.hwp from the folder of the second launch: %s' % third)

# A second launch of a file that a minimised window holds: that window comes back and is active.
holder = windows_titled(app_title('b.hwp'))[0]
minimise(holder)
check(wait_for(lambda: '_NET_WM_STATE_HIDDEN' in window_states(holder), 10), 'the window of b.hwp is minimised')
again = run_program(b)
check(again.returncode == 0, 'the second launch of b.hwp exits with status 0')
restored = wait_for(lambda: '_NET_WM_STATE_HIDDEN' not in window_states(holder)
                    and same_window(active_window(), holder), 15)
check(restored, 'the window of b.hwp is restored and active: states %s, active %s'
      % (window_states(holder), active_window()))
time.sleep(0.5)
check(len(titles()) == 3, 'no window was added: %s' % titles())
app.use('b.hwp')
check([t['name'] for t in app.state().get('tabs', [])] == ['b.hwp'], 'its page got no second copy')

# The real open dialog: a file no window holds opens in a new window; a file that a window holds
# brings that window forward.
d = write_hwp5(os.path.join(docs, 'd.hwp'), 'fourth')
app.switch(app.main_handle)
app.click('open-button')
check(answer_file_dialog('열기', d), 'the open dialog took the typed path of d.hwp')
check(wait_for(lambda: app_title('d.hwp') in titles(), 20), 'd.hwp opens in a window of its own: %s' % titles())
app.switch(app.main_handle)
check([t['name'] for t in app.state().get('tabs', [])] == ['a.hwp'], '"main" still shows a.hwp alone')

holder = windows_titled(app_title('c.hwp'))[0]
check(not same_window(active_window(), holder), 'the window holding c.hwp is not the active one')
app.click('open-button')
check(answer_file_dialog('열기', c), 'the open dialog took the typed path of c.hwp')
check(wait_for(lambda: same_window(active_window(), holder), 15),
      'the window holding c.hwp comes forward: active %s, holder %s' % (active_window(), holder))
time.sleep(0.5)
check(len(titles()) == 4, 'and no second copy opened: %s' % titles())
app.quit()
finish()
