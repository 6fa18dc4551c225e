// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QUEUED_READ_WAIT_MS, startApp } from '../../src/app/app';
import type { DocumentFormat } from '../../src/app/engine-format';
import type { DocumentSummary } from '../../src/app/pdf-summary';
import { bytes, deferred, FakePageInterface, flush } from './support/fake-page-interface';

let root: HTMLElement;

beforeEach(() => {
  root = document.createElement('div');
  root.id = 'root';
  document.body.replaceChildren(root);
  // Failures the shell logs on purpose in these cases.
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

/** Files the fake host can read: path → bytes, with the first byte telling the fake engine the format. */
const FORMAT_BY_BYTE: Record<number, DocumentFormat> = { 1: 'hwp5', 2: 'hwpx', 3: 'hwp3' };

async function start(queued: string[], files: Record<string, Uint8Array> = {}) {
  const shell = new FakePageInterface();
  shell.respond('frontend_ready', () => queued);
  shell.respond('read_file', (call) => {
    const file = files[(call.body as { path: string }).path];
    if (!file) throw '이 창에서 열지 않은 파일이에요.';
    return file.slice().buffer;
  });
  const engineLoads = vi.fn(async () => ({
    detectFormat: (data: Uint8Array) => FORMAT_BY_BYTE[data[0]] ?? ('unknown' as DocumentFormat),
  }));
  const exported: DocumentSummary[] = [];
  await startApp(root, {
    pageInterface: shell,
    engine: engineLoads,
    exportPdf: async (summary) => {
      exported.push(summary);
      return bytes(0x25, 0x50, 0x44, 0x46);
    },
  });
  await flush();
  return { shell, engineLoads, exported };
}

const byTestId = (id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`)!;
const allByTestId = (id: string) => [...root.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)];
const tabNames = () => allByTestId('document-tab').map((tab) => tab.querySelector('.kv-tab-name')!.textContent);
const toasts = () => allByTestId('toast').map((toast) => toast.textContent);
const click = async (id: string) => {
  byTestId(id).click();
  await flush();
};
const markDirty = async (dirty: boolean) => {
  const toggle = byTestId('dirty-toggle') as HTMLInputElement;
  toggle.checked = dirty;
  toggle.dispatchEvent(new Event('change'));
  await flush();
};
const dirtyFlags = (shell: FakePageInterface) =>
  shell.callsOf('set_dirty').map((call) => (call.body as { dirty: boolean }).dirty);

describe('document shell', () => {
  it('shows a blank document when nothing was queued, and will not save it', async () => {
    const { shell, engineLoads } = await start([]);
    expect(tabNames()).toEqual(['빈 문서 1']);
    expect(byTestId('document-format').textContent).toBe('빈 문서');
    expect(shell.titles.at(-1)).toBe('빈 문서 1 - 퀘도란');
    expect(dirtyFlags(shell)).toEqual([false]);
    expect(engineLoads).not.toHaveBeenCalled();

    await click('save-button');
    await click('save-as-button');
    expect(toasts()).toEqual(['빈 문서는 아직 저장할 수 없어요.', '빈 문서는 아직 저장할 수 없어요.']);
    expect(shell.callsOf('save_as')).toEqual([]);
  });

  it('lets a later open-file replace the untouched blank document', async () => {
    const { shell } = await start([], { '/d/늦게.hwp': bytes(1) });
    shell.emit('open-file', '/d/늦게.hwp');
    await flush();
    expect(tabNames()).toEqual(['늦게.hwp']);
    expect(shell.titles.at(-1)).toBe('늦게.hwp - 퀘도란');
  });

  it('answers the host before it draws or applies its style sheet, and draws even when frontend_ready fails', async () => {
    for (const fails of [false, true]) {
      const sheet = document.createElement('link');
      sheet.rel = 'stylesheet';
      sheet.media = 'print';
      sheet.setAttribute('data-deferred', '');
      document.head.append(sheet);
      const shell = new FakePageInterface();
      const ready = deferred<string[]>();
      shell.respond('frontend_ready', () => ready.promise);
      const started = startApp(root, { pageInterface: shell, engine: vi.fn() });
      await flush();
      // The first layout of the whole interface, and the style sheet's font faces, would hold
      // back the host's answer.
      expect(shell.commands()).toContain('frontend_ready');
      expect(root.childElementCount).toBe(0);
      expect(sheet.media).toBe('print');
      if (fails) ready.reject('host gone');
      else ready.resolve([]);
      await started;
      expect(tabNames()).toEqual(['빈 문서 1']);
      expect(sheet.media).toBe('all');
      expect(sheet.hasAttribute('data-deferred')).toBe(false);
      sheet.remove();
      root.replaceChildren();
    }
  });

  it('subscribes to open-file and sends frontend_ready before anything else reaches the host', async () => {
    const shell = new FakePageInterface();
    const started = startApp(root, { pageInterface: shell, engine: vi.fn() });
    // Before the page's first wait: the rest of the interface is built while these two travel.
    expect(shell.log.slice(0, 2)).toEqual(['listen:open-file', 'invoke:frontend_ready']);
    await started;
    expect(shell.log).toEqual(expect.arrayContaining(['listen:close-requested', 'listen:native-menu-command']));
  });

  it('draws once the queued documents are read, and no later than a short wait', async () => {
    for (const slow of [false, true]) {
      const shell = new FakePageInterface();
      const read = deferred<ArrayBuffer>();
      shell.respond('frontend_ready', () => ['/d/문서.hwp']);
      shell.respond('read_file', () => read.promise);
      const engine = vi.fn(async () => ({ detectFormat: () => 'hwp5' as DocumentFormat }));
      const started = startApp(root, { pageInterface: shell, engine });
      await flush();
      // The read's answer would otherwise wait behind the interface's first layout and paint.
      expect(shell.commands()).toContain('read_file');
      expect(root.childElementCount).toBe(0);
      if (slow) {
        await new Promise((resolve) => setTimeout(resolve, QUEUED_READ_WAIT_MS + 20));
        expect(root.childElementCount).toBeGreaterThan(0);
        expect(tabNames()).toEqual([]);
      }
      read.resolve(new ArrayBuffer(3));
      await started;
      expect(tabNames()).toEqual(['문서.hwp']);
      root.replaceChildren();
    }
  });

  it('shows each queued document as a tab with its path, size and format', async () => {
    const { engineLoads } = await start(['/d/가.hwp', '/d/없음.hwp', 'C:\\d\\나.hwpx'], {
      '/d/가.hwp': bytes(1, 0, 0),
      'C:\\d\\나.hwpx': new Uint8Array(1234).fill(2),
    });
    expect(tabNames()).toEqual(['가.hwp', '나.hwpx']);
    expect(toasts()).toEqual(['이 창에서 열지 않은 파일이에요.']);
    expect(engineLoads).toHaveBeenCalledTimes(1);

    expect(byTestId('document-name').textContent).toBe('나.hwpx');
    expect(byTestId('document-path').textContent).toBe('C:\\d\\나.hwpx');
    expect(byTestId('document-size').textContent).toBe('1,234바이트');
    expect(byTestId('document-format').textContent).toBe('HWPX');

    allByTestId('document-tab')[0].click();
    await flush();
    expect(byTestId('document-format').textContent).toBe('HWP 5');
    expect(byTestId('document-tab').getAttribute('aria-selected')).toBe('true');
  });

  it('reports every change of the unsaved-changes state and clears it on save', async () => {
    const { shell } = await start(['/d/a.hwp', '/d/b.hwp'], { '/d/a.hwp': bytes(1), '/d/b.hwp': bytes(1) });
    const before = dirtyFlags(shell).length;
    await markDirty(true);
    expect(dirtyFlags(shell).slice(before)).toEqual([true]);
    expect(allByTestId('dirty-marker').map((marker) => marker.hidden)).toEqual([true, false]);

    await click('save-button');
    expect(shell.callsOf('save_over')[0].headers).toEqual({ 'x-path': '%2Fd%2Fb.hwp' });
    expect(dirtyFlags(shell).at(-1)).toBe(false);
    expect((byTestId('dirty-toggle') as HTMLInputElement).checked).toBe(false);
    expect(toasts()).toEqual(['b.hwp에 저장했어요.']);
  });

  it('keeps the document dirty when saving fails', async () => {
    const { shell } = await start(['/d/a.hwp'], { '/d/a.hwp': bytes(1) });
    shell.respond('save_over', () => {
      throw '파일을 쓰지 못했어요.';
    });
    await markDirty(true);
    await click('save-button');
    expect(toasts()).toEqual(['파일을 쓰지 못했어요.']);
    expect(dirtyFlags(shell).at(-1)).toBe(true);
  });

  it('saves as a new file with the same bytes and then overwrites that file', async () => {
    const original = bytes(2, 7, 7);
    const { shell } = await start(['/d/a.hwp'], { '/d/a.hwp': original });
    shell.respond('save_as', () => '/e/새 이름.hwpx');
    await click('save-as-button');
    const saveAs = shell.callsOf('save_as')[0];
    expect(saveAs.headers).toEqual({ 'x-name': 'a.hwpx' });
    expect([...(saveAs.body as Uint8Array)]).toEqual([2, 7, 7]);
    expect(tabNames()).toEqual(['새 이름.hwpx']);
    expect(shell.titles.at(-1)).toBe('새 이름.hwpx - 퀘도란');

    await click('save-button');
    expect(shell.callsOf('save_over')[0].headers).toEqual({ 'x-path': '%2Fe%2F%EC%83%88%20%EC%9D%B4%EB%A6%84.hwpx' });
  });

  it('exports a summary PDF without touching the document', async () => {
    const { shell, exported } = await start(['/d/a.hwp'], { '/d/a.hwp': bytes(1, 2) });
    shell.respond('save_as', () => '/d/a.pdf');
    await markDirty(true);
    await click('export-pdf-button');
    expect(exported).toEqual([{ name: 'a.hwp', path: '/d/a.hwp', size: 2, format: 'HWP 5' }]);
    const call = shell.callsOf('save_as')[0];
    expect(call.headers).toEqual({ 'x-name': 'a.pdf' });
    expect([...(call.body as Uint8Array)]).toEqual([0x25, 0x50, 0x44, 0x46]);
    expect(byTestId('document-path').textContent).toBe('/d/a.hwp');
    expect(dirtyFlags(shell).at(-1)).toBe(true);
  });

  it('lists, opens and clears recent documents', async () => {
    const { shell } = await start([]);
    shell.respond('recent_list', () => [{ key: '/d/최근.hwp', name: '최근.hwp', openedAt: 1 }]);
    await click('recent-button');
    expect(byTestId('recent-panel').hidden).toBe(false);
    expect(allByTestId('recent-item').map((item) => item.dataset.key)).toEqual(['/d/최근.hwp']);
    await click('recent-item');
    expect(shell.callsOf('recent_open')[0].body).toEqual({ key: '/d/최근.hwp' });
    expect(byTestId('recent-panel').hidden).toBe(true);

    await click('recent-button');
    await click('recent-clear-button');
    expect(shell.commands()).toContain('recent_clear');
    expect(byTestId('recent-list').textContent).toBe('최근 문서가 없어요.');
    expect(shell.commands()).not.toContain('recent_remove');
  });

  it('shows why the recent list could not be loaded', async () => {
    const { shell } = await start([]);
    shell.respond('recent_list', () => {
      throw new Error('x');
    });
    await click('recent-button');
    expect(toasts()).toEqual(['최근 문서 목록을 불러오지 못했어요.']);
  });
});

describe('closing a window with unsaved changes', () => {
  async function startDirty(files: string[]) {
    const app = await start(files, Object.fromEntries(files.map((path) => [path, bytes(1)])));
    for (const tab of allByTestId('document-tab')) {
      tab.click();
      await flush();
      await markDirty(true);
    }
    return app;
  }

  const requestClose = async (shell: FakePageInterface) => {
    shell.emit('close-requested', 'window');
    await flush();
  };
  const dialogs = () => [...root.querySelectorAll('[role="dialog"]')];

  it('asks in an accessible modal dialog with focus inside', async () => {
    const { shell } = await startDirty(['/d/a.hwp']);
    await requestClose(shell);
    const [dialog] = dialogs();
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    const title = document.getElementById(dialog.getAttribute('aria-labelledby')!);
    expect(title?.textContent).toBeTruthy();
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect([...dialog.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['저장', '저장 안 함', '취소']);
  });

  it('discarding every document sends confirm_close and nothing else', async () => {
    const { shell } = await startDirty(['/d/a.hwp', '/d/b.hwp']);
    const sent = shell.calls.length;
    await requestClose(shell);
    await click('close-dialog-discard');
    await click('close-dialog-discard');
    expect(shell.commands().slice(sent)).toEqual(['confirm_close']);
  });

  it('saving on the way overwrites the file and still ends in confirm_close', async () => {
    const { shell } = await startDirty(['/d/a.hwp', '/d/b.hwp']);
    const sent = shell.calls.length;
    await requestClose(shell);
    await click('close-dialog-save');
    await click('close-dialog-discard');
    const commands = shell.commands().slice(sent);
    expect(commands.slice(0, 2)).toEqual(['save_over', 'confirm_close']);
    expect(shell.callsOf('save_over')[0].headers).toEqual({ 'x-path': '%2Fd%2Fa.hwp' });
  });

  const stops = [
    { title: 'Escape keeps the window', act: () => dialogs()[0].dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })) },
    { title: '취소 keeps the window', act: () => byTestId('close-dialog-cancel').click() },
  ];

  it.each(stops)('$title', async ({ act }) => {
    const { shell } = await startDirty(['/d/a.hwp', '/d/b.hwp']);
    const sent = shell.calls.length;
    await requestClose(shell);
    act();
    await flush();
    expect(dialogs()).toEqual([]);
    expect(shell.commands().slice(sent)).toEqual([]);
    expect(allByTestId('dirty-marker').map((marker) => marker.hidden)).toEqual([false, false]);
  });

  it('a failed save shows why and keeps the window, which the host still holds as unsaved', async () => {
    const { shell } = await startDirty(['/d/a.hwp', '/d/b.hwp']);
    shell.respond('save_over', (call) => {
      if (call.headers['x-path'] === '%2Fd%2Fb.hwp') throw '파일을 쓰지 못했어요.';
      return null;
    });
    const sent = shell.calls.length;
    await requestClose(shell);
    await click('close-dialog-save');
    await click('close-dialog-save');
    expect(dialogs()).toEqual([]);
    expect(toasts()).toEqual(['a.hwp에 저장했어요.', '파일을 쓰지 못했어요.']);
    expect(shell.commands().slice(sent)).toEqual(['save_over', 'save_over']);
    expect(allByTestId('dirty-marker').map((marker) => marker.hidden)).toEqual([true, false]);
    expect(dirtyFlags(shell).at(-1)).toBe(true);
  });

  it('ignores a second close request while asking', async () => {
    const { shell } = await startDirty(['/d/a.hwp']);
    await requestClose(shell);
    await requestClose(shell);
    expect(dialogs()).toHaveLength(1);
    await click('close-dialog-discard');
    expect(shell.callsOf('confirm_close')).toHaveLength(1);
  });

  it('closes at once when nothing is unsaved', async () => {
    const { shell } = await start(['/d/a.hwp'], { '/d/a.hwp': bytes(1) });
    await requestClose(shell);
    expect(dialogs()).toEqual([]);
    expect(shell.callsOf('confirm_close')).toHaveLength(1);
  });
});
