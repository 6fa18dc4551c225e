import type { CloseChoice } from '../host/close-coordinator';

let dialogCounter = 0;

/**
 * Asks whether to save one document before the window closes: a modal dialog with "저장",
 * "저장 안 함" and "취소". Escape, like closing the question any other way, keeps the document.
 * Focus moves into the dialog, stays there while it is open, and goes back where it was.
 */
export function askAboutUnsavedDocument(host: HTMLElement, documentName: string): Promise<CloseChoice> {
  const doc = host.ownerDocument;
  const id = `kv-close-dialog-${++dialogCounter}`;
  const returnFocus = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;

  const backdrop = doc.createElement('div');
  backdrop.className = 'kv-dialog-backdrop';

  const dialog = doc.createElement('div');
  dialog.className = 'kv-dialog';
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-modal', 'true');
  dialog.setAttribute('aria-labelledby', `${id}-title`);
  dialog.setAttribute('aria-describedby', `${id}-text`);
  dialog.dataset.testid = 'close-dialog';

  const title = doc.createElement('h2');
  title.id = `${id}-title`;
  title.textContent = '저장하지 않은 변경 사항';

  const text = doc.createElement('p');
  text.id = `${id}-text`;
  text.textContent = `“${documentName}”에 저장하지 않은 변경 사항이 있어요. 창을 닫기 전에 저장할까요?`;

  const buttons = doc.createElement('div');
  buttons.className = 'kv-dialog-buttons';
  const choices: [CloseChoice, string, string][] = [
    ['save', '저장', 'close-dialog-save'],
    ['discard', '저장 안 함', 'close-dialog-discard'],
    ['keep', '취소', 'close-dialog-cancel'],
  ];

  dialog.append(title, text, buttons);
  backdrop.append(dialog);

  return new Promise<CloseChoice>((resolve) => {
    const finish = (choice: CloseChoice) => {
      backdrop.remove();
      returnFocus?.focus();
      resolve(choice);
    };

    const controls = choices.map(([choice, label, testid]) => {
      const button = doc.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.dataset.testid = testid;
      button.addEventListener('click', () => finish(choice));
      buttons.append(button);
      return button;
    });

    dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        finish('keep');
      } else if (event.key === 'Tab') {
        // Keep focus inside the modal dialog.
        const index = controls.indexOf(doc.activeElement as HTMLButtonElement);
        const next = event.shiftKey ? index - 1 : index + 1;
        event.preventDefault();
        controls[(next + controls.length) % controls.length].focus();
      }
    });

    host.append(backdrop);
    controls[0].focus();
  });
}
