"""Start-up, second-launch and resident-memory figures of the real program, each against a bare
program measured in the same run: a bare WebKitGTK shell (one window, a two-file page, one first
request) and a bare GApplication forwarder that links GIO alone, as the program's launcher does
(the GtkApplication forwarder of earlier rounds beside it). The program writes its milestones to the file named
by KELVORAN_BENCH_LOG; exec is taken here, just before the process is started. Run through
scripts/bench (an isolated display and session bus; see run_isolated.py of the e2e tests)."""
import os
import statistics
import subprocess
import sys
import time

from harness import PROGRAM, ROOT, child_of, start_window_manager, wait_for, write_hwp5

RUNS = int(os.environ.get('KELVORAN_BENCH_RUNS', '5'))
BARE_SHELL = os.environ['KELVORAN_BENCH_BARE_SHELL']
BARE_FORWARDER = os.environ['KELVORAN_BENCH_BARE_FORWARDER']
# The yardstick of a second launch: the same forwarder as a plain GApplication, GIO only.
BARE_FORWARDER_GIO = os.environ['KELVORAN_BENCH_BARE_FORWARDER_GIO']
# The same forwarder with WebKit's libraries loaded, as the program has them.
BARE_FORWARDER_WEBKIT = os.environ.get('KELVORAN_BENCH_BARE_FORWARDER_WEBKIT')
SETTLE_S = 2.0  # after start-up, before resident memory is read
# A second launch takes milliseconds and moves by about one between launches: more of them.
SECOND_LAUNCHES = max(25, RUNS)
# A start-up's time to the page's first request moves by ±50 ms from one launch to the next, for
# the bare shell as for the program, so a median of fifteen still moves by ±2.5% from one run to
# the next: at least twenty-five rounds each.
START_RUNS = max(25, RUNS)


def now_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000


def marks(log):
    """(name, monotonic µs) of every line written so far."""
    try:
        with open(log) as lines:
            return [(parts[0], int(parts[1])) for parts in (line.split() for line in lines) if len(parts) >= 2]
    except FileNotFoundError:
        return []


def wait_mark(log, name, after=0, timeout=60):
    found = wait_for(lambda: [t for n, t in marks(log) if n == name and t >= after], timeout, 0.005)
    if not found:
        raise RuntimeError('%s never appeared in %s' % (name, log))
    return found[0]


def rss_kib(pid):
    if not pid:
        return 0
    try:
        with open('/proc/%d/status' % pid) as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def children(pid):
    found = []
    for entry in os.listdir('/proc'):
        try:
            with open('/proc/%s/stat' % entry) as stat:
                if entry.isdigit() and int(stat.read().rsplit(')', 1)[1].split()[1]) == pid:
                    found.append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return found


def alive(pid):
    try:
        with open('/proc/%d/stat' % pid) as stat:
            return stat.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def stop(process):
    """Ends a program and waits until its web and network processes are gone too, so that no
    round pays for the previous one's shutdown."""
    helpers = children(process.pid)
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    wait_for(lambda: not any(alive(pid) for pid in helpers), 10, 0.02)
    time.sleep(0.5)  # the session bus lets go of the name


def launch(command, log_variable, log, name, env_extra=None):
    """Starts `command`, waits for the milestone `name`; answers (process, µs from exec, marks)."""
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ)
    env[log_variable] = log
    env.update(env_extra or {})
    start = now_us()
    process = subprocess.Popen(command, cwd=ROOT, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    reached = wait_mark(log, name)
    return process, reached - start, {n: t - start for n, t in marks(log)}


def spread(values, unit='ms', scale=1000.0):
    values = [v / scale for v in values]
    return '%.0f %s [%.0f–%.0f]' % (statistics.median(values), unit, min(values), max(values))


rows = []


def row(figure, ours, yardstick, goal_ratio=None):
    ratio = statistics.median(ours) / statistics.median(yardstick)
    goal = ''
    if goal_ratio:
        goal = '<= %.2fx: %s' % (goal_ratio, 'met' if ratio <= goal_ratio else 'NOT met')
    rows.append((figure, spread(ours), spread(yardstick), '%.2fx' % ratio, goal))


def paired(ours, yardstick):
    """The median of the ratios of launches made one right after the other (one per round), with
    their spread: what the machine did meanwhile falls on both launches of a pair."""
    ratios = sorted(a / b for a, b in zip(ours, yardstick))
    return '%.2fx [%.2f–%.2f]' % (statistics.median(ratios), ratios[0], ratios[-1])


def main():
    # Whatever a run before left to write back (the document section's saves) is written first,
    # so that it falls on no round.
    os.sync()
    start_window_manager()
    document = write_hwp5(os.path.join(ROOT, 'a.hwp'))
    log = os.path.join(ROOT, 'bench.log')
    bare_log = os.path.join(ROOT, 'bare.log')

    ready, read, bare_ready = [], [], []
    phases, bare_phases = {}, {}
    memory = {'host': [], 'web': [], 'bare': [], 'bare web': []}

    def start_up_round(counted, command, log_variable, log, milestone, times, seen_phases, process_key, web_key):
        process, elapsed, seen = launch(command, log_variable, log, milestone)
        if counted:
            times.append(elapsed)
            for name, at in seen.items():
                seen_phases.setdefault(name, []).append(at)
            time.sleep(SETTLE_S)
            memory[process_key].append(rss_kib(process.pid))
            memory[web_key].append(rss_kib(child_of(process.pid, 'WebKitWebProces')))
        stop(process)

    def bare_round(counted):
        start_up_round(counted, [BARE_SHELL], 'BARE_SHELL_LOG', bare_log, 'first-command', bare_ready, bare_phases,
                       'bare', 'bare web')

    def program_round(counted):
        start_up_round(counted, [PROGRAM], 'KELVORAN_BENCH_LOG', log, 'frontend-ready', ready, phases, 'host', 'web')

    def document_round(counted):
        process, elapsed, _ = launch([PROGRAM, document], 'KELVORAN_BENCH_LOG', log, 'document-read')
        if counted:
            read.append(elapsed)
        stop(process)

    # One round first that nobody counts: it fills the caches for every later round. The order
    # turns each round, so that neither program always follows the same one.
    for round in range(START_RUNS + 1):
        order = [bare_round, program_round, document_round]
        for step in order[round % 3:] + order[:round % 3]:
            step(round > 0)

    row('exec to frontend_ready', ready, bare_ready, 1.05)
    row('exec to first read_file (a.hwp)', read, bare_ready, 1.05)
    pairs = 'start-up, launch by launch within each round: frontend_ready %s, first read_file %s' % (
        paired(ready, bare_ready), paired(read, bare_ready))

    # Second launches: the program's first instance and the GIO forwarder's run side by side, and
    # their later launches take turns, so that whatever the machine does meanwhile falls on both.
    primary, _, _ = launch([PROGRAM, document], 'KELVORAN_BENCH_LOG', log, 'document-read')
    bare_primary, _, _ = launch([BARE_FORWARDER_GIO], 'BARE_FORWARDER_LOG', bare_log, 'started')
    (held_exit, held_routed), (gio_exit, gio_routed) = second_launches_in_turns(
        ([PROGRAM, document], log), ([BARE_FORWARDER_GIO, document], bare_log))
    # Each new path makes a window, which loads its page during the pause after the launch; the
    # forwarder's launches get the same pauses: a launch after a pause meets colder caches.
    fresh = [write_hwp5(os.path.join(ROOT, 'new-%d.hwp' % n)) for n in range(SECOND_LAUNCHES + 1)]
    (new_exit, new_routed), (gio_paused_exit, gio_paused_routed) = second_launches_in_turns(
        ([PROGRAM], log), ([BARE_FORWARDER_GIO], bare_log), paths=fresh)
    stop(primary)
    stop(bare_primary)
    bare_primary, _, _ = launch([BARE_FORWARDER], 'BARE_FORWARDER_LOG', bare_log, 'started')
    bare_exit, bare_routed = second_launches([BARE_FORWARDER, document], bare_log)
    stop(bare_primary)
    if BARE_FORWARDER_WEBKIT:
        bare_primary, _, _ = launch([BARE_FORWARDER_WEBKIT], 'BARE_FORWARDER_LOG', bare_log, 'started')
        webkit_exit, webkit_routed = second_launches([BARE_FORWARDER_WEBKIT, document], bare_log)
        stop(bare_primary)

    row('second launch, open path: exec to exit', held_exit, gio_exit, 1.1)
    row('second launch, open path: exec to routed', held_routed, gio_routed)
    row('second launch, new path: exec to exit', new_exit, gio_paused_exit, 1.1)
    row('second launch, new path: exec to routed', new_routed, gio_paused_routed)
    row('(former yardstick) new path: exec to exit', new_exit, gio_exit)
    row('GtkApplication forwarder: exec to exit', bare_exit, gio_exit)
    row('second launch, open path, vs the GTK forwarder', held_exit, bare_exit)
    if BARE_FORWARDER_WEBKIT:
        row('forwarder with WebKit loaded: exec to exit', webkit_exit, bare_exit)
        row('second launch, open path, vs that', held_exit, webkit_exit)

    cpu = next((line.split(':', 1)[1].strip() for line in open('/proc/cpuinfo') if line.startswith('model name')), '?')
    print('machine: nproc %d, %s; load average %s; %d runs per start-up figure, %d launches per second-launch '
          'figure (each after one uncounted), median [min–max]'
          % (os.cpu_count(), cpu, ' '.join(open('/proc/loadavg').read().split()[:3]), START_RUNS, SECOND_LAUNCHES))
    print('%-42s %-20s %-20s %7s  %s' % ('figure', 'program', 'yardstick', 'ratio', 'goal'))
    for figure, ours, yardstick, ratio, goal in rows:
        print('%-42s %-20s %-20s %7s  %s' % (figure, ours, yardstick, ratio, goal))
    print(pairs)
    for who, seen in (('program', phases), ('bare shell', bare_phases)):
        print('start-up milestones of the %s (from exec, median): %s' % (who, ', '.join(
            '%s %.0f ms' % (name, statistics.median(at) / 1000)
            for name, at in sorted(seen.items(), key=lambda item: statistics.median(item[1])))))
    for ours, theirs in (('host', 'bare'), ('web', 'bare web')):
        print('resident memory %ds after start-up, %s process: %s, bare shell %s, %.2fx'
              % (SETTLE_S, ours, spread(memory[ours], 'MiB', 1024), spread(memory[theirs], 'MiB', 1024),
                 statistics.median(memory[ours]) / max(1, statistics.median(memory[theirs]))))


def one_second_launch(arguments, log):
    """One later launch: µs from exec to exit and to the running instance's "second-launch-routed"
    mark. The launch must end with status 0."""
    start = now_us()
    process = subprocess.Popen(arguments, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A plain blocking wait: a wait with a time limit polls, and its sleeps would be timed too.
    status = process.wait()
    ended = now_us()
    if status != 0:
        print('a second launch ended with status %d: %s' % (status, arguments))
        sys.exit(1)
    routed = wait_mark(log, 'second-launch-routed', after=start)
    return ended - start, routed - start


def second_launches(command, log, paths=None):
    """Times SECOND_LAUNCHES launches (after one uncounted): lists of µs from exec to exit and to
    routing. With `paths`, each launch names the next one and is followed by a pause long enough
    for a new window to load."""
    to_exit, to_routed = [], []
    for round in range(SECOND_LAUNCHES + 1):
        exited, routed = one_second_launch(command + ([paths[round]] if paths else []), log)
        if round > 0:
            to_exit.append(exited)
            to_routed.append(routed)
        time.sleep(3.0 if paths else 0.5)  # a new window loads its page meanwhile
    return to_exit, to_routed


def second_launches_in_turns(ours, theirs, paths=None):
    """The same as second_launches for two programs, (command, log) each, one launch of each in
    turn and each going first every other time; `paths` are for `ours` alone. Answers
    ((exit, routed) of ours, (exit, routed) of theirs)."""
    results = {0: ([], []), 1: ([], [])}
    for round in range(SECOND_LAUNCHES + 1):
        for side in ((0, 1) if round % 2 == 0 else (1, 0)):
            command, log = (ours, theirs)[side]
            exited, routed = one_second_launch(command + ([paths[round]] if paths and side == 0 else []), log)
            if round > 0:
                results[side][0].append(exited)
                results[side][1].append(routed)
            time.sleep(3.0 if paths else 0.5)  # a new window loads its page meanwhile
    return results[0], results[1]


main()
