"""Runs the asset benchmark (kelvoran_bench_assets) and prints, per request, the time `serve_asset`
takes next to the bare decompression of the same entry, as medians of repeated runs with their
spread. Usage: asset_report.py <kelvoran_bench_assets>"""
import json
import os
import statistics
import subprocess
import sys

RUNS = int(os.environ.get('KELVORAN_BENCH_RUNS', '5'))
SCALE = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}


def main():
    result = subprocess.run([sys.argv[1], '--benchmark_format=json', '--benchmark_repetitions=%d' % RUNS,
                             '--benchmark_min_time=0.2'], capture_output=True, text=True, check=True)
    report = json.loads(result.stdout)
    times = {}
    for entry in report['benchmarks']:
        if entry.get('run_type') == 'iteration':
            times.setdefault(entry['run_name'], []).append(entry['real_time'] * SCALE[entry['time_unit']])
    context = report['context']
    print('%d runs per figure, median [min–max]' % RUNS)
    print('%-18s %-44s %-22s %-22s %7s' % ('request', 'entry (bytes, compressed)', 'serve_asset',
                                           'Brotli decompression', 'ratio'))
    for name in ('index.html', 'engine', 'largest', 'full-size-engine'):
        ours, floor = times['serve_asset/' + name], times['decompress/' + name]
        entry = '%s (%s, %s)' % (context.get(name + '_key'), context.get(name + '_bytes'),
                                 context.get(name + '_compressed_bytes'))
        print('%-18s %-44s %-22s %-22s %6.2fx' % (name, entry, spread(ours), spread(floor),
                                                 statistics.median(ours) / statistics.median(floor)))


def spread(values):
    low, mid, high = min(values), statistics.median(values), max(values)
    if mid < 1:
        return '%.1f µs [%.1f–%.1f]' % (mid * 1e3, low * 1e3, high * 1e3)
    return '%.1f ms [%.1f–%.1f]' % (mid, low, high)


main()
