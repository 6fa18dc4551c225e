export const PRODUCT_NAME = '퀘도란';

/** The window title: the active document's name and the product name, or the product name alone. */
export function windowTitle(activeDocumentName: string | null): string {
  return activeDocumentName === null ? PRODUCT_NAME : `${activeDocumentName} - ${PRODUCT_NAME}`;
}
