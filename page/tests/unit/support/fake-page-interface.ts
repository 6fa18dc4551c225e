import type { InvokeOptions, PageInterface, Unlisten } from '../../../src/host/page-interface';

export interface InvokeCall {
  command: string;
  body: unknown;
  headers: Record<string, string>;
}

type Responder = (call: InvokeCall) => unknown;

/**
 * Stands in for the shell's page interface: records every call in order, answers commands through
 * per-command responders (null when none is set), and delivers events on demand.
 */
export class FakePageInterface implements PageInterface {
  readonly calls: InvokeCall[] = [];
  /** Every call in order: "invoke:<command>", "listen:<event>", "title:<title>". */
  readonly log: string[] = [];
  readonly titles: string[] = [];
  private readonly responders = new Map<string, Responder>();
  private readonly handlers = new Map<string, Set<(payload: unknown) => void>>();

  respond(command: string, responder: Responder): this {
    this.responders.set(command, responder);
    return this;
  }

  invoke(command: string, body?: unknown, options?: InvokeOptions): Promise<unknown> {
    const call = { command, body, headers: options?.headers ?? {} };
    this.calls.push(call);
    this.log.push(`invoke:${command}`);
    const responder = this.responders.get(command);
    return Promise.resolve().then(() => (responder ? responder(call) : null));
  }

  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    this.log.push(`listen:${event}`);
    const set = this.handlers.get(event) ?? new Set();
    set.add(handler);
    this.handlers.set(event, set);
    return Promise.resolve(async () => {
      set.delete(handler);
    });
  }

  setTitle(title: string): Promise<void> {
    this.titles.push(title);
    this.log.push(`title:${title}`);
    return Promise.resolve();
  }

  emit(event: string, payload: unknown): void {
    for (const handler of this.handlers.get(event) ?? []) handler(payload);
  }

  listening(event: string): boolean {
    return (this.handlers.get(event)?.size ?? 0) > 0;
  }

  callsOf(command: string): InvokeCall[] {
    return this.calls.filter((call) => call.command === command);
  }

  /** The commands sent so far, in order. */
  commands(): string[] {
    return this.calls.map((call) => call.command);
  }
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets every pending promise callback run. */
export async function flush(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

export function bytes(...values: number[]): Uint8Array {
  return new Uint8Array(values);
}
