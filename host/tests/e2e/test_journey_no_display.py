"""Started where there is no display, the program ends at once with status 1 and the start-up
failure on standard error: "퀘도란 앱을 만들지 못했어요: " and why, naming the display it was given."""
from harness import *

FATAL = '퀘도란 앱을 만들지 못했어요: '


def start_without(**display):
    env = program_env()
    for name in ('DISPLAY', 'WAYLAND_DISPLAY', 'GDK_BACKEND'):
        env.pop(name, None)
    env.update(display)
    return subprocess.run([PROGRAM], cwd=ROOT, env=env, capture_output=True, timeout=30)


for what, display, named in (('no display at all', {}, None),
                             ('a display that is not there', {'DISPLAY': ':4093'}, 'DISPLAY=":4093"')):
    result = start_without(**display)
    lines = result.stderr.decode('utf-8', 'replace').splitlines()
    check(result.returncode == 1, '%s: the program ends with status 1 (got %s)' % (what, result.returncode))
    fatal = [line for line in lines if line.startswith(FATAL)]
    check(len(fatal) == 1 and len(fatal[0]) > len(FATAL), '%s: the start-up failure says why: %s' % (what, lines))
    check(named is None or (fatal and named in fatal[0]), '%s: naming the display: %s' % (what, fatal))
    check(not any('cannot open display' in line for line in lines), '%s: GTK does not end it on its own' % what)
    check(not result.stdout, '%s: nothing on standard output' % what)
finish()
