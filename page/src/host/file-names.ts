/** The file name of a display path: the text after its last "/" or "\". */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** The lower-cased extension of a file name or path ("" when the name has no "."). */
export function extensionOf(nameOrPath: string): string {
  const name = fileNameOf(nameOrPath);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}
