// The sample data set names every company it inserts with this prefix, so a
// sample can be told from a real company by its name alone.
export const SAMPLE_NAME_PREFIX = '【見本】';

export function isSampleName(name: string | null | undefined): boolean {
  return (name ?? '').trim().startsWith(SAMPLE_NAME_PREFIX);
}
