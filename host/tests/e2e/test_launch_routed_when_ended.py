"""A later launch is routed once the launching process has ended: the launcher names itself in the
launch, and the running instance makes or raises a window only when that process has gone, at
most a moment later. A launch that names a process that lives on is routed all the same, one that
names a process already gone at once, and launches are still routed in the order they came."""
from harness import *

start_window_manager()
docs = os.path.join(ROOT, 'docs')
paths = {name: write_hwp5(os.path.join(docs, name), name) for name in ('a.hwp', 'b.hwp', 'c.hwp', 'd.hwp', 'e.hwp')}
app = Program([paths['a.hwp']])
check(wait_for(lambda: titles() == [app_title('a.hwp')], 30), 'a.hwp opens: %s' % titles())


def launch_naming(path, pid):
    """What the launcher sends over the session bus, with `pid` as the launching process."""
    arguments = "[b'%s', b'%s']" % (PROGRAM, path)
    platform = "{'cwd': <b'%s'>, 'kelvoran-launcher-pid': <int32 %d>}" % (docs, pid)
    return subprocess.run(['gdbus', 'call', '--session', '--dest', 'com.dalmo.kelvoran',
                           '--object-path', '/com/dalmo/kelvoran', '--method', 'org.gtk.Application.CommandLine',
                           '/org/kelvoran/e2e/launch', arguments, platform], capture_output=True, text=True, timeout=20)


def gone_pid():
    process = subprocess.Popen(['true'])
    process.wait()
    return process.pid


# A process that lives on: the launch is routed without waiting for it.
lives_on = subprocess.Popen(['sleep', '120'])
answer = launch_naming(paths['b.hwp'], lives_on.pid)
check(answer.returncode == 0 and answer.stdout.strip() == '(0,)', 'the launch is answered: %r %r' % (answer.stdout, answer.stderr))
check(wait_for(lambda: app_title('b.hwp') in titles(), 20), 'b.hwp opens while the named process lives on: %s' % titles())
check(lives_on.poll() is None, 'the named process is still there')

# A process that has gone already.
check(launch_naming(paths['c.hwp'], gone_pid()).returncode == 0, 'the launch naming a gone process is answered')
check(wait_for(lambda: app_title('c.hwp') in titles(), 20), 'c.hwp opens: %s' % titles())

# The first launch waits for a process that lives on, the second for none: the second is still
# routed after the first (window ids grow in the order the windows are made).
check(launch_naming(paths['d.hwp'], lives_on.pid).returncode == 0, 'd.hwp is answered')
check(launch_naming(paths['e.hwp'], gone_pid()).returncode == 0, 'e.hwp is answered')
shown = wait_for(lambda: windows_titled(app_title('d.hwp')) and windows_titled(app_title('e.hwp')), 20)
check(shown, 'd.hwp and e.hwp open: %s' % titles())
if shown:
    d, e = int(windows_titled(app_title('d.hwp'))[0], 16), int(windows_titled(app_title('e.hwp'))[0], 16)
    check(d < e, 'd.hwp was routed first: windows %x and %x' % (d, e))
lives_on.kill()
lives_on.wait()
app.quit()
finish()
