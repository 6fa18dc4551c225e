import type { DocumentStore, ShellDocument } from './document-store';
import { formatLabel } from './engine-format';

export type ViewCommand = 'open' | 'new-window' | 'recent' | 'save' | 'save-as' | 'export-pdf';

export interface ViewActions {
  run(command: ViewCommand): void;
  setDirty(key: number, dirty: boolean): void;
  /** True while a save or export runs; the file commands wait for it. */
  busy(): boolean;
  recentOpen(): boolean;
}

const TOOLBAR: [ViewCommand, string, string][] = [
  ['open', '열기', 'open-button'],
  ['new-window', '새 창', 'new-window-button'],
  ['recent', '최근 문서', 'recent-button'],
  ['save', '저장', 'save-button'],
  ['save-as', '다른 이름으로 저장', 'save-as-button'],
  ['export-pdf', 'PDF로 내보내기', 'export-pdf-button'],
];
const NEEDS_DOCUMENT = new Set<ViewCommand>(['save', 'save-as', 'export-pdf']);

export interface DocumentView {
  toolbar: HTMLElement;
  tabs: HTMLElement;
  panel: HTMLElement;
  render(): void;
  formatText(document: ShellDocument): string;
}

/** The toolbar, the tab strip and the details of the active document. */
export function createDocumentView(
  doc: Document,
  store: DocumentStore,
  actions: ViewActions,
): DocumentView {
  const el = <K extends keyof HTMLElementTagNameMap>(tag: K, className: string, testid?: string) => {
    const element = doc.createElement(tag);
    element.className = className;
    if (testid) element.dataset.testid = testid;
    return element;
  };

  const toolbar = el('div', 'kv-toolbar', 'toolbar');
  toolbar.setAttribute('role', 'toolbar');
  toolbar.setAttribute('aria-label', '파일');
  const buttons = new Map<ViewCommand, HTMLButtonElement>();
  for (const [command, label, testid] of TOOLBAR) {
    const button = el('button', 'kv-button', testid);
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('click', () => actions.run(command));
    if (command === 'recent') button.setAttribute('aria-controls', 'kv-recent-panel');
    buttons.set(command, button);
    toolbar.append(button);
  }

  const tabs = el('div', 'kv-tabs', 'tab-list');
  tabs.setAttribute('role', 'tablist');
  tabs.setAttribute('aria-label', '열린 문서');
  tabs.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    const docs = store.documents();
    const index = docs.findIndex((d) => d.key === store.active()?.key);
    if (index < 0) return;
    const step = event.key === 'ArrowRight' ? 1 : -1;
    const next = docs[(index + step + docs.length) % docs.length];
    store.activate(next.key);
    tabElements.get(next.key)?.focus();
    event.preventDefault();
  });
  const tabElements = new Map<number, HTMLButtonElement>();

  const panel = el('section', 'kv-document', 'document-panel');
  panel.id = 'kv-document-panel';
  panel.setAttribute('role', 'tabpanel');

  const details = el('dl', 'kv-details');
  const field = (label: string, testid: string) => {
    const term = el('dt', 'kv-term');
    term.textContent = label;
    const value = el('dd', 'kv-value', testid);
    details.append(term, value);
    return value;
  };
  const nameValue = field('이름', 'document-name');
  const pathValue = field('경로', 'document-path');
  const sizeValue = field('크기', 'document-size');
  const formatValue = field('형식', 'document-format');

  const dirtyLabel = el('label', 'kv-dirty-toggle');
  const dirtyToggle = el('input', 'kv-checkbox', 'dirty-toggle');
  dirtyToggle.type = 'checkbox';
  dirtyLabel.append(dirtyToggle, doc.createTextNode(' 수정됨으로 표시'));
  dirtyToggle.addEventListener('change', () => {
    const active = store.active();
    if (active) actions.setDirty(active.key, dirtyToggle.checked);
  });

  const empty = el('p', 'kv-empty');
  empty.textContent = '문서를 여는 중이에요.';
  panel.append(details, dirtyLabel, empty);

  const formatText = (document: ShellDocument): string => {
    switch (document.format.kind) {
      case 'none':
        return '빈 문서';
      case 'detecting':
        return '확인하는 중이에요';
      case 'failed':
        return '확인하지 못했어요';
      case 'known':
        return formatLabel(document.format.format);
    }
  };

  const renderTabs = (active: ShellDocument | null) => {
    const docs = store.documents();
    const keys = new Set(docs.map((d) => d.key));
    for (const [key, tab] of tabElements) {
      if (!keys.has(key)) {
        tab.remove();
        tabElements.delete(key);
      }
    }
    docs.forEach((document, index) => {
      let tab = tabElements.get(document.key);
      if (!tab) {
        tab = el('button', 'kv-tab', 'document-tab');
        tab.type = 'button';
        tab.id = `kv-tab-${document.key}`;
        tab.setAttribute('role', 'tab');
        tab.setAttribute('aria-controls', panel.id);
        tab.dataset.key = String(document.key);
        tab.append(el('span', 'kv-tab-name'), el('span', 'kv-tab-dirty', 'dirty-marker'));
        const key = document.key;
        tab.addEventListener('click', () => store.activate(key));
        tabElements.set(key, tab);
      }
      const selected = document.key === active?.key;
      const [name, marker] = tab.children as unknown as [HTMLElement, HTMLElement];
      name.textContent = document.name;
      marker.textContent = '변경됨';
      marker.hidden = !document.dirty;
      tab.title = document.hostPath ?? document.name;
      tab.setAttribute('aria-selected', String(selected));
      tab.tabIndex = selected ? 0 : -1;
      if (tabs.children[index] !== tab) tabs.insertBefore(tab, tabs.children[index] ?? null);
    });
  };

  const render = () => {
    const active = store.active();
    renderTabs(active);

    details.hidden = dirtyLabel.hidden = active === null;
    empty.hidden = active !== null;
    if (active) {
      panel.setAttribute('aria-labelledby', `kv-tab-${active.key}`);
      nameValue.textContent = active.name;
      pathValue.textContent = active.hostPath ?? '아직 저장하지 않았어요';
      sizeValue.textContent = active.bytes
        ? `${active.bytes.byteLength.toLocaleString('ko-KR')}바이트`
        : '0바이트';
      formatValue.textContent = formatText(active);
      dirtyToggle.checked = active.dirty;
    } else {
      panel.removeAttribute('aria-labelledby');
    }

    for (const [command, button] of buttons) {
      button.disabled = NEEDS_DOCUMENT.has(command) && (active === null || actions.busy());
    }
    buttons.get('recent')!.setAttribute('aria-expanded', String(actions.recentOpen()));
  };

  return { toolbar, tabs, panel, render, formatText };
}
