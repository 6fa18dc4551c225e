// The entry document loads the page's style sheet as it starts, but for print only: a style sheet
// that applies holds back the main script until it is in place, and putting its 92 interface
// font faces in place keeps the web process busy for milliseconds that the first commands and
// the queued documents need not wait for. The page applies it when its interface goes in
// (applyDeferredStyleSheets in src/app/deferred-styles.ts); the sheet is long loaded by then.

import type { Plugin } from 'vite';
import { DEFERRED_STYLE_ATTRIBUTE } from '../src/app/deferred-styles.ts';

export function deferredStyleSheet(): Plugin {
  return {
    name: 'kelvoran:deferred-style-sheet',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (html) =>
        html.replace(/<link rel="stylesheet"(?![^>]*\smedia=)/g, `<link rel="stylesheet" media="print" ${DEFERRED_STYLE_ATTRIBUTE}`),
    },
  };
}
