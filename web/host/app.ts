// Typed client of the host's application information.
import { invoke } from './invoke';

/** The version text of the built-in configuration, such as "1.15.8". */
export async function getVersion(): Promise<string> {
  return await invoke<string>('plugin:app|version');
}
