// Loads the document engine module once per page and wraps its exports.

export type DocumentFormat = 'hwp5' | 'hwpx' | 'hwp3' | 'hml' | 'unknown';

export interface HwpClient {
  /** Judges a document's format from its bytes alone. */
  detectFormat(bytes: Uint8Array): DocumentFormat;
}

interface EngineExports {
  readonly memory: WebAssembly.Memory;
  kv_alloc(length: number): number;
  kv_reset(): void;
  kv_detect_format(pointer: number, length: number): number;
}

const formatsByCode: readonly DocumentFormat[] = ['unknown', 'hwp5', 'hwpx', 'hwp3', 'hml'];

/** Wraps an instantiated engine module. */
export function createHwpClient(instance: WebAssembly.Instance): HwpClient {
  const engine = instance.exports as unknown as EngineExports;
  for (const name of ['kv_alloc', 'kv_reset', 'kv_detect_format'] as const) {
    if (typeof engine[name] !== 'function') throw new Error(`문서 엔진에 ${name} 함수가 없어요.`);
  }
  if (!(engine.memory instanceof WebAssembly.Memory)) throw new Error('문서 엔진에 메모리가 없어요.');

  return {
    detectFormat(bytes) {
      try {
        const pointer = engine.kv_alloc(bytes.length);
        if (pointer === 0) throw new Error('문서 엔진의 메모리가 모자라요.');
        // The memory may have grown inside kv_alloc, so take the view only now.
        new Uint8Array(engine.memory.buffer, pointer, bytes.length).set(bytes);
        return formatsByCode[engine.kv_detect_format(pointer, bytes.length)] ?? 'unknown';
      } finally {
        engine.kv_reset();
      }
    },
  };
}

/** The module's address, next to this script in the build output. */
export function engineModuleUrl(): URL {
  return new URL('../../../engine/out/kelvoran_bg.wasm', import.meta.url);
}

async function compileEngine(url: URL): Promise<WebAssembly.Module> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`문서 엔진을 불러오지 못했어요: ${response.status}`);
  const type = response.headers.get('content-type') ?? '';
  if (typeof WebAssembly.compileStreaming === 'function' && type.startsWith('application/wasm')) {
    return WebAssembly.compileStreaming(response);
  }
  // Some servers label the module otherwise; compiling from the bytes works the same.
  return WebAssembly.compile(await response.arrayBuffer());
}

let loading: Promise<HwpClient> | undefined;

/** Answers the page's one engine client, compiling the module on first use. */
export function loadHwpClient(): Promise<HwpClient> {
  loading ??= compileEngine(engineModuleUrl())
    .then((module) => WebAssembly.instantiate(module, {}))
    .then(createHwpClient)
    .catch((error: unknown) => {
      loading = undefined; // a later call may try again
      throw error;
    });
  return loading;
}
