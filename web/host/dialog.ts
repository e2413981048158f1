// Typed client of the host's open and save dialogs. Whatever the user picks
// becomes readable and writable for the rest of the run.
import { invoke } from './invoke';
import { checkedPath } from './path_check';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  /** Pick a folder instead of files. */
  directory?: boolean;
  /** With `directory`: the folder and everything below it become reachable. */
  recursive?: boolean;
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

/** The options, their default path refused as a file path would be. */
function withCheckedPath<T extends { defaultPath?: string }>(options: T): T {
  if (options.defaultPath !== undefined) checkedPath(options.defaultPath);
  return options;
}

/** One path, a list of paths (with `multiple`), or null when cancelled. */
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return (await invoke<string | string[] | null>('plugin:dialog|open', { options: withCheckedPath(options) })) ?? null;
}

/** The chosen absolute path, or null when cancelled. */
export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return (await invoke<string | null>('plugin:dialog|save', { options: withCheckedPath(options) })) ?? null;
}
