import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { deferredStyleSheet } from './scripts/deferred-style-sheet.ts';
import { inlineBundlerRuntime } from './scripts/inline-bundler-runtime.ts';

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// The interface font's slices keep their own names: the style sheet names them as
// ./woff2-dynamic-subset/PretendardVariable.subset.N.woff2 next to itself.
const interfaceFontSlice = /^PretendardVariable\.subset\.\d+\.woff2$/;

export default defineConfig({
  base: './',
  plugins: [inlineBundlerRuntime(), deferredStyleSheet()],
  publicDir: here('./generated/public'),
  build: {
    outDir: here('../dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    sourcemap: false,
    // The two large chunks are the PDF libraries, loaded only when a PDF is written.
    chunkSizeWarningLimit: 1024,
    rolldownOptions: {
      // The page's one entry; the engine loader and the PDF writer become chunks of their own
      // because the page imports them on demand.
      input: { index: here('./index.html') },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: (asset) => {
          const name = asset.names?.[0] ?? '';
          if (interfaceFontSlice.test(name)) return 'assets/woff2-dynamic-subset/[name][extname]';
          return 'assets/[name]-[hash][extname]';
        },
        codeSplitting: {
          groups: [
            // The PDF writing library with what it and the font parser share; as the group of
            // highest priority it also receives the bundler's module-interop helpers.
            {
              name: 'es',
              priority: 2,
              test: /node_modules[\\/](pdf-lib|@pdf-lib[\\/](standard-fonts|upng)|pako|tslib)[\\/]/,
            },
            { name: 'fontkit.es', priority: 1, test: /node_modules[\\/]@pdf-lib[\\/]fontkit[\\/]/ },
          ],
        },
      },
    },
  },
  test: {
    include: ['tests/unit/**/*.test.ts'],
    exclude: ['tests/browser/**', 'node_modules/**'],
    environment: 'jsdom',
  },
});
