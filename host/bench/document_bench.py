"""Document transport figures of the real program, measured inside its page, each against a plain
program doing the same with system calls into fresh buffers in the same run. Run through
scripts/bench (an isolated display and session bus; see run_isolated.py of the e2e tests)."""
import json
import os
import statistics
import subprocess
import sys

from harness import ROOT, WebDriver, child_of, start_window_manager, wait_for

MIB = 1024 * 1024
SIZES = [1, 64, 256]
RUNS = int(os.environ.get('KELVORAN_BENCH_RUNS', '5'))
FLOOR = os.environ['KELVORAN_BENCH_FLOOR']

READ = '''
  const times = [];
  for (let i = 0; i < arguments[1]; i++) {
    const start = performance.now();
    const buffer = await window.__KELVORAN__.invoke("read_file", {path: arguments[0]});
    times.push(performance.now() - start);
    if (buffer.byteLength !== arguments[2]) return "read " + buffer.byteLength + " bytes";
  }
  return times;'''

SAVE = '''
  const bytes = new Uint8Array(arguments[2]);
  for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;  // touched, like a real document
  const options = {headers: {"x-path": encodeURIComponent(arguments[0])}};
  const times = [];
  for (let i = 0; i < arguments[1]; i++) {
    const start = performance.now();
    await window.__KELVORAN__.invoke("save_over", bytes, options);
    times.push(performance.now() - start);
  }
  return times;'''


def floor(*args):
    result = subprocess.run([FLOOR, *args], capture_output=True, text=True, check=True)
    return json.loads(result.stdout)['ms']


def status_kib(pid, field):
    with open('/proc/%d/status' % pid) as status:
        for line in status:
            if line.startswith(field + ':'):
                return int(line.split()[1])
    return 0


def spread(values):
    return '%.1f ms [%.1f–%.1f]' % (statistics.median(values), min(values), max(values))


rows = []


def row(figure, ours, yardstick, goal):
    ratio = statistics.median(ours) / statistics.median(yardstick)
    rows.append((figure, spread(ours), spread(yardstick), ratio, goal))


def main():
    start_window_manager()
    document = os.path.join(ROOT, 'bench.hwp')
    with open(document, 'wb') as out:
        out.write(b'\0' * MIB)
    driver = WebDriver(args=[document])
    wait_for(lambda: (driver.run('return document.readyState')['ok'] == 'complete'), 30)
    host = child_of(driver.server.pid)
    web = child_of(host, 'WebKitWebProces') if host else None
    idle = {'host': status_kib(host, 'VmRSS'), 'web': status_kib(web, 'VmRSS') if web else 0}

    for size in SIZES:
        nbytes = size * MIB
        # The page writes the document at this size, then both sides read and save it.
        saves = driver.run(SAVE, document, RUNS, nbytes, timeout=600)['ok']
        reads = driver.run(READ, document, RUNS, nbytes, timeout=600)['ok']
        if not isinstance(reads, list) or not isinstance(saves, list):
            print('the page failed: %s %s' % (reads, saves))
            sys.exit(1)
        floor_reads = floor('read', document, str(RUNS))
        floor_saves = floor('save', document, os.path.join(ROOT, 'floor.hwp'), str(RUNS))
        row('read_file %d MiB' % size, reads, floor_reads,
            '<= 1.5x' if size > 1 else 'within 5 ms (%+.1f ms)' % (statistics.median(reads) - statistics.median(floor_reads)))
        row('save_over %d MiB' % size, saves, floor_saves, '<= 1.5x' if size == 256 else '')

    after = {'host': status_kib(host, 'VmRSS'), 'web': status_kib(web, 'VmRSS') if web else 0}
    peak = {'host': status_kib(host, 'VmHWM'), 'web': status_kib(web, 'VmHWM') if web else 0}
    driver.quit()

    cpu = next((line.split(':', 1)[1].strip() for line in open('/proc/cpuinfo') if line.startswith('model name')), '?')
    print('machine: nproc %d, %s; %d runs per figure, median [min–max]' % (os.cpu_count(), cpu, RUNS))
    print('%-18s %-28s %-28s %7s  %s' % ('figure', 'program', 'plain program', 'ratio', 'goal'))
    for figure, ours, yardstick, ratio, goal in rows:
        print('%-18s %-28s %-28s %6.2fx  %s' % (figure, ours, yardstick, ratio, goal))
    for side in ('host', 'web'):
        print('%s process resident memory: idle %d MiB, peak %+d MiB above idle, after the 256 MiB round %+d MiB'
              % (side, idle[side] // 1024, (peak[side] - idle[side]) // 1024, (after[side] - idle[side]) // 1024))


main()
