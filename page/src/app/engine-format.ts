/** What the engine recognises a document's bytes as. */
export type DocumentFormat = 'hwp5' | 'hwpx' | 'hwp3' | 'hml' | 'unknown';

/** The part of the engine client the document shell uses. */
export interface FormatDetector {
  detectFormat(bytes: Uint8Array): DocumentFormat;
}

export type EngineLoader = () => Promise<FormatDetector>;

/**
 * Loads the engine on the window's first document and only once; the loader module is its own
 * chunk, fetched on demand. A failed load is retried with the next document.
 */
export function lazyEngine(
  load: EngineLoader = async () => {
    const { loadHwpClient } = await import('../engine/kelvoran-client');
    return loadHwpClient();
  },
): EngineLoader {
  let pending: Promise<FormatDetector> | null = null;
  return () => {
    pending ??= load().catch((error: unknown) => {
      pending = null;
      throw error;
    });
    return pending;
  };
}

const FORMAT_LABELS: Record<DocumentFormat, string> = {
  hwp5: 'HWP 5',
  hwpx: 'HWPX',
  hwp3: 'HWP 3',
  hml: 'HML',
  unknown: '알 수 없는 형식',
};

export function formatLabel(format: DocumentFormat): string {
  return FORMAT_LABELS[format] ?? FORMAT_LABELS.unknown;
}
