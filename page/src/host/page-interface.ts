// The shell installs `window.__KELVORAN__` into every page of the application origin before
// any page script runs. Everything the page asks of the native host goes through it.

export type Unlisten = () => Promise<void>;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export interface PageInterface {
  invoke(
    command: string,
    body?: Record<string, unknown> | Uint8Array | ArrayBuffer,
    options?: InvokeOptions,
  ): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  setTitle(title: string): Promise<void>;
}

declare global {
  interface Window {
    __KELVORAN__?: PageInterface;
  }
}

/** Said by every command when the page runs outside the desktop window (a plain browser tab). */
export const NO_HOST_MESSAGE = '데스크톱 창에서 열었을 때만 할 수 있어요.';

/**
 * The installed page interface, or a stand-in for a page that runs outside the desktop window:
 * its commands fail with one sentence, its events never fire, and the title goes to the tab.
 */
export function installedPageInterface(win: Window = window): PageInterface {
  const installed = win.__KELVORAN__;
  if (installed) return installed;
  return {
    invoke: () => Promise.reject(NO_HOST_MESSAGE),
    listen: () => Promise.resolve(() => Promise.resolve()),
    setTitle: (title) => {
      win.document.title = title;
      return Promise.resolve();
    },
  };
}
