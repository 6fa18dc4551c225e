"""The real GTK open dialog, driven with the keyboard: the typed path is answered; a cancel
answers nothing."""
from harness import *

start_window_manager()
documents = os.path.join(ROOT, 'docs')
os.makedirs(documents)
chosen = os.path.join(documents, 'report.hwp')
with open(chosen, 'wb') as document:
    document.write(b'not really a document')

driver = WebDriver()
check(driver.wait_page(), 'the probe page loaded')


def open_dialog(folder):
    driver.run('window.answer = undefined; window.__KELVORAN__.invoke("probe_open", {folder: %s})'
               '.then((v) => window.answer = {ok: v}, (e) => window.answer = {error: e}); return 1'
               % json.dumps(folder))
    return wait_for(lambda: windows_titled('열기'), 15)


def answer():
    return wait_for(lambda: driver.run('return window.answer')['ok'], 15)


dialog = open_dialog(documents)
check(dialog, 'the open dialog is shown, titled 열기')
if dialog:
    subprocess.run(['xdotool', 'windowactivate', '--sync', dialog[0]])
    subprocess.run(['xdotool', 'key', '--clearmodifiers', 'ctrl+l'])
    time.sleep(0.3)
    subprocess.run(['xdotool', 'type', '--delay', '20', chosen])
    time.sleep(0.3)
    subprocess.run(['xdotool', 'key', 'Return'])
    check(answer() == {'ok': chosen}, 'the typed path is answered')

dialog = open_dialog(os.path.join(ROOT, 'gone'))
check(dialog, 'a dialog opens for a start folder that does not exist')
if dialog:
    subprocess.run(['xdotool', 'windowactivate', '--sync', dialog[0]])
    subprocess.run(['xdotool', 'key', 'Escape'])
    check(answer() == {'ok': None}, 'a cancelled dialog answers nothing')
driver.quit()
finish()
