"""The window "main" as the shell makes it: size, centring, minimum size, title; a close request
reaches the window-event handler and the process ends with its last window."""
from harness import *

start_window_manager()
program = start_program()
windows = wait_window(program.pid)
check(windows and len(windows) == 1, 'the probe shows one window')
window = windows[0]
check(window_title(window) == '퀘도란', 'the window is titled 퀘도란 (the probe page never sets a title)')
geometry = wait_for(lambda: inner_geometry(window))
check(geometry and geometry[2:] == (1280, 860), 'inner size 1280 x 860: %s' % (geometry,))
if geometry:
    screen_width, screen_height = screen_size()
    centre_x = geometry[0] + geometry[2] / 2
    centre_y = geometry[1] + geometry[3] / 2
    # The frame's title bar shifts the client area down a little.
    check(abs(centre_x - screen_width / 2) <= 8 and abs(centre_y - screen_height / 2) <= 30,
          'centred on the screen: %s' % (geometry,))
check(min_size_hint(window) == (960, 640), 'minimum size hint 960 x 640: %s' % (min_size_hint(window),))
check(wait_for(lambda: logged('setup', main=True)), 'the setup step ran after "main" was made')

close_window(window)
status = wait_for(lambda: program.poll() is not None, 15) and program.returncode
check(program.poll() is not None and program.returncode == 0, 'the process ended with its last window, status 0')
events = [e['event'] for e in probe_log() if e.get('kind') == 'window-event' and e.get('window') == 'main']
check(events[:1] == ['close-requested'] and 'destroyed' in events,
      'close-requested then destroyed reached the handler: %s' % events)
finish()
