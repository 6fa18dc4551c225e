"""The README's start command, run from a documents folder with a relative path: the program gets
the caller's working folder and arguments as they were given, and opens that document."""
from harness import *

START = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts', 'start')

start_window_manager()
docs = os.path.join(ROOT, '문서')
report = write_hwp5(os.path.join(docs, '보고서.hwp'), 'a report')

# The display and session bus are this test's own, so the command starts the program directly;
# KELVORAN_START_INNER skips the install and build steps.
env = program_env(KELVORAN_START_INNER='1', KELVORAN_PROGRAM=PROGRAM)
command = start_helper([START, '보고서.hwp'], cwd=docs, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
shown = wait_for(lambda: windows_titled(app_title('보고서.hwp')), 60)
check(shown, 'the relative path opens in "main": windows %s' % titles())
check(not windows_titled_like('빈 문서'), 'no blank document instead: %s' % titles())

for window in windows_titled_like('퀘도란'):
    close_window(window)
try:
    status = command.wait(timeout=30)
except subprocess.TimeoutExpired:
    status = None
check(status == 0, 'the start command ends with the program, status 0 (got %s)' % status)
finish()
