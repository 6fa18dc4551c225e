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

# Launches one right after another: each ends before the running instance has routed it, and the
# instance still routes them in the order they came.
for n in range(8):
    _, status = second_launch('burst-%d.hwp' % n, cwd=elsewhere)
    check(status == 0, 'launch %d of the burst exits with status 0 (got %s)' % (n, status))
burst = wait_for(lambda: len(logged('second-instance')) >= 9 and logged('second-instance'), 10) or logged('second-instance')
check([entry['arguments'][1:] for entry in burst[1:]] == [['burst-%d.hwp' % n] for n in range(8)],
      'the burst reached the running instance once each and in order: %s' % [e['arguments'][1:] for e in burst[1:]])
finish()
