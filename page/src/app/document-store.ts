import { fileNameOf } from '../host/file-names';
import type { DocumentFormat } from './engine-format';

export type FormatState =
  | { kind: 'none' }
  | { kind: 'detecting' }
  | { kind: 'known'; format: DocumentFormat }
  | { kind: 'failed' };

/** One open document of the window, as the shell shows it in a tab. */
export interface ShellDocument {
  /** Unique within the page; names the tab. */
  readonly key: number;
  name: string;
  /** The host path the document was opened from or last saved to. */
  hostPath: string | null;
  /** The document as read; null for a blank document, which has no bytes yet. */
  readonly bytes: Uint8Array | null;
  format: FormatState;
  /** Whether the document has unsaved changes. */
  dirty: boolean;
}

export interface NewDocument {
  name: string;
  hostPath: string | null;
  bytes: Uint8Array | null;
}

/**
 * The window's documents and which one is active. Every change notifies the listeners, which
 * keep the view, the window title and the host's unsaved-changes flag in step.
 */
export class DocumentStore {
  private readonly docs: ShellDocument[] = [];
  private activeKey: number | null = null;
  private nextKey = 1;
  private readonly listeners = new Set<() => void>();

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  documents(): readonly ShellDocument[] {
    return this.docs;
  }

  get(key: number): ShellDocument | undefined {
    return this.docs.find((doc) => doc.key === key);
  }

  active(): ShellDocument | null {
    return this.activeKey === null ? null : (this.get(this.activeKey) ?? null);
  }

  /** Adds a document and makes it the active one. */
  add(document: NewDocument): ShellDocument {
    const doc: ShellDocument = {
      key: this.nextKey++,
      ...document,
      format: { kind: document.bytes ? 'detecting' : 'none' },
      dirty: false,
    };
    this.docs.push(doc);
    this.activeKey = doc.key;
    this.changed();
    return doc;
  }

  remove(key: number): void {
    const index = this.docs.findIndex((doc) => doc.key === key);
    if (index < 0) return;
    this.docs.splice(index, 1);
    if (this.activeKey === key) {
      const next = this.docs[Math.min(index, this.docs.length - 1)];
      this.activeKey = next ? next.key : null;
    }
    this.changed();
  }

  activate(key: number): void {
    if (this.activeKey === key || !this.get(key)) return;
    this.activeKey = key;
    this.changed();
  }

  setDirty(key: number, dirty: boolean): void {
    this.update(key, (doc) => {
      if (doc.dirty === dirty) return false;
      doc.dirty = dirty;
      return true;
    });
  }

  setFormat(key: number, format: FormatState): void {
    this.update(key, (doc) => {
      doc.format = format;
      return true;
    });
  }

  /** The document now lives at `path` (a save under a new name): later saves overwrite it. */
  trackHostPath(key: number, path: string): void {
    this.update(key, (doc) => {
      doc.hostPath = path;
      doc.name = fileNameOf(path);
      return true;
    });
  }

  private update(key: number, change: (doc: ShellDocument) => boolean): void {
    const doc = this.get(key);
    if (doc && change(doc)) this.changed();
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
