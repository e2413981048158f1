// The key every list filter compares: width, case, hiragana/katakana and
// white space do not matter.

export function searchKey(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '') return '';
  return String(value)
    .normalize('NFKC')
    .toLowerCase()
    .replace(/[\u3041-\u3096]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 0x60))
    .replace(/\s+/g, '');
}

/** `key` has already been passed through `searchKey`; an empty key matches everything. */
export function matchesSearch(value: string | null | undefined, key: string): boolean {
  if (key === '') return true;
  return searchKey(value ?? '').includes(key);
}
