// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HostBridge } from '../../src/host/host-bridge';
import {
  createHostSaveSink,
  type DeliverRequest,
  type SaveIntent,
  type SaveTarget,
} from '../../src/host/save-sink';
import { bytes, deferred, FakePageInterface } from './support/fake-page-interface';

afterEach(() => {
  vi.restoreAllMocks();
});

interface TrackedDocument extends SaveTarget {
  tracked: string[];
}

function documentAt(name: string, hostPath: string | null): TrackedDocument {
  const doc: TrackedDocument = {
    name,
    hostPath,
    tracked: [],
    trackHostPath(path) {
      doc.tracked.push(path);
      doc.hostPath = path;
    },
  };
  return doc;
}

function setup(active: TrackedDocument | null) {
  const shell = new FakePageInterface();
  const messages: string[] = [];
  let current = active;
  const sink = createHostSaveSink(new HostBridge(shell), {
    activeDocument: () => current,
    notify: (message) => messages.push(message),
  });
  return { shell, sink, messages, switchTo: (doc: TrackedDocument | null) => (current = doc) };
}

const request = (fileName: string, intent: SaveIntent, body = bytes(1, 2, 3)): DeliverRequest => ({
  bytes: body,
  fileName,
  intent,
  mime: 'application/octet-stream',
});

describe('createHostSaveSink: which command stores the file', () => {
  const cases: { title: string; hostPath: string | null; fileName: string; intent: SaveIntent; command: string }[] = [
    { title: 'save over the tracked file', hostPath: '/d/보고서.hwp', fileName: '보고서.hwp', intent: 'save', command: 'save_over' },
    { title: 'extensions compared without case', hostPath: '/d/OLD.HWPX', fileName: 'old.hwpx', intent: 'save', command: 'save_over' },
    { title: 'another extension asks for a name', hostPath: '/d/a.hwp', fileName: 'a.hwpx', intent: 'save', command: 'save_as' },
    { title: 'save as always asks', hostPath: '/d/a.hwp', fileName: 'a.hwp', intent: 'save-as', command: 'save_as' },
    { title: 'export always asks', hostPath: '/d/a.hwp', fileName: 'a.hwp', intent: 'export', command: 'save_as' },
    { title: 'no tracked path asks', hostPath: null, fileName: 'a.hwp', intent: 'save', command: 'save_as' },
    { title: 'a dot in a folder is no extension', hostPath: '/d.hwp/readme', fileName: 'x.hwp', intent: 'save', command: 'save_as' },
  ];

  it.each(cases)('$title', async ({ hostPath, fileName, intent, command }) => {
    const { shell, sink } = setup(documentAt('문서', hostPath));
    shell.respond('save_as', () => '/d/chosen.hwp');
    const body = bytes(9, 8, 7);
    await sink.deliver(request(fileName, intent, body));
    expect(shell.commands()).toEqual([command]);
    expect(shell.calls[0].body).toBe(body);
  });

  it('asks for a name when there is no active document', async () => {
    const { shell, sink } = setup(null);
    await sink.deliver(request('a.hwp', 'save'));
    expect(shell.commands()).toEqual(['save_as']);
  });
});

describe('createHostSaveSink: header encoding', () => {
  const cases = [
    { text: '/home/사용자/문서.hwp', encoded: '%2Fhome%2F%EC%82%AC%EC%9A%A9%EC%9E%90%2F%EB%AC%B8%EC%84%9C.hwp' },
    { text: 'my file #1.hwp', encoded: 'my%20file%20%231.hwp' },
    { text: "'()*!~-_.hwp", encoded: "'()*!~-_.hwp" },
    { text: 'C:\\docs\\a+b&c%.hwp', encoded: 'C%3A%5Cdocs%5Ca%2Bb%26c%25.hwp' },
  ];

  it.each(cases)('x-path of $text', async ({ text, encoded }) => {
    const { shell, sink } = setup(documentAt('문서.hwp', text));
    await sink.deliver(request('문서.hwp', 'save'));
    expect(shell.callsOf('save_over')[0].headers).toEqual({ 'x-path': encoded });
  });

  it.each(cases)('x-name of $text', async ({ text, encoded }) => {
    const { shell, sink } = setup(null);
    await sink.deliver(request(text, 'save-as'));
    expect(shell.callsOf('save_as')[0].headers).toEqual({ 'x-name': encoded });
  });

  it('fails cleanly on a name that cannot be encoded', async () => {
    const { shell, sink, messages } = setup(null);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const outcome = await sink.deliver(request('bad\uD800.hwp', 'save-as'));
    expect(outcome).toEqual({ ok: false, reason: '파일을 저장하지 못했어요.' });
    expect(messages).toEqual(['파일을 저장하지 못했어요.']);
    expect(shell.calls).toEqual([]);
  });
});

describe('createHostSaveSink: answers', () => {
  it('overwrites and names the document in the message', async () => {
    const doc = documentAt('보고서.hwp', '/d/보고서.hwp');
    const { sink, messages } = setup(doc);
    expect(await sink.deliver(request('보고서.hwp', 'save'))).toEqual({ ok: true, path: '/d/보고서.hwp' });
    expect(messages).toEqual(['보고서.hwp에 저장했어요.']);
    expect(doc.tracked).toEqual([]);
  });

  it('treats a cancelled dialog as a failure that says so', async () => {
    const doc = documentAt('a.hwp', null);
    const { shell, sink, messages } = setup(doc);
    shell.respond('save_as', () => null);
    expect(await sink.deliver(request('a.hwp', 'save'))).toEqual({ ok: false, reason: '저장을 취소했어요.' });
    expect(messages).toEqual(['저장을 취소했어요.']);
    expect(doc.tracked).toEqual([]);
  });

  const tracking: { intent: SaveIntent; answer: string; tracked: boolean }[] = [
    { intent: 'save-as', answer: '/d/새 문서.hwpx', tracked: true },
    { intent: 'save', answer: '/d/NEW.HWP', tracked: true },
    { intent: 'save-as', answer: '/d/요약.pdf', tracked: false },
    { intent: 'export', answer: '/d/x.hwp', tracked: false },
  ];

  it.each(tracking)('$intent answered $answer: tracked $tracked', async ({ intent, answer, tracked }) => {
    const doc = documentAt('a.hwp', '/d/a.hwp');
    const { shell, sink, messages } = setup(doc);
    shell.respond('save_as', () => answer);
    expect(await sink.deliver(request('a.hwpx', intent))).toEqual({ ok: true, path: answer });
    expect(messages).toEqual([`${answer}에 저장했어요.`]);
    expect(doc.tracked).toEqual(tracked ? [answer] : []);
  });

  it('gives the saved path to the document that was saved, not the one active afterwards', async () => {
    const saved = documentAt('a.hwp', null);
    const other = documentAt('b.hwp', null);
    const { shell, sink, switchTo } = setup(saved);
    const dialog = deferred<unknown>();
    shell.respond('save_as', () => dialog.promise);
    const delivering = sink.deliver(request('a.hwp', 'save-as'));
    switchTo(other);
    dialog.resolve('/d/a.hwp');
    await delivering;
    expect(saved.tracked).toEqual(['/d/a.hwp']);
    expect(other.tracked).toEqual([]);
  });

  const failures = [
    { command: 'save_over', hostPath: '/d/a.hwp', error: '파일을 쓰지 못했어요: No space left on device (os error 28)' as unknown, shown: '파일을 쓰지 못했어요: No space left on device (os error 28)' },
    { command: 'save_over', hostPath: '/d/a.hwp', error: new Error('x') as unknown, shown: '파일을 저장하지 못했어요.' },
    { command: 'save_as', hostPath: null, error: '저장할 수 있는 파일 이름이 아니에요.' as unknown, shown: '저장할 수 있는 파일 이름이 아니에요.' },
    { command: 'save_as', hostPath: null, error: 42 as unknown, shown: '파일을 저장하지 못했어요.' },
  ];

  it.each(failures)('$command failing with $error shows "$shown"', async ({ command, hostPath, error, shown }) => {
    const doc = documentAt('a.hwp', hostPath);
    const { shell, sink, messages } = setup(doc);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    shell.respond(command, () => {
      throw error;
    });
    expect(await sink.deliver(request('a.hwp', 'save'))).toEqual({ ok: false, reason: shown });
    expect(messages).toEqual([shown]);
    expect(doc.tracked).toEqual([]);
  });

  it('treats a save_as answer that is neither a path nor null as a failure', async () => {
    const { shell, sink, messages } = setup(documentAt('a.hwp', null));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    shell.respond('save_as', () => ({ path: '/x' }));
    expect((await sink.deliver(request('a.hwp', 'save'))).ok).toBe(false);
    expect(messages).toEqual(['파일을 저장하지 못했어요.']);
  });
});
