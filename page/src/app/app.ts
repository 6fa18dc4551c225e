import {
  createCloseCoordinator,
  listenCloseRequested,
  type SaveOutcome,
} from '../host/close-coordinator';
import { EditorHost } from '../host/editor-host';
import { extensionOf } from '../host/file-names';
import { HostBridge } from '../host/host-bridge';
import { listenMenuCommands } from '../host/menu-commands';
import {
  receiveOpenRequests,
  type IncomingDocument,
  type OpenRequestSession,
} from '../host/open-requests';
import { installedPageInterface, type PageInterface } from '../host/page-interface';
import { createHostSaveSink, SAVE_FAILED_MESSAGE, type SaveIntent } from '../host/save-sink';
import { askAboutUnsavedDocument } from './close-dialog';
import { DocumentStore, type ShellDocument } from './document-store';
import { lazyEngine, type EngineLoader } from './engine-format';
import { exportSummaryPdf, type PdfExporter } from './pdf-summary';
import { createRecentPanel } from './recent-panel';
import { createToastRegion } from './toasts';
import { applyDeferredStyleSheets } from './deferred-styles';
import { createDocumentView } from './document-view';
import './app.css';

export const BLANK_NOT_SAVABLE_MESSAGE = '빈 문서는 아직 저장할 수 없어요.';
export const PDF_FAILED_MESSAGE = 'PDF를 만들지 못했어요.';
/** How long the interface waits for the documents queued before frontend_ready to be read. */
export const QUEUED_READ_WAIT_MS = 50;

export interface AppOptions {
  /** The shell's page interface; the installed one by default. */
  pageInterface?: PageInterface;
  /** Loads the engine; on demand from the engine chunk by default. */
  engine?: EngineLoader;
  /** Makes the summary PDF; on demand from the PDF chunk by default. */
  exportPdf?: PdfExporter;
}

const COMMANDS = ['open', 'new-window', 'recent', 'save', 'save-as', 'export-pdf'] as const;
type CommandId = (typeof COMMANDS)[number];

/**
 * Starts the document shell in `root`: the window's documents as tabs with their name, path,
 * size and format, and the file commands. Resolves once the documents the host had queued for
 * the window are read (or a blank document stands in for them).
 */
export async function startApp(root: HTMLElement, options: AppOptions = {}): Promise<void> {
  const doc = root.ownerDocument;
  const bridge = new HostBridge(options.pageInterface ?? installedPageInterface(doc.defaultView ?? window));
  const engine = lazyEngine(options.engine);
  const exportPdf = options.exportPdf ?? exportSummaryPdf;

  const store = new DocumentStore();
  const toasts = createToastRegion(doc);
  const notify = (message: string) => toasts.show(message);

  const detectFormat = async (document: ShellDocument) => {
    try {
      const client = await engine();
      store.setFormat(document.key, { kind: 'known', format: client.detectFormat(document.bytes!) });
    } catch (error) {
      console.error('[퀘도란] the engine could not tell the format:', error);
      store.setFormat(document.key, { kind: 'failed' });
    }
  };

  const addIncoming = (incoming: IncomingDocument) => {
    // A blank document nobody touched gives way to the document that was asked for.
    for (const existing of [...store.documents()]) {
      if (!existing.bytes && !existing.dirty) store.remove(existing.key);
    }
    const added = store.add({ name: incoming.name, hostPath: incoming.path, bytes: incoming.bytes });
    void detectFormat(added);
  };

  // The host hears from the page before anything else is built: the subscription to "open-file"
  // and frontend_ready go out first, and the rest of the interface is made while they travel.
  // No answer is looked at before this function first waits, so every listener below is in place
  // by the time a document arrives.
  const opening: Promise<OpenRequestSession> = receiveOpenRequests(bridge, { onDocument: addIncoming, notify });
  const editorHost = new EditorHost(bridge, notify);
  const sink = createHostSaveSink(bridge, {
    activeDocument: () => {
      const active = store.active();
      if (!active) return null;
      return {
        name: active.name,
        hostPath: active.hostPath,
        trackHostPath: (path) => store.trackHostPath(active.key, path),
      };
    },
    notify,
  });

  let blankCounter = 0;
  let delivering = false;

  async function saveDocument(key: number, intent: Exclude<SaveIntent, 'export'>): Promise<SaveOutcome> {
    const target = store.get(key);
    if (!target) return { ok: false, reason: SAVE_FAILED_MESSAGE };
    if (!target.bytes) {
      notify(BLANK_NOT_SAVABLE_MESSAGE);
      return { ok: false, reason: BLANK_NOT_SAVABLE_MESSAGE };
    }
    store.activate(key);
    const outcome = await sink.deliver({
      bytes: target.bytes,
      fileName: intent === 'save' ? target.name : saveAsName(target),
      mime: mimeOf(saveAsName(target)),
      intent,
    });
    if (!outcome.ok) return outcome;
    store.setDirty(key, false);
    return { ok: true };
  }

  async function exportActiveAsPdf(): Promise<void> {
    const active = store.active();
    if (!active) return;
    let pdf: Uint8Array;
    try {
      pdf = await exportPdf({
        name: active.name,
        path: active.hostPath,
        size: active.bytes?.byteLength ?? 0,
        format: view.formatText(active),
      });
    } catch (error) {
      console.error('[퀘도란] the PDF could not be made:', error);
      notify(PDF_FAILED_MESSAGE);
      return;
    }
    await sink.deliver({
      bytes: pdf,
      fileName: `${stemOf(active.name)}.pdf`,
      mime: 'application/pdf',
      intent: 'export',
    });
  }

  const recent = createRecentPanel(doc, editorHost, notify);

  async function runCommand(command: CommandId): Promise<void> {
    const active = store.active();
    switch (command) {
      case 'open':
        await editorHost.pickOpenFile();
        return;
      case 'new-window':
        await editorHost.newWindow();
        return;
      case 'recent':
        await recent.toggle();
        view.render();
        return;
    }
    if (delivering || !active) return;
    delivering = true;
    view.render();
    try {
      if (command === 'export-pdf') await exportActiveAsPdf();
      else await saveDocument(active.key, command);
    } finally {
      delivering = false;
      view.render();
    }
  }

  const view = createDocumentView(doc, store, {
    run: (command) => void runCommand(command),
    setDirty: (key, dirty) => store.setDirty(key, dirty),
    busy: () => delivering,
    recentOpen: () => recent.open,
  });

  store.subscribe(() => {
    view.render();
    editorHost.tabsChanged(store.documents(), store.active()?.name ?? null);
  });

  const coordinator = createCloseCoordinator({
    unsavedDocuments: () =>
      store.documents().filter((d) => d.dirty).map((d) => ({ id: d.key, name: d.name })),
    ask: (unsaved) => {
      store.activate(unsaved.id);
      return askAboutUnsavedDocument(root, unsaved.name);
    },
    save: (unsaved) => saveDocument(unsaved.id, 'save'),
    confirmClose: () => bridge.confirmClose(),
    // The host learns the close from confirm_close alone; a flag that changed meanwhile (a
    // document saved on the way) follows afterwards, for a window that stays.
    onSettling: () => editorHost.holdDirtyReports(),
    onSettled: () => editorHost.resumeDirtyReports(),
  });

  // Only "open-file" has to be in place before frontend_ready; the other two subscriptions
  // follow it instead of holding up the first answer.
  const closeSubscribed = listenCloseRequested(bridge, coordinator).catch((error: unknown) => {
    console.error('[퀘도란] close-requested could not be subscribed:', error);
  });
  const menuSubscribed = listenMenuCommands(bridge, (command) => {
    if ((COMMANDS as readonly string[]).includes(command)) void runCommand(command as CommandId);
  }).catch((error: unknown) => {
    console.warn('[퀘도란] native-menu-command could not be subscribed:', error);
  });

  // The window's first layout and paint keep the web process busy for tens of milliseconds, and
  // replies wait behind them. So the interface goes into the document only once the host has
  // answered frontend_ready, and, when documents were queued, once they are read or
  // QUEUED_READ_WAIT_MS have passed: a small document's bytes then need not wait behind the
  // first paint, and arrive in it; a large one goes on reading while the window draws.
  const session = await opening;
  if (session.queuedPaths.length > 0) {
    await Promise.race([session.settled(), new Promise((resolve) => setTimeout(resolve, QUEUED_READ_WAIT_MS))]);
  }
  applyDeferredStyleSheets(doc);
  root.classList.add('kv-app');
  root.style.fontFamily = "'Pretendard Variable', Pretendard, system-ui, sans-serif";
  root.replaceChildren(view.toolbar, recent.element, view.tabs, view.panel, toasts.element);
  view.render();
  await session.settled();
  await Promise.all([closeSubscribed, menuSubscribed]);
  if (store.documents().length === 0) {
    store.add({ name: `빈 문서 ${++blankCounter}`, hostPath: null, bytes: null });
  }
}

function stemOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

/** Save as keeps the bytes as they are, so the name takes the extension of their format. */
function saveAsName(document: ShellDocument): string {
  if (document.format.kind !== 'known') return document.name;
  const { format } = document.format;
  if (format === 'hwpx') return `${stemOf(document.name)}.hwpx`;
  if (format === 'hwp5' || format === 'hwp3') return `${stemOf(document.name)}.hwp`;
  return document.name;
}

function mimeOf(fileName: string): string {
  return extensionOf(fileName) === 'hwpx' ? 'application/hwp+zip' : 'application/x-hwp';
}
