// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EditorHost } from '../../src/host/editor-host';
import { HostBridge } from '../../src/host/host-bridge';
import { listenMenuCommands } from '../../src/host/menu-commands';
import { windowTitle } from '../../src/host/window-title';
import { FakePageInterface, flush } from './support/fake-page-interface';

afterEach(() => {
  vi.restoreAllMocks();
});

function setup() {
  const shell = new FakePageInterface();
  const messages: string[] = [];
  const host = new EditorHost(new HostBridge(shell), (message) => messages.push(message));
  return { shell, host, messages };
}

describe('EditorHost tab listener', () => {
  it('sends set_dirty with whether any document is dirty, on every change', async () => {
    const { shell, host } = setup();
    host.tabsChanged([{ dirty: false }], 'a.hwp');
    host.tabsChanged([{ dirty: false }, { dirty: true }], 'b.hwp');
    host.tabsChanged([{ dirty: true }, { dirty: true }], 'b.hwp');
    host.tabsChanged([], null);
    await flush();
    expect(shell.callsOf('set_dirty').map((call) => call.body)).toEqual([
      { dirty: false },
      { dirty: true },
      { dirty: true },
      { dirty: false },
    ]);
    expect(shell.titles).toEqual(['a.hwp - 퀘도란', 'b.hwp - 퀘도란', 'b.hwp - 퀘도란', '퀘도란']);
  });

  it('holds the flag while a close is settled and sends it afterwards only if it changed', async () => {
    const { shell, host } = setup();
    host.tabsChanged([{ dirty: true }, { dirty: true }], 'a.hwp');
    host.holdDirtyReports();
    host.tabsChanged([{ dirty: false }, { dirty: true }], 'b.hwp');
    host.resumeDirtyReports();
    host.holdDirtyReports();
    host.tabsChanged([{ dirty: false }, { dirty: false }], 'b.hwp');
    await flush();
    expect(shell.callsOf('set_dirty').map((call) => call.body)).toEqual([{ dirty: true }]);
    expect(shell.titles.at(-1)).toBe('b.hwp - 퀘도란');
    host.resumeDirtyReports();
    await flush();
    expect(shell.callsOf('set_dirty').map((call) => call.body)).toEqual([{ dirty: true }, { dirty: false }]);
  });

  it('ignores a failed set_dirty', async () => {
    const { shell, host, messages } = setup();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    shell.respond('set_dirty', () => {
      throw 'no';
    });
    host.tabsChanged([{ dirty: true }], 'a.hwp');
    host.tabsChanged([{ dirty: true }], 'a.hwp');
    await flush();
    expect(shell.callsOf('set_dirty')).toHaveLength(2);
    expect(messages).toEqual([]);
  });
});

describe('windowTitle', () => {
  it.each([
    { name: '보고서.hwp', title: '보고서.hwp - 퀘도란' },
    { name: '빈 문서 1', title: '빈 문서 1 - 퀘도란' },
    { name: null, title: '퀘도란' },
  ])('$name → $title', ({ name, title }) => {
    expect(windowTitle(name)).toBe(title);
  });
});

describe('EditorHost commands', () => {
  const cases = [
    { command: 'pick_open_file', run: (h: EditorHost) => h.pickOpenFile(), fallback: '파일을 고르지 못했어요.' },
    { command: 'new_window', run: (h: EditorHost) => h.newWindow(), fallback: '새 창을 열지 못했어요.' },
    { command: 'recent_open', run: (h: EditorHost) => h.recentOpen('/d/a.hwp'), fallback: '최근 문서를 열지 못했어요.' },
  ];

  it.each(cases)('$command shows the host message, or its own sentence', async ({ command, run, fallback }) => {
    for (const [error, shown] of [
      ['새 창을 열지 못했어요: display gone', '새 창을 열지 못했어요: display gone'],
      [new Error('x'), fallback],
      [undefined, fallback],
    ] as const) {
      const { shell, host, messages } = setup();
      shell.respond(command, () => {
        throw error;
      });
      expect(await run(host)).toBe(false);
      expect(messages).toEqual([shown]);
    }
  });

  it.each(cases)('$command succeeds quietly', async ({ command, run }) => {
    const { shell, host, messages } = setup();
    expect(await run(host)).toBe(true);
    expect(shell.commands()).toEqual([command]);
    expect(messages).toEqual([]);
  });

  it('sends recent_open with the entry key', async () => {
    const { shell, host } = setup();
    await host.recentOpen('C:\\문서\\a.hwp');
    expect(shell.callsOf('recent_open')[0].body).toEqual({ key: 'C:\\문서\\a.hwp' });
  });

  it('hands recent_list and recent_clear failures back to the caller', async () => {
    const { shell, host, messages } = setup();
    shell.respond('recent_list', () => Promise.reject('목록 오류'));
    shell.respond('recent_clear', () => Promise.reject('지우기 오류'));
    await expect(host.recentList()).rejects.toBe('목록 오류');
    await expect(host.recentClear()).rejects.toBe('지우기 오류');
    expect(messages).toEqual([]);
  });

  it('lists the recent entries and drops malformed ones', async () => {
    const { shell, host } = setup();
    const good = { key: '/d/a.hwp', name: 'a.hwp', openedAt: 1700000000000 };
    shell.respond('recent_list', () => [good, { key: '/d/b.hwp' }, 'x']);
    expect(await host.recentList()).toEqual([good]);
  });
});

describe('listenMenuCommands', () => {
  it('subscribes to native-menu-command and passes command names on', async () => {
    const shell = new FakePageInterface();
    const run = vi.fn();
    await listenMenuCommands(new HostBridge(shell), run);
    expect(shell.listening('native-menu-command')).toBe(true);
    shell.emit('native-menu-command', 'save');
    shell.emit('native-menu-command', { id: 'save' });
    expect(run.mock.calls).toEqual([['save']]);
  });
});
