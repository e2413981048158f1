// Interim: the browser-storage functions and the record comparison are being
// built beside the request workflow; until they land the page keeps nothing
// between visits and never treats the assignment as loaded automatically.
export function readStoredJson<T>(_key: string, fallback: T, _area?: 'local' | 'session'): T {
  return fallback;
}
export function writeStoredJson(_key: string, _value: unknown, _area?: 'local' | 'session'): void {}
export function removeStoredJson(_key: string, _area?: 'local' | 'session'): void {}
export function sameRecord(_a: Readonly<Record<string, unknown>> | null | undefined, _b: Readonly<Record<string, unknown>> | null | undefined): boolean {
  return false;
}
