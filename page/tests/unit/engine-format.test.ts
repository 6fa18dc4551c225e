// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { lazyEngine } from '../../src/app/engine-format';

describe('lazyEngine', () => {
  it('loads once for concurrent callers and again only after a failed load', async () => {
    const client = { detectFormat: () => 'hwp5' as const };
    const load = vi.fn().mockRejectedValueOnce(new Error('fetch failed')).mockResolvedValue(client);
    const engine = lazyEngine(load);

    const failed = await Promise.allSettled([engine(), engine()]);
    expect(failed.map((result) => result.status)).toEqual(['rejected', 'rejected']);
    expect(load).toHaveBeenCalledTimes(1);

    expect(await Promise.all([engine(), engine()])).toEqual([client, client]);
    await engine();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
