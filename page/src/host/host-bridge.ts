import type { PageInterface, Unlisten } from './page-interface';

/** One entry of the host's recent-documents list, newest first. */
export interface RecentEntry {
  key: string;
  name: string;
  openedAt: number;
}

/**
 * The page's only road to the native host: one typed call per host command and one subscription
 * per host event, all over the shell's page interface. Errors are passed on as the host sent them
 * (a string for every host message), so that callers can tell a host sentence from anything else.
 *
 * `recent_remove` is deliberately absent: the page never removes single recent entries.
 */
export class HostBridge {
  private readySent = false;

  constructor(private readonly shell: PageInterface) {}

  /** Sends `frontend_ready` (once per page) and answers the display paths queued for this window. */
  async frontendReady(): Promise<string[]> {
    if (this.readySent) throw new Error('frontend_ready was already sent by this page');
    this.readySent = true;
    const answer = await this.shell.invoke('frontend_ready');
    if (!Array.isArray(answer)) return [];
    return answer.filter((path): path is string => typeof path === 'string');
  }

  async readFile(path: string): Promise<Uint8Array> {
    return asBytes(await this.shell.invoke('read_file', { path }));
  }

  async pickOpenFile(): Promise<void> {
    await this.shell.invoke('pick_open_file');
  }

  /** Answers the display path of the saved file, or null when the user cancelled the dialog. */
  async saveAs(bytes: Uint8Array, fileName: string): Promise<string | null> {
    const answer = await this.shell.invoke('save_as', bytes, {
      headers: { 'x-name': encodeURIComponent(fileName) },
    });
    if (answer === null || typeof answer === 'string') return answer;
    throw new Error('save_as answered neither a path nor null');
  }

  async saveOver(bytes: Uint8Array, path: string): Promise<void> {
    await this.shell.invoke('save_over', bytes, {
      headers: { 'x-path': encodeURIComponent(path) },
    });
  }

  async setDirty(dirty: boolean): Promise<void> {
    await this.shell.invoke('set_dirty', { dirty });
  }

  async confirmClose(): Promise<void> {
    await this.shell.invoke('confirm_close');
  }

  async newWindow(): Promise<void> {
    await this.shell.invoke('new_window');
  }

  async recentList(): Promise<RecentEntry[]> {
    const answer = await this.shell.invoke('recent_list');
    if (!Array.isArray(answer)) throw new Error('recent_list answered no list');
    return answer.filter(isRecentEntry);
  }

  async recentOpen(key: string): Promise<void> {
    await this.shell.invoke('recent_open', { key });
  }

  async recentClear(): Promise<void> {
    await this.shell.invoke('recent_clear');
  }

  /** "open-file": a display path routed to this window after its page became ready. */
  onOpenFile(handler: (path: string) => void): Promise<Unlisten> {
    return this.shell.listen('open-file', (payload) => {
      if (typeof payload === 'string') handler(payload);
      else console.warn('[퀘도란] open-file without a path was ignored');
    });
  }

  /** "close-requested": the payload carries nothing the page needs. */
  onCloseRequested(handler: () => void): Promise<Unlisten> {
    return this.shell.listen('close-requested', () => handler());
  }

  onMenuCommand(handler: (command: unknown) => void): Promise<Unlisten> {
    return this.shell.listen('native-menu-command', handler);
  }

  setTitle(title: string): Promise<void> {
    return this.shell.setTitle(title);
  }
}

function asBytes(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer || Object.prototype.toString.call(answer) === '[object ArrayBuffer]') {
    return new Uint8Array(answer as ArrayBuffer);
  }
  if (ArrayBuffer.isView(answer)) {
    return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  }
  throw new Error('read_file answered no bytes');
}

function isRecentEntry(value: unknown): value is RecentEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.key === 'string' &&
    typeof entry.name === 'string' &&
    typeof entry.openedAt === 'number'
  );
}
