"""Window state: size and position are saved when the window closes and restored on the next
start; a corrupt state file is ignored."""
from harness import *

STATE = os.path.join(os.environ['XDG_DATA_HOME'], 'org.kelvoran.probe', '.window-state.json')

start_window_manager()
program = start_program()
window = wait_window(program.pid)[0]
wait_for(lambda: inner_geometry(window))
subprocess.run(['xdotool', 'windowsize', window, '1000', '700'])
subprocess.run(['xdotool', 'windowmove', window, '100', '120'])
moved = wait_for(lambda: (inner_geometry(window) or (0, 0, 0, 0))[2:] == (1000, 700) and inner_geometry(window), 5)
check(moved, 'the window was resized to 1000 x 700: %s' % (moved,))
time.sleep(1.0)
close_window(window)
wait_for(lambda: program.poll() is not None, 10)
check(os.path.exists(STATE), 'the state file was written beside the app data')
with open(STATE) as state:
    saved = json.load(state)
check(saved.get('main', {}).get('width') == 1000 and saved['main'].get('height') == 700,
      'the saved size is the inner size: %s' % saved)

again = start_program()
window = wait_window(again.pid)[0]
restored = wait_for(lambda: inner_geometry(window))
check(restored and restored[2:] == (1000, 700), 'the size is restored: %s' % (restored,))
check(restored and moved and abs(restored[0] - moved[0]) <= 2 and abs(restored[1] - moved[1]) <= 2,
      'the position is restored, not centred: %s, was %s' % (restored, moved))
close_window(window)
wait_for(lambda: again.poll() is not None, 10)

with open(STATE, 'w') as state:
    state.write('{"main": {"width": "wide"')
fresh = start_program()
window = wait_window(fresh.pid)[0]
geometry = wait_for(lambda: inner_geometry(window))
check(geometry and geometry[2:] == (1280, 860), 'a corrupt state file is ignored: %s' % (geometry,))
finish()
