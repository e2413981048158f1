// Kinds of machines brought onto a site. The specific kinds carry inspection
// and certificate dates.

export const MACHINE_KINDS: readonly string[] = [
  '一般（電動工具・電気溶接機等）',
  '移動式クレーン',
  '車両系建設機械',
  '高所作業車',
  '車両系荷役運搬機械（フォークリフト等）',
];

export const CERTIFIED_MACHINE_KINDS: readonly string[] = MACHINE_KINDS.slice(1);

/** True when the trimmed text is one of the specific machine kinds. */
export function isCertifiedMachineKind(text: string | null | undefined): boolean {
  return CERTIFIED_MACHINE_KINDS.includes((text ?? '').trim());
}
