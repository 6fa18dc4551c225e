import type { EditorHost } from '../host/editor-host';
import { failureMessage, type Notify } from '../host/messages';

export const RECENT_LIST_FAILED_MESSAGE = '최근 문서 목록을 불러오지 못했어요.';
export const RECENT_CLEAR_FAILED_MESSAGE = '최근 문서 목록을 지우지 못했어요.';
const EMPTY_TEXT = '최근 문서가 없어요.';

/**
 * The recent-documents panel: lists the host's recent documents, opens one (the host gives it a
 * window of its own) and clears the list.
 */
export function createRecentPanel(
  doc: Document,
  editorHost: EditorHost,
  notify: Notify,
): { element: HTMLElement; toggle(): Promise<void>; readonly open: boolean; close(): void } {
  const element = doc.createElement('section');
  element.className = 'kv-recent';
  element.id = 'kv-recent-panel';
  element.hidden = true;
  element.dataset.testid = 'recent-panel';
  element.setAttribute('aria-label', '최근 문서');

  const list = doc.createElement('ul');
  list.className = 'kv-recent-list';
  list.dataset.testid = 'recent-list';

  const clear = doc.createElement('button');
  clear.type = 'button';
  clear.textContent = '목록 지우기';
  clear.dataset.testid = 'recent-clear-button';
  element.append(list, clear);

  const showEmpty = () => {
    const item = doc.createElement('li');
    item.className = 'kv-recent-empty';
    item.textContent = EMPTY_TEXT;
    list.replaceChildren(item);
    clear.disabled = true;
  };

  const close = () => {
    element.hidden = true;
  };

  const load = async () => {
    list.replaceChildren();
    clear.disabled = true;
    let entries;
    try {
      entries = await editorHost.recentList();
    } catch (error) {
      notify(failureMessage(error, RECENT_LIST_FAILED_MESSAGE));
      close();
      return;
    }
    if (entries.length === 0) return showEmpty();
    clear.disabled = false;
    list.replaceChildren(
      ...entries.map((entry) => {
        const item = doc.createElement('li');
        const button = doc.createElement('button');
        button.type = 'button';
        button.className = 'kv-recent-item';
        button.dataset.testid = 'recent-item';
        button.dataset.key = entry.key;
        button.title = entry.key;
        const name = doc.createElement('span');
        name.className = 'kv-recent-name';
        name.textContent = entry.name;
        const path = doc.createElement('span');
        path.className = 'kv-recent-path';
        path.textContent = entry.key;
        button.append(name, path);
        button.addEventListener('click', async () => {
          if (await editorHost.recentOpen(entry.key)) close();
        });
        item.append(button);
        return item;
      }),
    );
  };

  clear.addEventListener('click', async () => {
    try {
      await editorHost.recentClear();
    } catch (error) {
      notify(failureMessage(error, RECENT_CLEAR_FAILED_MESSAGE));
      return;
    }
    showEmpty();
  });

  return {
    element,
    get open() {
      return !element.hidden;
    },
    close,
    async toggle() {
      if (!element.hidden) return close();
      element.hidden = false;
      await load();
    },
  };
}
