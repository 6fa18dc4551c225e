import { defineConfig } from 'vitest/config';

// The browser test drives the built page in headless Chromium; it runs on its own, after a build.
export default defineConfig({
  test: {
    root: new URL('../..', import.meta.url).pathname,
    include: ['tests/browser/**/*.browser.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
