// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createCloseCoordinator,
  listenCloseRequested,
  type CloseChoice,
  type CloseCoordinatorDeps,
  type UnsavedDocument,
} from '../../src/host/close-coordinator';
import { HostBridge } from '../../src/host/host-bridge';
import { deferred, FakePageInterface, flush } from './support/fake-page-interface';

afterEach(() => {
  vi.restoreAllMocks();
});

const A = { id: 1, name: 'a.hwp' };
const B = { id: 2, name: 'b.hwpx' };

/** Answers the questions from a script; "save!" is a save that fails. */
function scripted(unsaved: UnsavedDocument[], answers: (CloseChoice | 'save!')[]) {
  const asked: string[] = [];
  const saved: string[] = [];
  let confirmed = 0;
  let turn = 0;
  let failNext = false;
  const deps: CloseCoordinatorDeps = {
    unsavedDocuments: () => unsaved,
    ask: async (doc) => {
      asked.push(doc.name);
      const answer = answers[turn++];
      failNext = answer === 'save!';
      return answer === 'save!' ? 'save' : answer;
    },
    save: async (doc) => {
      saved.push(doc.name);
      return failNext ? { ok: false, reason: '저장을 취소했어요.' } : { ok: true };
    },
    confirmClose: async () => {
      confirmed++;
    },
  };
  return { deps, asked, saved, confirmed: () => confirmed };
}

describe('createCloseCoordinator', () => {
  const cases: {
    title: string;
    unsaved: UnsavedDocument[];
    answers: (CloseChoice | 'save!')[];
    outcome: string;
    asked: string[];
    saved: string[];
  }[] = [
    { title: 'discard both', unsaved: [A, B], answers: ['discard', 'discard'], outcome: 'closed', asked: ['a.hwp', 'b.hwpx'], saved: [] },
    { title: 'save one, discard the other', unsaved: [A, B], answers: ['save', 'discard'], outcome: 'closed', asked: ['a.hwp', 'b.hwpx'], saved: ['a.hwp'] },
    { title: 'keep stops at once', unsaved: [A, B], answers: ['keep'], outcome: 'kept', asked: ['a.hwp'], saved: [] },
    { title: 'keep on the second', unsaved: [A, B], answers: ['save', 'keep'], outcome: 'kept', asked: ['a.hwp', 'b.hwpx'], saved: ['a.hwp'] },
    { title: 'a failed save stops', unsaved: [A, B], answers: ['save!'], outcome: 'kept', asked: ['a.hwp'], saved: ['a.hwp'] },
    { title: 'nothing unsaved closes', unsaved: [], answers: [], outcome: 'closed', asked: [], saved: [] },
  ];

  it.each(cases)('$title', async ({ unsaved, answers, outcome, asked, saved }) => {
    const script = scripted(unsaved, answers);
    expect(await createCloseCoordinator(script.deps).closeRequested()).toBe(outcome);
    expect(script.asked).toEqual(asked);
    expect(script.saved).toEqual(saved);
    expect(script.confirmed()).toBe(outcome === 'closed' ? 1 : 0);
  });

  it('ignores a close request while the questioning runs, and takes the next one after', async () => {
    const answer = deferred<CloseChoice>();
    const script = scripted([A], []);
    script.deps.ask = () => answer.promise;
    const coordinator = createCloseCoordinator(script.deps);

    const first = coordinator.closeRequested();
    expect(coordinator.busy).toBe(true);
    expect(await coordinator.closeRequested()).toBe('ignored');
    answer.resolve('keep');
    expect(await first).toBe('kept');
    expect(coordinator.busy).toBe(false);

    script.deps.ask = async () => 'discard';
    expect(await coordinator.closeRequested()).toBe('closed');
    expect(script.confirmed()).toBe(1);
  });

  it('keeps the window when confirm_close fails', async () => {
    const script = scripted([A], ['discard']);
    script.deps.confirmClose = () => Promise.reject('gone');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await createCloseCoordinator(script.deps).closeRequested()).toBe('kept');
  });
});

describe('listenCloseRequested', () => {
  it('starts the questioning on close-requested and sends confirm_close alone', async () => {
    const shell = new FakePageInterface();
    const bridge = new HostBridge(shell);
    const script = scripted([A], ['discard']);
    script.deps.confirmClose = () => bridge.confirmClose();
    await listenCloseRequested(bridge, createCloseCoordinator(script.deps));

    shell.emit('close-requested', 'window');
    await flush();
    expect(script.asked).toEqual(['a.hwp']);
    expect(shell.commands()).toEqual(['confirm_close']);
  });
});
