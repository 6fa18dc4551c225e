#!/usr/bin/env python3
"""Runs one end-to-end test script in a world of its own: a fresh HOME and XDG folders, its own
X display (xvfb-run -a) and its own D-Bus session. Usage: run_isolated.py <script> <program>"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

def main():
    script, program = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix='kelvoran-e2e-')
    env = dict(os.environ)
    for name in ('DISPLAY', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR'):
        env.pop(name, None)
    env.update({
        'HOME': os.path.join(root, 'home'),
        'XDG_DATA_HOME': os.path.join(root, 'data'),
        'XDG_CONFIG_HOME': os.path.join(root, 'config'),
        'XDG_CACHE_HOME': os.path.join(root, 'cache'),
        'XDG_RUNTIME_DIR': os.path.join(root, 'runtime'),
        'KELVORAN_E2E_ROOT': root,
        'KELVORAN_E2E_PROGRAM': program,
        'GTK_USE_PORTAL': '0',
        'NO_AT_BRIDGE': '1',
        'PYTHONDONTWRITEBYTECODE': '1',
        'PYTHONPATH': os.path.dirname(os.path.abspath(__file__)),
    })
    for name in ('home', 'data', 'config', 'cache', 'runtime'):
        os.makedirs(os.path.join(root, name), mode=0o700)
    # Parallel tests would all start their search for a free display at the same number. Keys
    # typed with xdotool do not repeat: on a loaded machine a key can stay down long enough.
    command = ['xvfb-run', '-a', '-n', str(random.randint(100, 4000)), '-s',
               '-screen 0 1920x1080x24 -ardelay 60000 -arinterval 60000',
               'dbus-run-session', '--', sys.executable, script]
    try:
        limit = int(os.environ.get('KELVORAN_E2E_TIMEOUT', '120')) - 10
        result = subprocess.run(command, env=env, cwd=root, timeout=limit)
        code = result.returncode
    except subprocess.TimeoutExpired:
        print('the test did not finish in time', file=sys.stderr)
        code = 1
    if code == 0 or not os.environ.get('KELVORAN_E2E_KEEP'):
        shutil.rmtree(root, ignore_errors=True)
    sys.exit(code)

if __name__ == '__main__':
    main()
