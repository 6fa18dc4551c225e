const TOAST_LIFETIME_MS = 6000;

/**
 * The page's messages: a polite live region that screen readers announce, with each message as a
 * short-lived toast inside it.
 */
export function createToastRegion(doc: Document): { element: HTMLElement; show(message: string): void } {
  const element = doc.createElement('div');
  element.className = 'kv-toasts';
  element.setAttribute('role', 'status');
  element.setAttribute('aria-live', 'polite');
  element.dataset.testid = 'toast-region';

  return {
    element,
    show(message) {
      const toast = doc.createElement('div');
      toast.className = 'kv-toast';
      toast.dataset.testid = 'toast';
      toast.textContent = message;
      element.append(toast);
      setTimeout(() => toast.remove(), TOAST_LIFETIME_MS);
    },
  };
}
