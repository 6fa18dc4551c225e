/** Where the bridge's messages go: the page shows each one as a toast. */
export type Notify = (message: string) => void;

/**
 * The sentence to show for a failed host command: the host's own message when the error value
 * is a string (every host message is one), otherwise the caller's fallback sentence.
 */
export function failureMessage(error: unknown, fallback: string): string {
  return typeof error === 'string' ? error : fallback;
}
