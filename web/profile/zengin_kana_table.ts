// Folding of katakana and punctuation into the character set of Japanese bank
// transfers (half-width katakana, upper-case letters, digits, a few signs).

const FULL = 'アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン';
const HALF = 'ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ';
const SMALL_FULL = 'ァィゥェォッャュョヮヵヶヰヱ';
const SMALL_FULL_TO = 'ｱｲｳｴｵﾂﾔﾕﾖﾜｶｹｲｴ';
const SMALL_HALF = 'ｧｨｩｪｫｯｬｭｮ';
const SMALL_HALF_TO = 'ｱｲｳｴｵﾂﾔﾕﾖ';
const VOICED = 'ガギグゲゴザジズゼゾダヂヅデドバビブベボ';
const VOICED_BASE = 'ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ';
const SEMI_VOICED = 'パピプペポ';
const SEMI_VOICED_BASE = 'ﾊﾋﾌﾍﾎ';

function pairs(from: string, to: string, suffix = ''): [string, string][] {
  const a = [...from];
  const b = [...to];
  if (a.length !== b.length) throw new Error('folding table rows differ in length');
  return a.map((c, i) => [c, b[i] + suffix]);
}

export const ZENGIN_FOLDING: ReadonlyMap<string, string> = new Map<string, string>([
  ...pairs(FULL, HALF),
  ...pairs(SMALL_FULL, SMALL_FULL_TO),
  ...pairs(SMALL_HALF, SMALL_HALF_TO),
  ...pairs(VOICED, VOICED_BASE, 'ﾞ'),
  ...pairs(SEMI_VOICED, SEMI_VOICED_BASE, 'ﾟ'),
  ['ヴ', 'ｳﾞ'],
  ['゛', 'ﾞ'],
  ['゜', 'ﾟ'],
  ...[...'ーｰ‐‑–−'].map((c): [string, string] => [c, '-']),
  ['・', '.'],
  ['･', '.'],
  ['「', '｢'],
  ['」', '｣'],
  ['\u3000', ' '],
]);

/** Characters a bank-transfer name may hold. */
export function isZenginChar(c: string): boolean {
  if (/^[0-9A-Z ()\-./,｢｣]$/.test(c)) return true;
  const cp = c.codePointAt(0)!;
  return cp === 0xff66 || (cp >= 0xff71 && cp <= 0xff9f);
}
