/** Marks a style sheet of the entry document that is loaded for print until the interface goes in. */
export const DEFERRED_STYLE_ATTRIBUTE = 'data-deferred';

/**
 * The entry document loads its style sheet for print only, so that the page's first commands and
 * reads go out before the web process puts the sheet's font faces in place (see
 * scripts/deferred-style-sheet.ts). This applies it to the screen; the interface goes in right after.
 */
export function applyDeferredStyleSheets(doc: Document): void {
  for (const link of doc.querySelectorAll<HTMLLinkElement>(`link[rel="stylesheet"][${DEFERRED_STYLE_ATTRIBUTE}]`)) {
    link.media = 'all';
    link.removeAttribute(DEFERRED_STYLE_ATTRIBUTE);
  }
}
