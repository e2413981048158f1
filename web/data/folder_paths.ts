// Whether a stored file lies inside a folder. Windows paths ignore case; the
// paths of a case-sensitive file system do not, or "/srv/Site" would count as
// the project folder "/srv/site".

/** A drive letter ("C:"), a UNC share or any backslash marks a Windows path. */
export function isWindowsPath(path: string): boolean {
  return /^[A-Za-z]:/.test(path) || path.includes('\\');
}

function comparable(path: string, foldCase: boolean): string {
  let s = path.replace(/\\/g, '/');
  while (s.length > 1 && s.endsWith('/')) s = s.slice(0, -1);
  return foldCase ? s.toLowerCase() : s;
}

/** True when `file` is below `folder` (not the folder itself); a blank folder holds nothing. */
export function isInsideFolder(file: string, folder: string | null | undefined): boolean {
  const base = (folder ?? '').trim();
  if (base === '' || file.trim() === '') return false;
  const foldCase = isWindowsPath(base) || isWindowsPath(file);
  const prefix = comparable(base, foldCase);
  return comparable(file, foldCase).startsWith(prefix === '/' ? '/' : `${prefix}/`);
}
