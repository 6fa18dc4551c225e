import type { HostBridge } from './host-bridge';
import { fileNameOf } from './file-names';
import { failureMessage, type Notify } from './messages';
import type { Unlisten } from './page-interface';

/** A document the host handed to this window, read and ready for the page. */
export interface IncomingDocument {
  /** Counts from 1 within the page. */
  id: number;
  name: string;
  path: string;
  bytes: Uint8Array;
}

export interface OpenRequestHandlers {
  onDocument(document: IncomingDocument): void;
  notify: Notify;
}

export interface OpenRequestSession {
  /** The paths the host had queued for this window, in the order it answered them. */
  readonly queuedPaths: readonly string[];
  /** Resolves when every path received so far has been read (or has failed). */
  settled(): Promise<void>;
  stop(): Promise<void>;
}

export const READ_FAILED_MESSAGE = '파일을 읽지 못했어요.';

/**
 * Subscribes to "open-file" and only then sends `frontend_ready`, so that each path routed to the
 * window arrives exactly once: either in the answer or as an event. The page interface keeps a
 * command behind every subscription asked for before it, so `frontend_ready` goes out at once,
 * without waiting for the subscription's answer, and the two travel together. Every path is read
 * with `read_file`, one after another and in arrival order; an event that comes before the answer
 * (the two travel separately) waits behind the queued paths, which the host routed earlier.
 * A failed read is reported and the remaining paths are still read.
 *
 * Resolves once `frontend_ready` has answered; the queued paths may still be reading then.
 * When `frontend_ready` itself fails, the page goes on as if nothing had been queued; when the
 * subscription fails, it is logged and the paths of the answer are still read.
 */
export async function receiveOpenRequests(
  bridge: HostBridge,
  handlers: OpenRequestHandlers,
): Promise<OpenRequestSession> {
  let nextId = 1;
  let tail: Promise<void> = Promise.resolve();
  let answered = false;
  const heldBack: string[] = [];

  const readInTurn = (path: string): void => {
    tail = tail.then(async () => {
      let bytes: Uint8Array;
      try {
        bytes = await bridge.readFile(path);
      } catch (error) {
        console.warn('[퀘도란] read_file failed:', path, error);
        handlers.notify(failureMessage(error, READ_FAILED_MESSAGE));
        return;
      }
      try {
        handlers.onDocument({ id: nextId++, name: fileNameOf(path), path, bytes });
      } catch (error) {
        console.error('[퀘도란] an opened document could not be shown:', error);
      }
    });
  };

  const subscribed: Promise<Unlisten> = bridge.onOpenFile((path) => {
    if (answered) readInTurn(path);
    else heldBack.push(path);
  });
  const ready = bridge.frontendReady();

  let unlisten: Unlisten = async () => {};
  try {
    unlisten = await subscribed;
  } catch (error) {
    console.error('[퀘도란] open-file could not be subscribed:', error);
  }
  let queuedPaths: string[] = [];
  try {
    queuedPaths = await ready;
  } catch (error) {
    console.error('[퀘도란] frontend_ready failed:', error);
  }
  answered = true;
  for (const path of [...queuedPaths, ...heldBack.splice(0)]) readInTurn(path);

  return {
    queuedPaths,
    settled: () => tail,
    stop: unlisten,
  };
}
