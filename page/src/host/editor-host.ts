import type { HostBridge, RecentEntry } from './host-bridge';
import { failureMessage, type Notify } from './messages';
import { windowTitle } from './window-title';

export const PICK_FAILED_MESSAGE = '파일을 고르지 못했어요.';
export const NEW_WINDOW_FAILED_MESSAGE = '새 창을 열지 못했어요.';
export const RECENT_OPEN_FAILED_MESSAGE = '최근 문서를 열지 못했어요.';

/** What the host needs to know about one open document of the window. */
export interface TabState {
  dirty: boolean;
}

/**
 * The window's side of the host: it keeps the host's unsaved-changes flag and the window title in
 * step with the page's documents, and runs the file-picker, new-window and recent-list commands.
 */
export class EditorHost {
  private holding = false;
  /** The flag of the latest change, and the one last sent to the host. */
  private latestDirty: boolean | null = null;
  private sentDirty: boolean | null = null;

  constructor(
    private readonly bridge: HostBridge,
    private readonly notify: Notify,
  ) {}

  /**
   * Call every time the window's documents or their states change. The host holds back a close
   * of the window only while the last flag it got says "dirty", so each change is sent; a failed
   * send is not retried (the next change sends again).
   */
  tabsChanged(tabs: readonly TabState[], activeName: string | null): void {
    const dirty = tabs.some((tab) => tab.dirty);
    this.latestDirty = dirty;
    if (!this.holding) this.sendDirty(dirty);
    this.bridge.setTitle(windowTitle(activeName)).catch((error: unknown) => {
      console.warn('[퀘도란] the window title could not be set:', error);
    });
  }

  /**
   * While the page settles its documents before a close, the flag stays with the host as it
   * is: a close that goes ahead is confirmed without a last flag, and one that is called off
   * reports the state it left behind (`resumeDirtyReports`).
   */
  holdDirtyReports(): void {
    this.holding = true;
  }

  resumeDirtyReports(): void {
    this.holding = false;
    if (this.latestDirty !== null && this.latestDirty !== this.sentDirty) {
      this.sendDirty(this.latestDirty);
    }
  }

  private sendDirty(dirty: boolean): void {
    this.sentDirty = dirty;
    this.bridge.setDirty(dirty).catch((error: unknown) => {
      console.warn('[퀘도란] set_dirty failed:', error);
    });
  }

  /** Shows the host's open dialog; a chosen file arrives in a window of its own. */
  async pickOpenFile(): Promise<boolean> {
    return this.run(() => this.bridge.pickOpenFile(), PICK_FAILED_MESSAGE);
  }

  async newWindow(): Promise<boolean> {
    return this.run(() => this.bridge.newWindow(), NEW_WINDOW_FAILED_MESSAGE);
  }

  async recentOpen(key: string): Promise<boolean> {
    return this.run(() => this.bridge.recentOpen(key), RECENT_OPEN_FAILED_MESSAGE);
  }

  /** Failures go back to the caller, which knows where the list was to be shown. */
  recentList(): Promise<RecentEntry[]> {
    return this.bridge.recentList();
  }

  /** Failures go back to the caller. */
  recentClear(): Promise<void> {
    return this.bridge.recentClear();
  }

  private async run(command: () => Promise<void>, fallback: string): Promise<boolean> {
    try {
      await command();
      return true;
    } catch (error) {
      this.notify(failureMessage(error, fallback));
      return false;
    }
  }
}
