// The restore notice's first words: with the stamp of the interrupted restore
// when there is one.
export function restoreNoticeStart(stamp: string): string {
  const s = stamp.trim();
  return s === '' ? '前回の' : `前回（${s}）に始めた`;
}
