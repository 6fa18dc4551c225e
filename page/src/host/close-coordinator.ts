import type { HostBridge } from './host-bridge';
import type { Unlisten } from './page-interface';

/** The user's answer about one unsaved document. Closing the question counts as "keep". */
export type CloseChoice = 'save' | 'discard' | 'keep';

export type SaveOutcome = { ok: true } | { ok: false; reason: string };

export interface UnsavedDocument {
  id: number;
  name: string;
}

export interface CloseCoordinatorDeps {
  /** The window's documents that have unsaved changes, in tab order. */
  unsavedDocuments(): readonly UnsavedDocument[];
  /** Asks "저장" / "저장 안 함" / "취소" about one document. */
  ask(document: UnsavedDocument): Promise<CloseChoice>;
  /** Saves one document; a failure has already been shown to the user when this answers. */
  save(document: UnsavedDocument): Promise<SaveOutcome>;
  /** Lets the host close the window (`confirm_close`). */
  confirmClose(): Promise<void>;
  /** Told when a questioning starts and how it ended. */
  onSettling?(): void;
  onSettled?(outcome: 'closed' | 'kept'): void;
}

/** How one close request ended. */
export type CloseOutcome = 'closed' | 'kept' | 'ignored';

export interface CloseCoordinator {
  closeRequested(): Promise<CloseOutcome>;
  /** True while the questioning runs. */
  readonly busy: boolean;
}

/**
 * Settles the window's unsaved documents before the host may close it: asks about each in turn,
 * saves where asked, and confirms the close when every one was saved or discarded. A keep or a
 * failed save ends it with nothing sent, so the window stays open. Discarding leaves the
 * document's state alone: the window is about to go, and if the close does not happen the
 * changes are still there. A request that comes while the questioning runs is ignored.
 */
export function createCloseCoordinator(deps: CloseCoordinatorDeps): CloseCoordinator {
  let busy = false;

  async function settle(): Promise<'closed' | 'kept'> {
    for (const document of deps.unsavedDocuments()) {
      const choice = await deps.ask(document);
      if (choice === 'keep') return 'kept';
      if (choice === 'save') {
        const outcome = await deps.save(document);
        if (!outcome.ok) return 'kept';
      }
    }
    try {
      await deps.confirmClose();
    } catch (error) {
      console.error('[퀘도란] confirm_close failed:', error);
      return 'kept';
    }
    return 'closed';
  }

  return {
    get busy() {
      return busy;
    },
    async closeRequested() {
      if (busy) return 'ignored';
      busy = true;
      deps.onSettling?.();
      let outcome: 'closed' | 'kept' = 'kept';
      try {
        outcome = await settle();
      } catch (error) {
        console.error('[퀘도란] the close questioning stopped:', error);
      } finally {
        busy = false;
      }
      deps.onSettled?.(outcome);
      return outcome;
    },
  };
}

/** Subscribes to this window's "close-requested" (its payload carries nothing the page needs). */
export function listenCloseRequested(
  bridge: HostBridge,
  coordinator: CloseCoordinator,
): Promise<Unlisten> {
  return bridge.onCloseRequested(() => {
    void coordinator.closeRequested();
  });
}
