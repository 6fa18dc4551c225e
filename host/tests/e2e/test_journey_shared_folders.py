"""Documents in a folder that someone else can write into (a shared or group folder, a synced
folder, a USB stick), on the real program: a granted name or folder swapped for a link while the
page reads and saves never hands over or changes another file; whatever someone puts at the
temporary name (a link, a hard link, a FIFO) is neither followed nor waited on; the temporary
file stays private; a save that fills the disk leaves nothing behind; a name too long for the
usual temporary name still saves; a read-only document is refused; names that are not UTF-8 never
become windows, grants or recent entries; a JSON body followed by a NUL is refused."""
import ctypes
import stat
import threading
from harness import *

SAVED = '%s에 저장했어요.'
REFUSED_READ = '열기 요청으로 들어온 파일만 읽을 수 있어요.'
REFUSED_SAVE = '열기 요청으로 들어온 파일에만 저장할 수 있어요.'

start_window_manager()
shared = os.path.realpath(os.path.join(ROOT, 'shared'))
docs = os.path.join(shared, 'docs')
other = os.path.join(shared, 'other')
os.makedirs(docs)
os.makedirs(other)
granted = write_hwp5(os.path.join(docs, 'r.hwp'), 'the granted document')
secret = os.path.join(other, 'r.hwp')
with open(secret, 'wb') as out:
    out.write(b'SECRET: a file no window was given')
victim = os.path.join(shared, 'victim.txt')
with open(victim, 'wb') as out:
    out.write(b'someone else\'s file')

libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2


def exchange(a, b):
    """Swaps two entries in one step."""
    return libc.renameat2(AT_FDCWD, a.encode(), AT_FDCWD, b.encode(), RENAME_EXCHANGE) == 0


class Swapper:
    """Swaps two entries back and forth until stopped, and leaves them as they were."""

    def __init__(self, a, b):
        self.a, self.b, self.swaps = a, b, 0
        self.stop_flag = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stop_flag.is_set():
            if exchange(self.a, self.b):
                self.swaps += 1

    def stop(self):
        self.stop_flag.set()
        self.thread.join()
        if self.swaps % 2:
            exchange(self.a, self.b)
        return self.swaps


# The page's reads, counted in the page: by the page interface (the descriptor route) or by the
# ipc scheme directly. An escape is a read that answered bytes other than the granted file's.
READS = '''
  const [path, rounds, route] = arguments;
  const counts = {read: 0, refused: 0, escaped: 0};
  for (let i = 0; i < rounds; i++) {
    let buffer;
    try {
      if (route === 'ipc') {
        const response = await fetch('ipc://localhost/read_file', {method: 'POST', cache: 'no-store',
          headers: {'Content-Type': 'text/plain;charset=UTF-8'}, body: JSON.stringify({path})});
        if (!response.ok) { counts.refused++; continue; }
        buffer = await response.arrayBuffer();
      } else {
        buffer = await window.__KELVORAN__.invoke('read_file', {path});
      }
    } catch (error) { counts.refused++; continue; }
    counts.read++;
    const bytes = new Uint8Array(buffer);
    const text = new TextDecoder().decode(bytes.subarray(0, 64));
    if (text.startsWith('SECRET')) counts.escaped++;
  }
  return counts;'''

SAVE = '''
  const [path, size] = arguments;
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7) % 251;
  try { await window.__KELVORAN__.invoke('save_over', bytes, {headers: {'x-path': encodeURIComponent(path)}}); return 'saved'; }
  catch (error) { return error; }'''


def save_over(app, path, size):
    return app.run(SAVE, path, size, timeout=120).get('ok')


app = Program([granted])
app.switch(app.main_handle)
check(app.wait_state(lambda s: s.get('name') == 'r.hwp'), 'the granted document is open')

# ---- 1. a granted name swapped with a link, while the page reads it ----
os.symlink(secret, os.path.join(docs, 'r-link'))
for route in ('descriptors', 'ipc'):
    swapper = Swapper(granted, os.path.join(docs, 'r-link'))
    counts = app.run(READS, granted, 3000, route, timeout=170).get('ok') or {}
    swaps = swapper.stop()
    print('%s route: %s while the name was swapped %d times' % (route, counts, swaps))
    check(counts.get('escaped') == 0 and counts.get('read', 0) > 0,
          '%s route: no read of 3,000 hands over the other file: %s' % (route, counts))
os.remove(os.path.join(docs, 'r-link'))

# ---- 2. the granted file's folder swapped with a link to another folder, while the page saves ----
os.symlink(other, os.path.join(shared, 'docs-link'))
swapper = Swapper(docs, os.path.join(shared, 'docs-link'))
# Small bodies travel in the request; larger ones are written by the web process into the file
# the host makes beside the document, after its checks.
answers = [save_over(app, granted, 4096) for _ in range(200)] + [save_over(app, granted, 1024 * 1024) for _ in range(20)]
swaps = swapper.stop()
print('folder swapped %d times; answers: %s' % (swaps, sorted(set(map(str, answers)))))
check('saved' in answers, 'saves went through while the folder was swapped')
check(read_bytes(secret) == b'SECRET: a file no window was given', 'the other folder\'s file is unchanged')
check(sorted(os.listdir(other)) == ['r.hwp'], 'nothing was written into the other folder: %s' % os.listdir(other))
check(set(answers) <= {'saved', REFUSED_SAVE}, 'a save either lands in the granted folder or is refused')
os.remove(os.path.join(shared, 'docs-link'))

# ---- 3. entries planted at the temporary name ----
temporary = granted + '.kelvoran-tmp'


def plant_fifo():
    os.mkfifo(temporary)


def plant_link():
    os.symlink(victim, temporary)


def plant_hard_link():
    os.link(victim, temporary)


for what, plant in (('a link to another file', plant_link), ('a hard link to another file', plant_hard_link),
                    ('a FIFO', plant_fifo)):
    if os.path.lexists(temporary):
        os.remove(temporary)  # what an earlier failed save left
    plant()
    app.click('dirty-toggle')
    app.wait_state(lambda s: s['tabs'] and s['tabs'][0]['dirty'], 10)
    app.click('save-button')
    saved = app.wait_toast(SAVED % 'r.hwp', 20)
    check(saved, '%s at the temporary name: the save goes through' % what)
    check(stat.S_ISREG(os.lstat(granted).st_mode) and os.lstat(granted).st_nlink == 1,
          '%s: the document is a regular file of its own' % what)
    check(read_bytes(victim) == b'someone else\'s file' and os.stat(victim).st_nlink == 1,
          '%s: the other file is untouched' % what)
    check(not os.path.lexists(temporary), '%s: nothing is left at the temporary name' % what)
    if os.path.lexists(temporary):
        os.remove(temporary)
    # The same with a body that the web process writes into the host's new file.
    plant()
    check(save_over(app, granted, 1024 * 1024) == 'saved', '%s, a 1 MiB body: the save goes through' % what)
    check(stat.S_ISREG(os.lstat(granted).st_mode) and os.lstat(granted).st_nlink == 1
          and os.path.getsize(granted) == 1024 * 1024, '%s, a 1 MiB body: the document is the body, a file of its own' % what)
    check(read_bytes(victim) == b'someone else\'s file' and os.stat(victim).st_nlink == 1,
          '%s, a 1 MiB body: the other file is untouched' % what)
    check(not os.path.lexists(temporary), '%s, a 1 MiB body: nothing is left at the temporary name' % what)
    if os.path.lexists(temporary):
        os.remove(temporary)

# ---- 4. the temporary file of a private document is never open to others ----
big = os.path.join(docs, 'private.hwp')
write_random(big, 64 * 1024 * 1024)
os.chmod(big, 0o600)
second, status = second_launch(big, cwd=ROOT)
check(status == 0, 'the private document was handed to the running program')
app.use('private.hwp', 30)
seen, done = set(), threading.Event()


def watch():
    while not done.is_set():
        try:
            seen.add(stat.S_IMODE(os.lstat(big + '.kelvoran-tmp').st_mode))
        except FileNotFoundError:
            pass


watcher = threading.Thread(target=watch)
watcher.start()
results = [save_over(app, big, 64 * 1024 * 1024) for _ in range(3)]
done.set()
watcher.join()
check(results == ['saved'] * 3, 'the private document was saved: %s' % results)
print('modes of the temporary file seen: %s' % sorted(oct(m) for m in seen))
check(seen and all(mode & 0o077 == 0 for mode in seen),
      'while it was written the temporary file was open to no one else: %s' % sorted(oct(m) for m in seen))
check(stat.S_IMODE(os.stat(big).st_mode) == 0o600, 'the document keeps its private mode')

# ---- 5. a save that fills the disk ----
small_disk = os.path.join(ROOT, 'small-disk')
os.makedirs(small_disk)
mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=1m', 'kelvoran-e2e', small_disk],
                         capture_output=True).returncode == 0
if not mounted:
    print('skipped: a full disk needs a small file system, and this user may not mount one')
else:
    try:
        full = write_hwp5(os.path.join(small_disk, 'full.hwp'), 'on a small disk')
        before = read_bytes(full)
        second, status = second_launch(full, cwd=ROOT)
        app.use('full.hwp', 30)
        answer = save_over(app, full, 2 * 1024 * 1024)
        check(answer == '파일을 쓰지 못했어요: No space left on device (os error 28)',
              'a save larger than the disk is refused: %s' % answer)
        check(read_bytes(full) == before, 'the document is as it was')
        check(os.listdir(small_disk) == ['full.hwp'], 'no partial temporary file keeps the disk full: %s'
              % os.listdir(small_disk))
        check(save_over(app, full, 64 * 1024) == 'saved', 'a save that fits goes through afterwards')
    finally:
        app.switch(app.main_handle)
        for window in windows_titled(app_title('full.hwp')):
            close_window(window)
        wait_for(lambda: not windows_titled(app_title('full.hwp')), 10)
        subprocess.run(['umount', '-l', small_disk])

# ---- 6. a name too long for the usual temporary name (80 syllables and ".hwp": 244 bytes) ----
long_name = '가' * 80 + '.hwp'
long_path = write_hwp5(os.path.join(docs, long_name), 'a long name')
second, status = second_launch(long_path, cwd=ROOT)
app.use(long_name, 30)
app.click('dirty-toggle')
app.wait_state(lambda s: s['tabs'] and s['tabs'][0]['dirty'], 10)
app.click('save-button')
check(app.wait_toast(SAVED % long_name, 20), 'the document with the long name is saved')
check(not leftover_temporaries(docs), 'no temporary file is left beside it: %s' % leftover_temporaries(docs))

# ---- 7. a document marked read-only ----
read_only = write_hwp5(os.path.join(docs, 'read-only.hwp'), 'read only')
os.chmod(read_only, 0o444)
second, status = second_launch(read_only, cwd=ROOT)
app.use('read-only.hwp', 30)
# What is on disk now differs from what the page would write.
os.chmod(read_only, 0o644)
write_hwp5(read_only, 'changed on disk since')
os.chmod(read_only, 0o444)
kept = read_bytes(read_only)
app.click('dirty-toggle')
app.wait_state(lambda s: s['tabs'] and s['tabs'][0]['dirty'], 10)
app.click('save-button')
refused = '파일을 쓰지 못했어요: Permission denied (os error 13)'
check(app.wait_toast(refused, 20), 'saving over a read-only document says why it was not written')
check(read_bytes(read_only) == kept and stat.S_IMODE(os.stat(read_only).st_mode) == 0o444,
      'the read-only document is untouched')
check(not leftover_temporaries(docs), 'no temporary file is left')
big_answer = save_over(app, read_only, 1024 * 1024)
check(big_answer == refused and read_bytes(read_only) == kept and not leftover_temporaries(docs),
      'a 1 MiB body over the read-only document is refused the same way and writes nothing: %s' % big_answer)
app.click('dirty-toggle')  # the user gives up on the change

# ---- 8. a name that is not UTF-8 ----
odd = os.path.join(docs.encode(), b'old-\xb9\xae\xbc\xad.hwp')  # 문서 in EUC-KR
with open(odd, 'wb') as out:
    out.write(hwp5_bytes('an old name'))
before_titles = titles()
second, status = second_launch(odd, cwd=ROOT)
check(status == 0, 'a second launch with such a name ends normally')
time.sleep(2.0)  # a window for it would show up by now
check(titles() == before_titles, 'no window opens for a name the page could not name: %s' % titles())
keys = [e['key'] for e in app.invoke('recent_list').get('ok') or []]
check(all('\ufffd' not in key and 'old-' not in key for key in keys), 'it is not in the recent list: %s' % keys)
# Chosen in the open dialog through a link that has a UTF-8 name.
alias = os.path.join(docs, 'alias.hwp')
os.symlink(odd, alias.encode())
app.switch(app.main_handle)
app.run('window.picked = undefined; window.__KELVORAN__.invoke("pick_open_file")'
        '.then((v) => window.picked = {ok: v}, (e) => window.picked = {error: e}); return 1')
check(answer_file_dialog('열기', alias), 'the open dialog took the typed path')
picked = wait_for(lambda: app.run('return window.picked').get('ok'), 15)
check(picked == {'error': '경로에 알 수 없는 글자가 있어서 열 수 없어요.'},
      'the dialog choice of it answers why it cannot be opened: %s' % picked)

# ---- 9. a JSON body followed by a NUL and more ----
NUL_BODY = '''
  const response = await fetch('ipc://localhost/read_file', {method: 'POST', cache: 'no-store',
    headers: {'Content-Type': 'text/plain;charset=UTF-8'}, body: JSON.stringify({path: arguments[0]}) + '\\u0000{"x": 1}'});
  return [response.ok, await response.text()];'''
answer = app.run(NUL_BODY, granted).get('ok')
check(answer == [False, json.dumps('command read_file received a body that is not valid JSON')],
      'a body with a NUL after its JSON is refused as invalid JSON: %s' % answer)

# Every window closed: the program ends, although a FIFO once stood at a temporary name.
for window in list(windows_of(app.pid)):
    close_window(window)
check(app.exit_status(20) == 0, 'the program ends with status 0 when its windows are closed')
app.quit()

# A name that is not UTF-8 on the command line of a first launch: "main" stays free for the next
# path, and the name enters neither a window nor the recent list.
first = start_program(odd, granted)
check(wait_for(lambda: titles() == [app_title('r.hwp')], 30), 'only the nameable document opens: %s' % titles())
time.sleep(1.0)
check(titles() == [app_title('r.hwp')], 'and no second window: %s' % titles())
recent_file = os.path.join(os.environ['XDG_DATA_HOME'], 'com.dalmo.kelvoran', 'recent-documents.json')
with open(recent_file, 'rb') as listed:
    recent = json.loads(listed.read())
check([e['key'] for e in recent][:1] == [granted] and all(b'old-' not in e['key'].encode() for e in recent),
      'the recent file lists the nameable document only: %s' % recent)
for window in windows_of(first.pid):
    close_window(window)
check(wait_for(lambda: first.poll() is not None, 20) and first.returncode == 0, 'that program ends with status 0')
finish()
