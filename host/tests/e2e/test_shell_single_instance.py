"""A second launch hands its arguments and working directory to the running instance and exits
with status 0 without a window of its own."""
from harness import *

start_window_manager()
first = start_program()
check(wait_window(first.pid), 'the first instance shows its window')
elsewhere = os.path.join(ROOT, 'elsewhere')
os.makedirs(elsewhere)

second, status = second_launch('a.hwp', '--not-an-option', '한글.hwpx', cwd=elsewhere)
check(status == 0, 'the second launch exits with status 0 (got %s)' % status)
check(not windows_of(second.pid), 'the second launch showed no window')
check(len(windows_of(first.pid)) == 1, 'the running instance still shows one window')
received = wait_for(lambda: logged('second-instance'), 10)
check(received and received[0]['arguments'] == [PROGRAM, 'a.hwp', '--not-an-option', '한글.hwpx'],
      'the running instance received the full argument list: %s' % received)
check(received and received[0]['cwd'] == elsewhere, 'and the working directory of the second launch')
finish()
