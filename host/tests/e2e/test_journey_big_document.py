"""A 100 MiB document: opened with its size shown, saved back byte for byte, and no temporary
file left behind."""
from harness import *

SIZE = 100 * 1024 * 1024

start_window_manager()
docs = os.path.join(ROOT, 'docs')
os.makedirs(docs)
big = write_random(os.path.join(docs, 'big.hwp'), SIZE)
before = sha256_of(big)
inode = os.stat(big).st_ino

app = Program([big])
app.switch(app.main_handle)
shown = app.wait_state(lambda s: s.get('name') == 'big.hwp' and s.get('format') != '확인하는 중이에요', 60)
check(shown and shown['size'] == '104,857,600바이트', 'the tab shows the whole size: %s' % (shown and shown['size']))

app.click('dirty-toggle')
check(app.wait_state(lambda s: s['tabs'][0]['dirty'], 10), 'the document is marked as changed')
app.click('save-button')
saved = app.wait_toast('big.hwp에 저장했어요.', 60)
check(saved and not saved['tabs'][0]['dirty'], 'it is saved: %s' % (saved and saved['toasts']))
check(os.stat(big).st_ino != inode, 'the file was replaced, not left alone')
check(os.path.getsize(big) == SIZE and sha256_of(big) == before, 'the saved file has the very same bytes')
check(not leftover_temporaries(docs), 'no temporary file is left: %s' % leftover_temporaries(docs))
app.quit()
finish()
