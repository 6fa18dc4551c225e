"""Document transport figures of the real program, measured inside its page, each against a plain
program doing the same work with system calls in the same run (kelvoran_bench_document_floor:
a read into a fresh buffer backed as the program backs its own; a save that writes bytes already
in memory), and the yardsticks of earlier rounds beside them. Then how far the processes' memory
comes back once the page has dropped the documents. Run through scripts/bench (an isolated
display and session bus; see run_isolated.py of the e2e tests)."""
import json
import os
import statistics
import subprocess
import sys
import time

from harness import ROOT, WebDriver, child_of, start_window_manager, wait_for

KIB = 1024
MIB = 1024 * KIB
SIZES = [64 * KIB, MIB, 64 * MIB, 256 * MIB]
RUNS = int(os.environ.get('KELVORAN_BENCH_RUNS', '5'))
# A large document's save and read move with the system's page cache by a factor of two to three
# from one run to the next, on both sides alike: their medians want more runs.
LARGE_RUNS = int(os.environ.get('KELVORAN_BENCH_LARGE_RUNS', str(3 * RUNS)))
FLOOR = os.environ['KELVORAN_BENCH_FLOOR']
# The page's clock ticks in whole milliseconds, so a small document's figure is the mean of a
# batch of calls one after another; each run is one batch.
SMALL = MIB
BATCH = 16
# After the last round: how long the processes get to give memory back, how often it is read,
# and how close to idle the web process should come.
SETTLE_S = 10.0
SAMPLE_S = 0.25
RETURN_GOAL_MIB = 128

READ = '''
  const [path, runs, batch, size] = arguments;
  const times = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    for (let i = 0; i < batch; i++) {
      const buffer = await window.__KELVORAN__.invoke("read_file", {path});
      if (buffer.byteLength !== size) return "read " + buffer.byteLength + " bytes";
    }
    times.push((performance.now() - start) / batch);
  }
  return times;'''

# The page's document at this size, made once (as a page holds its document) and dropped after
# the size's last save.
DOCUMENT = '''
  const size = arguments[0];
  window.benchDocument = size ? new Uint8Array(size) : null;
  for (let i = 0; size && i < size; i += 4096) window.benchDocument[i] = (i >> 12) & 255;  // every page touched
  return size;'''

SAVE = '''
  const [path, runs, batch, size] = arguments;
  const bytes = window.benchDocument;
  if (!bytes || bytes.length !== size) return "no document of " + size + " bytes";
  const options = {headers: {"x-path": encodeURIComponent(path)}};
  const times = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    for (let i = 0; i < batch; i++) await window.__KELVORAN__.invoke("save_over", bytes, options);
    times.push((performance.now() - start) / batch);
  }
  return times;'''


def floor(mode, *args, batch=1, runs=RUNS):
    """The plain program's milliseconds per run, each run the mean of `batch` calls."""
    result = subprocess.run([FLOOR, mode, *args, str(runs * batch)], capture_output=True, text=True, check=True)
    times = json.loads(result.stdout)['ms']
    return [statistics.mean(times[i:i + batch]) for i in range(0, len(times), batch)]


def in_turns(ours, theirs, runs=RUNS):
    """Runs the two one run at a time, taking turns at going first, so that neither always comes
    after the other; each run starts with no dirty pages waiting to be written back, so that
    none pays for the writes of the run before it. Both lists of figures."""
    mine, yardstick = [], []
    for run in range(runs):
        steps = [(ours, mine), (theirs, yardstick)]
        for step, into in steps if run % 2 == 0 else reversed(steps):
            os.sync()
            into.extend(step())
    return mine, yardstick


def status_kib(pid, field):
    try:
        with open('/proc/%d/status' % pid) as status:
            for line in status:
                if line.startswith(field + ':'):
                    return int(line.split()[1])
    except (OSError, TypeError):
        pass
    return 0


def spread(values):
    digits = 2 if statistics.median(values) < 10 else 1
    return '%.*f ms [%.*f–%.*f]' % (digits, statistics.median(values), digits, min(values), digits, max(values))


def size_name(size):
    return '%d KiB' % (size // KIB) if size < MIB else '%d MiB' % (size // MIB)


rows = []


def row(figure, ours, yardstick, former, goal):
    mine, theirs = statistics.median(ours), statistics.median(yardstick)
    if goal.startswith('within'):
        limit = float(goal.split()[1])
        verdict = '%s (%+.2f ms)' % ('met' if mine - theirs <= limit else 'NOT met', mine - theirs)
    elif goal:
        verdict = 'met' if mine / theirs <= float(goal.split()[1].rstrip('x')) else 'NOT met'
    else:
        verdict = ''
    rows.append((figure, spread(ours), spread(yardstick), '%.2fx' % (mine / theirs), spread(former),
                 ('%s: %s' % (goal, verdict)) if goal else ''))


def main():
    start_window_manager()
    document = os.path.join(ROOT, 'bench.hwp')
    with open(document, 'wb') as out:
        out.write(b'\0' * MIB)
    driver = WebDriver(args=[document])
    wait_for(lambda: (driver.run('return document.readyState')['ok'] == 'complete'), 30)
    host = child_of(driver.server.pid)
    web = child_of(host, 'WebKitWebProces') if host else None
    time.sleep(1.0)  # the page's own start settles
    idle = {'host': status_kib(host, 'VmRSS'), 'web': status_kib(web, 'VmRSS')}

    target = os.path.join(ROOT, 'floor.hwp')
    for size in SIZES:
        batch = BATCH if size <= SMALL else 1
        def page(script):
            times = driver.run(script, document, 1, batch, size, timeout=900)['ok']
            if not isinstance(times, list):
                print('the page failed: %s' % times)
                sys.exit(1)
            return times

        # The page writes the document at this size, then both sides save and read it.
        driver.run(DOCUMENT, size, timeout=120)
        page(SAVE)  # the file at this size, for the plain program to read
        runs = RUNS if size <= SMALL else LARGE_RUNS
        saves, floor_saves = in_turns(lambda: page(SAVE), lambda: floor('save', document, target, batch=batch, runs=1),
                                      runs)
        driver.run(DOCUMENT, 0)
        reads, floor_reads = in_turns(lambda: page(READ), lambda: floor('read', document, batch=batch, runs=1), runs)
        former_reads = floor('read-unbacked', document, batch=batch)
        former_saves = floor('read-save', document, target, batch=batch)
        small_goal = 'within 1 ms' if size < MIB else 'within 2 ms'
        large_goal = '<= 1.1x' if size >= 64 * MIB else ''
        row('read_file %s' % size_name(size), reads, floor_reads, former_reads,
            small_goal if size <= SMALL else large_goal)
        row('save_over %s' % size_name(size), saves, floor_saves, former_saves,
            small_goal if size <= SMALL else large_goal)

    after = {'host': status_kib(host, 'VmRSS'), 'web': status_kib(web, 'VmRSS')}
    peak = {'host': status_kib(host, 'VmHWM'), 'web': status_kib(web, 'VmHWM')}
    # The page holds no document now: every buffer of the rounds above is garbage.
    samples = {'host': [], 'web': []}
    started = time.monotonic()
    while time.monotonic() - started <= SETTLE_S:
        at = time.monotonic() - started
        for side, pid in (('host', host), ('web', web)):
            samples[side].append((at, status_kib(pid, 'VmRSS')))
        time.sleep(SAMPLE_S)
    driver.quit()

    cpu = next((line.split(':', 1)[1].strip() for line in open('/proc/cpuinfo') if line.startswith('model name')), '?')
    print('machine: nproc %d, %s; load average %s; %d runs per figure up to 1 MiB (each run the mean of %d calls), '
          '%d from 64 MiB on; median [min–max]' % (os.cpu_count(), cpu, ' '.join(open('/proc/loadavg').read().split()[:3]),
                                                   RUNS, BATCH, LARGE_RUNS))
    print('%-18s %-26s %-26s %7s  %-26s %s' % ('figure', 'program', 'plain program', 'ratio', 'former yardstick', 'goal'))
    for figure, ours, yardstick, ratio, former, goal in rows:
        print('%-18s %-26s %-26s %7s  %-26s %s' % (figure, ours, yardstick, ratio, former, goal))
    for side in ('host', 'web'):
        settled = samples[side][-1][1]
        back = next((at for at, kib in samples[side] if kib - idle[side] <= RETURN_GOAL_MIB * 1024), None)
        print('%s process resident memory: idle %d MiB, peak %+d MiB above idle, right after the 256 MiB round %+d MiB, '
              '%.0f s later %+d MiB; within %d MiB of idle %s'
              % (side, idle[side] // 1024, (peak[side] - idle[side]) // 1024, (after[side] - idle[side]) // 1024,
                 SETTLE_S, (settled - idle[side]) // 1024, RETURN_GOAL_MIB,
                 'after %.2f s' % back if back is not None else 'not within %.0f s' % SETTLE_S))


main()
