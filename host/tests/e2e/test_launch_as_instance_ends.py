"""A launch that comes while the running instance is on its way out (it owns the application name
but ends without answering): the launch waits for the name and becomes the running instance
itself, instead of failing to start."""
from harness import *

APP_ID = 'com.dalmo.kelvoran'
OBJECT_PATH = '/com/dalmo/kelvoran'

start_window_manager()
docs = os.path.join(ROOT, 'docs')
a = write_hwp5(os.path.join(docs, 'a.hwp'), 'first')

for round_ in range(3):
    leaving = start_helper([os.environ['KELVORAN_E2E_VANISHING_INSTANCE'], APP_ID, OBJECT_PATH],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    check(leaving.stdout.readline().strip() == 'owned', 'round %d: the leaving instance holds the name' % round_)
    app = start_program('a.hwp', cwd=docs)
    shown = wait_for(lambda: windows_titled(app_title('a.hwp')), 30)
    check(shown, 'round %d: the new launch opens a.hwp in a window of its own: %s' % (round_, titles()))
    check(leaving.poll() is not None, 'round %d: the leaving instance was asked and went' % round_)
    if app.poll() is not None:
        print(app.stderr.read().decode(errors='replace'))
    check(app.poll() is None, 'round %d: the new launch is the running instance' % round_)
    for window in windows_of(app.pid):
        close_window(window)
    try:
        status = app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, 'round %d: it ends with its window, status 0 (got %s)' % (round_, status))
    wait_for(lambda: not windows_of(app.pid), 10)
finish()
