"""The benchmarks' milestones of a start with a document, from both processes of the real
program, written only because KELVORAN_BENCH_LOG names a file: the web process's own (its bridge
loaded, its first request sent, the page interface run, its first command sent) and the page
having the document's bytes, which comes after the host opened the file for it."""
from harness import *

start_window_manager()
docs = os.path.join(ROOT, 'docs')
a = write_hwp5(os.path.join(docs, 'a.hwp'), 'first')
log = os.path.join(ROOT, 'bench.log')


def marks():
    try:
        with open(log) as lines:
            return [(parts[0], int(parts[1])) for parts in (line.split() for line in lines) if len(parts) == 3]
    except FileNotFoundError:
        return []


process = start_program(a, env=program_env(KELVORAN_BENCH_LOG=log))
seen = wait_for(lambda: 'document-read' in dict(marks()) and marks(), 60)
check(seen, 'the page reads the document and marks it: %s' % marks())
at = {}
for name, when in marks():
    at.setdefault(name, when)
expected = ['started', 'windows-shown', 'web-extension-loaded', 'web-first-request-sent', 'first-asset-request',
            'page-interface-run', 'page-first-command-sent', 'frontend-ready', 'document-opened', 'document-read']
check(all(name in at for name in expected), 'every milestone is there: %s' % sorted(at))
if all(name in at for name in expected):
    for earlier, later in (('web-extension-loaded', 'web-first-request-sent'),
                           ('web-first-request-sent', 'first-asset-request'),
                           ('page-interface-run', 'page-first-command-sent'),
                           ('page-first-command-sent', 'frontend-ready'),
                           ('frontend-ready', 'document-opened'),
                           ('document-opened', 'document-read')):
        check(at[earlier] <= at[later], '%s (%d) comes no later than %s (%d)' % (earlier, at[earlier], later, at[later]))
counts = {}
for name, _ in marks():
    counts[name] = counts.get(name, 0) + 1
check(all(counts[name] == 1 for name in expected if name in counts), 'each is written once: %s' % counts)
finish()
