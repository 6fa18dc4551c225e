"""The real GTK open dialog, driven with the keyboard: the typed path is answered; a cancel
answers nothing; the dialogs of a window that goes close with it and answer nothing."""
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

# Two dialogs of the window "probe-1", which then goes without anyone answering them.
made = driver.run('return await window.__KELVORAN__.invoke("probe_make_window", {label: "probe-1"})')
check(made == {'ok': None}, 'a second window is made: %s' % made)
handles = wait_for(lambda: len(driver.handles()) == 2 and driver.handles(), 20)
main_handle = driver.call('GET', '/window')
if handles:
    driver.switch([handle for handle in handles if handle != main_handle][0])
    check(driver.wait_page(), 'its page loaded')
    for _ in range(2):
        driver.run('window.__KELVORAN__.invoke("probe_open", {}).catch(() => {}); return 1')
    check(wait_for(lambda: len(windows_titled('열기')) == 2, 15), 'it shows two dialogs')
    driver.switch(main_handle)
    driver.run('return await window.__KELVORAN__.invoke("probe_destroy", {label: "probe-1"})')
    check(wait_for(lambda: logged('window-event', window='probe-1', event='destroyed'), 10), 'the window goes')
    check(wait_for(lambda: not windows_titled('열기'), 10), 'and its dialogs with it: %s' % titles())
    answers = wait_for(lambda: len(logged('dialog-answer', window='probe-1')) == 2
                       and logged('dialog-answer', window='probe-1'), 10)
    check(answers and all(entry['path'] is None for entry in answers),
          'both answer that nothing was chosen: %s' % logged('dialog-answer'))
driver.quit()
finish()
