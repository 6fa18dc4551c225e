// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HostBridge } from '../../src/host/host-bridge';
import { receiveOpenRequests, type IncomingDocument } from '../../src/host/open-requests';
import { bytes, deferred, FakePageInterface, flush, type Deferred } from './support/fake-page-interface';

function setup(queued: string[]) {
  const shell = new FakePageInterface();
  shell.respond('frontend_ready', () => queued);
  const bridge = new HostBridge(shell);
  const documents: IncomingDocument[] = [];
  const messages: string[] = [];
  const start = () =>
    receiveOpenRequests(bridge, {
      onDocument: (doc) => documents.push(doc),
      notify: (message) => messages.push(message),
    });
  return { shell, bridge, documents, messages, start };
}

/** Answers each read_file with a promise the test settles, so it can see what runs when. */
function pendingReads(shell: FakePageInterface): Map<string, Deferred<unknown>> {
  const reads = new Map<string, Deferred<unknown>>();
  shell.respond('read_file', (call) => {
    const read = deferred<unknown>();
    reads.set((call.body as { path: string }).path, read);
    return read.promise;
  });
  return reads;
}

afterEach(() => {
  vi.restoreAllMocks();
});

const readPaths = (shell: FakePageInterface) =>
  shell.callsOf('read_file').map((call) => (call.body as { path: string }).path);

describe('receiveOpenRequests', () => {
  it('subscribes to open-file before sending frontend_ready, and sends it once', async () => {
    const { shell, bridge, start } = setup([]);
    await start();
    expect(shell.log.slice(0, 2)).toEqual(['listen:open-file', 'invoke:frontend_ready']);
    await expect(bridge.frontendReady()).rejects.toThrow();
    expect(shell.callsOf('frontend_ready')).toHaveLength(1);
  });

  it('reads the queued paths in order and names each document after its path', async () => {
    const { shell, documents, start } = setup(['/home/u/가.hwp', 'C:\\docs\\나.hwpx', '/tmp/다.hwp']);
    shell.respond('read_file', (call) => {
      const path = (call.body as { path: string }).path;
      return new TextEncoder().encode(path).buffer;
    });
    const session = await start();
    await session.settled();

    expect(session.queuedPaths).toEqual(['/home/u/가.hwp', 'C:\\docs\\나.hwpx', '/tmp/다.hwp']);
    expect(documents.map(({ id, name, path }) => ({ id, name, path }))).toEqual([
      { id: 1, name: '가.hwp', path: '/home/u/가.hwp' },
      { id: 2, name: '나.hwpx', path: 'C:\\docs\\나.hwpx' },
      { id: 3, name: '다.hwp', path: '/tmp/다.hwp' },
    ]);
    expect(new TextDecoder().decode(documents[1].bytes)).toBe('C:\\docs\\나.hwpx');
  });

  it('reads one path at a time, also when events arrive while a read runs', async () => {
    const { shell, documents, start } = setup(['/a.hwp', '/b.hwp']);
    const reads = pendingReads(shell);
    await start();
    await flush();
    expect(readPaths(shell)).toEqual(['/a.hwp']);

    shell.emit('open-file', '/c.hwp');
    shell.emit('open-file', '/d.hwp');
    await flush();
    expect(readPaths(shell)).toEqual(['/a.hwp']);

    for (const [done, next] of [
      ['/a.hwp', ['/a.hwp', '/b.hwp']],
      ['/b.hwp', ['/a.hwp', '/b.hwp', '/c.hwp']],
      ['/c.hwp', ['/a.hwp', '/b.hwp', '/c.hwp', '/d.hwp']],
    ] as const) {
      reads.get(done)!.resolve(bytes(1));
      await flush();
      expect(readPaths(shell)).toEqual(next);
    }
    reads.get('/d.hwp')!.resolve(bytes(1));
    await flush();
    expect(documents.map((doc) => [doc.id, doc.path])).toEqual([
      [1, '/a.hwp'],
      [2, '/b.hwp'],
      [3, '/c.hwp'],
      [4, '/d.hwp'],
    ]);
  });

  it('reads an event that overtook the frontend_ready answer after the queued paths', async () => {
    const shell = new FakePageInterface();
    const answer = deferred<unknown>();
    shell.respond('frontend_ready', () => answer.promise);
    shell.respond('read_file', () => bytes(7));
    const documents: IncomingDocument[] = [];
    const starting = receiveOpenRequests(new HostBridge(shell), {
      onDocument: (doc) => documents.push(doc),
      notify: () => {},
    });
    await flush();
    shell.emit('open-file', '/late.hwp');
    answer.resolve(['/queued.hwp']);
    await (await starting).settled();
    expect(documents.map((doc) => doc.path)).toEqual(['/queued.hwp', '/late.hwp']);
  });

  it('shows why a read failed and still reads the remaining paths', async () => {
    const { shell, documents, messages, start } = setup(['/1.hwp', '/2.hwp', '/3.hwp', '/4.hwp']);
    const failures: Record<string, unknown> = {
      '/1.hwp': '이 창에서 열지 않은 파일이에요.',
      '/3.hwp': new Error('transport broke'),
      '/4.hwp': { code: 5 },
    };
    shell.respond('read_file', (call) => {
      const path = (call.body as { path: string }).path;
      if (path in failures) throw failures[path];
      return bytes(1, 2);
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await (await start()).settled();

    expect(readPaths(shell)).toEqual(['/1.hwp', '/2.hwp', '/3.hwp', '/4.hwp']);
    expect(messages).toEqual(['이 창에서 열지 않은 파일이에요.', '파일을 읽지 못했어요.', '파일을 읽지 못했어요.']);
    expect(documents.map((doc) => [doc.id, doc.path])).toEqual([[1, '/2.hwp']]);
  });

  it('treats an answer that is not bytes as a failed read', async () => {
    const { shell, documents, messages, start } = setup(['/x.hwp']);
    shell.respond('read_file', () => ({ not: 'bytes' }));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await (await start()).settled();
    expect(documents).toEqual([]);
    expect(messages).toEqual(['파일을 읽지 못했어요.']);
  });

  it('ignores an open-file payload that is not a path', async () => {
    const { shell, start } = setup([]);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const session = await start();
    shell.emit('open-file', { path: '/x.hwp' });
    await session.settled();
    expect(shell.callsOf('read_file')).toEqual([]);
  });

  it('sends frontend_ready without waiting for the subscription to answer', async () => {
    // The page interface keeps a command behind the subscriptions asked for before it.
    const shell = new FakePageInterface();
    const subscribed = deferred<void>();
    const listen = shell.listen.bind(shell);
    shell.listen = async (event, handler) => {
      const unlisten = await listen(event, handler);
      await subscribed.promise;
      return unlisten;
    };
    shell.respond('frontend_ready', () => ['/q.hwp']);
    shell.respond('read_file', () => bytes(1));
    const documents: IncomingDocument[] = [];
    const starting = receiveOpenRequests(new HostBridge(shell), { onDocument: (d) => documents.push(d), notify: () => {} });
    await flush();
    expect(shell.log).toEqual(['listen:open-file', 'invoke:frontend_ready']);
    subscribed.resolve();
    await (await starting).settled();
    expect(documents.map((doc) => doc.path)).toEqual(['/q.hwp']);
  });

  it('still reads the answered paths when the subscription fails', async () => {
    const shell = new FakePageInterface();
    shell.listen = () => Promise.reject('no subscription');
    shell.respond('frontend_ready', () => ['/q.hwp']);
    shell.respond('read_file', () => bytes(1));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const documents: IncomingDocument[] = [];
    const session = await receiveOpenRequests(new HostBridge(shell), { onDocument: (d) => documents.push(d), notify: () => {} });
    await session.settled();
    expect(documents.map((doc) => doc.path)).toEqual(['/q.hwp']);
    expect(console.error).toHaveBeenCalled();
  });

  it('goes on with no documents when frontend_ready fails', async () => {
    const shell = new FakePageInterface();
    shell.respond('frontend_ready', () => {
      throw 'boom';
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const session = await receiveOpenRequests(new HostBridge(shell), {
      onDocument: () => {},
      notify: () => {},
    });
    expect(session.queuedPaths).toEqual([]);
    expect(shell.listening('open-file')).toBe(true);
  });
});
