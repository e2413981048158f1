// Typed client of the host's path resolver: the same folders the native side uses.
import { invoke } from './invoke';
import { wholeCharacters } from './path_check';

export type ResolvableDirectory = 'AppData' | 'Document';

export async function resolveDirectory(directory: ResolvableDirectory): Promise<string> {
  return await invoke<string>('plugin:path|resolve_directory', { directory });
}

/** The application-data folder (database, backups, consent record). */
export function appDataDir(): Promise<string> {
  return resolveDirectory('AppData');
}

/** The user's Documents folder. */
export function documentDir(): Promise<string> {
  return resolveDirectory('Document');
}

/** The segments joined with the platform's separator (the host refuses a joined path that is too long). */
export async function join(...paths: string[]): Promise<string> {
  return await invoke<string>('plugin:path|join', { paths: paths.map(wholeCharacters) });
}
