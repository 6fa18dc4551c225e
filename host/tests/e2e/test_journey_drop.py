"""Files dropped on a window, from a drag source of our own: each HWP or HWPX file that no window
holds opens in a new window of its own, in drop order; other files are ignored; a file a window
holds brings it forward; the window dropped on keeps showing its own document. Every other drag
is the page's: a link, an image or selected text dragged within the page, and a web address
dragged from another program, reach the page's drop handler and open nothing."""
from harness import *

DRAG_SOURCE = os.environ['KELVORAN_E2E_DRAG_SOURCE']

start_window_manager()
docs = os.path.join(ROOT, 'docs')
held = write_hwp5(os.path.join(docs, 'held.hwp'), 'held')
first = write_hwp5(os.path.join(docs, 'first.hwp'), 'first')
second = write_hwpx(os.path.join(docs, 'second.hwpx'), 'second')
notes = os.path.join(docs, 'notes.txt')
with open(notes, 'w') as text:
    text.write('not a document')

app = Program([held])
check(wait_for(lambda: titles() == [app_title('held.hwp')], 30), '"main" shows held.hwp: %s' % titles())
target = windows_titled(app_title('held.hwp'))[0]


def centre(window):
    geometry = wait_for(lambda: inner_geometry(window), 5)
    return geometry[0] + geometry[2] // 2, geometry[1] + geometry[3] // 2


def drag(files, onto, at=None):
    """Presses on the drag source, moves onto the window `onto` (to the point `at` in it, or its
    centre) and releases there."""
    source = start_helper([DRAG_SOURCE, *files], stdout=subprocess.PIPE, text=True)
    window = wait_for(lambda: windows_titled('drag-source'), 10)
    if not window:
        return False
    mouse_drag(centre(window[0]), at or centre(onto))
    import select
    ready, _, _ = select.select([source.stdout], [], [], 10)
    line = source.stdout.readline() if ready else ''
    source.terminate()
    source.wait(timeout=5)
    return line.strip() == 'drag-end'


check(drag([first, notes, second, held], target), 'the drag ended on the window')
expected = sorted(app_title(name) for name in ('held.hwp', 'first.hwp', 'second.hwpx'))
check(wait_for(lambda: titles() == expected, 20), 'each dropped document opens in a window of its own: %s' % titles())
order = [name for _, _, name in managed_windows()]
check(order.index(app_title('first.hwp')) < order.index(app_title('second.hwpx')),
      'in the order of the drop: %s' % order)
time.sleep(0.5)
check(len(titles()) == 3, 'the text file and the held file open nothing: %s' % titles())
app.switch(app.main_handle)
check([t['name'] for t in app.state().get('tabs', [])] == ['held.hwp'],
      'the window dropped on still shows its own document alone')
check(app.run('return location.href').get('ok') == 'kelvoran://localhost/index.html',
      'and its page did not navigate to a dropped file')

# Dropping a file that another window holds brings that window forward.
holder = windows_titled(app_title('first.hwp'))[0]
check(not same_window(active_window(), holder), 'the window of first.hwp is not the active one')
check(drag([first], target), 'the second drag ended on "main"')
check(wait_for(lambda: same_window(active_window(), holder), 10),
      'the window holding first.hwp comes forward: active %s, holder %s' % (active_window(), holder))
check(len(titles()) == 3, 'and no second copy opens: %s' % titles())

# The page's own drags. A drop zone of the page records what reaches it.
activate(target)
app.switch(app.main_handle)
app.run('''
  const place = (element, left, top) => {
    element.style.cssText = 'position: fixed; z-index: 1000; left: ' + left + 'px; top: ' + top + 'px; font-size: 24px';
    document.body.append(element);
    return element;
  };
  const link = place(document.createElement('a'), 80, 320);
  link.id = 'e2e-link';
  link.href = 'kelvoran://localhost/index.html#dragged';
  link.textContent = 'a link of the page';
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 64;
  const paint = canvas.getContext('2d');
  paint.fillStyle = '#3a6';
  paint.fillRect(0, 0, 64, 64);
  const image = place(document.createElement('img'), 80, 420);
  image.id = 'e2e-image';
  image.src = canvas.toDataURL('image/png');
  const text = place(document.createElement('span'), 80, 540);
  text.id = 'e2e-text';
  text.textContent = 'words to drag';
  const zone = place(document.createElement('div'), 700, 320);
  zone.id = 'e2e-zone';
  zone.style.width = zone.style.height = '240px';
  zone.style.background = '#ccd';
  window.e2eDrops = [];
  zone.addEventListener('dragover', (event) => event.preventDefault());
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    window.e2eDrops.push({types: [...event.dataTransfer.types],
                          uris: event.dataTransfer.getData('text/uri-list'),
                          text: event.dataTransfer.getData('text/plain')});
  });
  return 1;''')
check(app.wait_page('document.getElementById("e2e-image").complete'), 'the page shows a link, an image and text to drag')
zone_point = app.point_of('#e2e-zone', target)


def page_drops():
    return app.run('return window.e2eDrops').get('ok') or []


def brief(drops):
    return [{key: str(value)[:48] for key, value in drop.items()} for drop in drops]


def select_text():
    app.run('''const range = document.createRange();
               range.selectNodeContents(document.getElementById('e2e-text'));
               getSelection().removeAllRanges();
               getSelection().addRange(range);
               return 1;''')


for what, selector, prepare, expect in (
        ('a link', '#e2e-link', None, lambda d: 'kelvoran://localhost/index.html#dragged' in d['uris']),
        ('an image', '#e2e-image', None, lambda d: d['uris'].startswith('data:image/png')),
        ('selected text', '#e2e-text', select_text, lambda d: d['text'] == 'words to drag')):
    before = len(page_drops())
    if prepare:
        prepare()
    mouse_drag(app.point_of(selector, target), zone_point)
    drops = wait_for(lambda: len(page_drops()) > before and page_drops(), 10) or []
    check(drops and expect(drops[-1]), '%s dragged within the page reaches its drop zone: %s' % (what, brief(drops[before:])))

check(drag(['https://example.com/report.hwp'], target, at=zone_point), 'a web address is dragged in from elsewhere')
drops = wait_for(lambda: page_drops() and 'https://example.com/report.hwp' in page_drops()[-1]['uris'] and page_drops(), 10)
check(drops, 'it reaches the page\'s drop zone: %s' % brief(page_drops()[-1:]))
time.sleep(0.5)
check(len(titles()) == 3, 'none of these drags opened anything: %s' % titles())
check(app.run('return location.href').get('ok') == 'kelvoran://localhost/index.html', 'and the page is where it was')
app.quit()
finish()
