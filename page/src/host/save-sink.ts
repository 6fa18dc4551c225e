import type { HostBridge } from './host-bridge';
import { extensionOf } from './file-names';
import { failureMessage, type Notify } from './messages';

export type SaveIntent = 'save' | 'save-as' | 'export';

/** A file the editor wants stored. */
export interface DeliverRequest {
  bytes: Uint8Array;
  fileName: string;
  mime: string;
  intent: SaveIntent;
}

export type DeliverOutcome = { ok: true; path: string } | { ok: false; reason: string };

/** The document a delivery belongs to, taken when the delivery starts. */
export interface SaveTarget {
  name: string;
  /** The host path the document was opened from or last saved to, if any. */
  hostPath: string | null;
  /** Makes `path` the document's host path; later saves overwrite it. */
  trackHostPath(path: string): void;
}

export interface HostSaveSinkDeps {
  activeDocument(): SaveTarget | null;
  notify: Notify;
}

export interface HostSaveSink {
  deliver(request: DeliverRequest): Promise<DeliverOutcome>;
}

export const SAVE_CANCELLED_MESSAGE = '저장을 취소했어요.';
export const SAVE_FAILED_MESSAGE = '파일을 저장하지 못했어요.';
const SAVED_SUFFIX = '에 저장했어요.';
const TRACKED_EXTENSIONS = new Set(['hwp', 'hwpx']);

/**
 * Stores delivered files through the host. A save of a document that has a host path with the
 * same extension overwrites that file (`save_over`); everything else goes through the host's save
 * dialog (`save_as`). Every outcome is shown to the user here, so callers only act on it.
 *
 * The target document is taken when the delivery starts: the dialog may stay open while the user
 * switches documents, and the saved path belongs to the document that was saved.
 */
export function createHostSaveSink(bridge: HostBridge, deps: HostSaveSinkDeps): HostSaveSink {
  const fail = (reason: string): DeliverOutcome => {
    deps.notify(reason);
    return { ok: false, reason };
  };

  return {
    async deliver(request) {
      const target = deps.activeDocument();
      const wanted = extensionOf(request.fileName);
      const overwrite =
        request.intent === 'save' &&
        target !== null &&
        target.hostPath !== null &&
        wanted !== '' &&
        extensionOf(target.hostPath) === wanted;
      try {
        if (overwrite) {
          const path = target.hostPath as string;
          await bridge.saveOver(request.bytes, path);
          deps.notify(target.name + SAVED_SUFFIX);
          return { ok: true, path };
        }
        const path = await bridge.saveAs(request.bytes, request.fileName);
        if (path === null) return fail(SAVE_CANCELLED_MESSAGE);
        deps.notify(path + SAVED_SUFFIX);
        if (request.intent !== 'export' && target && TRACKED_EXTENSIONS.has(extensionOf(path))) {
          target.trackHostPath(path);
        }
        return { ok: true, path };
      } catch (error) {
        console.warn('[퀘도란] saving failed:', error);
        return fail(failureMessage(error, SAVE_FAILED_MESSAGE));
      }
    },
  };
}
