/** One font file of a family, as served under the page's fonts folder. */
export interface FontFileEntry {
  /** File name below fonts/. */
  readonly file: string;
  /** CSS weight range the file covers (a variable font covers more than one). */
  readonly weight: { readonly min: number; readonly max: number };
  /** SHA-256 of the file's bytes, lower-case hexadecimal. */
  readonly sha256: string;
}

export interface FontFamilyEntry {
  /** The CSS family name the page registers the files under. */
  readonly family: string;
  readonly files: readonly FontFileEntry[];
  /** The family's licence text, relative to fonts/ ("licenses/<file>"). */
  readonly license: string;
}
