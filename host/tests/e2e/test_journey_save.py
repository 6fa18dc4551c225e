"""Saving as a user does: over the opened file, as .hwpx and .hwp through the real save dialog,
and a PDF export, which the window can neither read back nor find in the recent list."""
from harness import *

REFUSED_READ = '열기 요청으로 들어온 파일만 읽을 수 있어요.'

start_window_manager()
docs = os.path.realpath(os.path.join(ROOT, 'docs'))
out = os.path.join(docs, 'out')
os.makedirs(out)
report = write_hwpx(os.path.join(docs, 'report.hwpx'), 'report')
memo = write_hwp5(os.path.join(docs, 'memo.hwp'), 'memo')
opened = {path: read_bytes(path) for path in (report, memo)}

app = Program([report, memo])
app.switch(app.main_handle)
check(app.wait_state(lambda s: s.get('name') == 'report.hwpx' and s.get('format') == 'HWPX'),
      '"main" shows report.hwpx as HWPX')


def recent_keys():
    return [entry['key'] for entry in app.invoke('recent_list').get('ok') or []]


# Save over the opened file: what the page holds replaces what another program put there since.
with open(report, 'wb') as meanwhile:
    meanwhile.write(b'written by someone else meanwhile')
check(app.mark_dirty(), 'the tab shows 변경됨 once marked')
app.click('save-button')
saved = app.wait_toast('report.hwpx에 저장했어요.')
check(saved, 'a toast says the document was saved')
check(read_bytes(report) == opened[report], 'the file on disk holds the page\'s bytes again')
check(saved and not saved['tabs'][0]['dirty'], 'the tab no longer shows 변경됨: %s' % (saved and saved['tabs']))
check(not leftover_temporaries(docs), 'no temporary file is left beside it')

# Save as, through the real dialog: the typed name keeps .hwpx; the window may read the copy, it
# becomes the document's path and enters the recent list.
copy_hwpx = os.path.join(out, 'copy.hwpx')
app.click('save-as-button')
check(answer_file_dialog('다른 이름으로 저장하기', copy_hwpx), 'the save dialog took the typed path')
check(app.wait_toast('%s에 저장했어요.' % copy_hwpx), 'a toast names the saved path')
check(os.path.isfile(copy_hwpx) and read_bytes(copy_hwpx) == opened[report], 'copy.hwpx holds the document\'s bytes')
check(app.state().get('path') == copy_hwpx, 'the document now lives at the copy')
readable = app.run('return (await window.__KELVORAN__.invoke("read_file", {path: %s})).byteLength' % json.dumps(copy_hwpx))
check(readable.get('ok') == len(opened[report]), 'the window may read the saved copy: %s' % readable)
check(recent_keys()[:1] == [copy_hwpx], 'the saved .hwpx heads the recent list: %s' % recent_keys())

# An HWP 5 document saved as a name without extension: the host adds .hwp.
app.use('memo.hwp')
app.click('save-as-button')
check(answer_file_dialog('다른 이름으로 저장하기', os.path.join(out, 'copy')), 'the save dialog took a name without extension')
copy_hwp = os.path.join(out, 'copy.hwp')
check(app.wait_toast('%s에 저장했어요.' % copy_hwp), 'a toast names the saved path with .hwp added')
check(os.path.isfile(copy_hwp) and read_bytes(copy_hwp) == opened[memo], 'copy.hwp holds the document\'s bytes')
check(not os.path.exists(os.path.join(out, 'copy')), 'nothing was written under the bare name')

# A PDF export: a PDF file, neither readable by the window nor in the recent list.
app.click('export-pdf-button')
pdf = os.path.join(out, 'memo.pdf')
check(answer_file_dialog('PDF로 저장하기', pdf), 'the PDF dialog took the typed path')
check(app.wait_toast('%s에 저장했어요.' % pdf), 'a toast names the PDF')
check(os.path.isfile(pdf) and read_bytes(pdf)[:4] == b'%PDF', 'the exported file is a PDF')
answer = app.invoke('read_file', {'path': pdf})
check(answer.get('error') == REFUSED_READ, 'the window may not read the PDF: %s' % answer)
check(pdf not in recent_keys(), 'the PDF is not in the recent list: %s' % recent_keys())
check(app.state().get('path') == copy_hwp, 'the document keeps the path it was saved as, not the PDF\'s')
app.quit()
finish()
