// The lines of the law-amounts panel, built from the state.
import { amountOf, type LawAmount, type LawAmountsState, type LawOverride, type OverrideStatus } from './law_amounts';
import { formatAmountShort, formatReiwaDate, formatReiwaMonth } from './law_format';
import { LAW_AMOUNT_KEYS, LAW_SOURCES, lawKeyDef } from './law_table';
import type { LawKeyStatus } from './law_data';
import { ui, type UiText } from '../core/terminology';

export const LAW_PANEL_TEXT = {
  heading: '法令の基準額',
  keyChecking: '更新ファイルの署名を確かめる鍵を確認中…',
  keyMissing: '更新ファイルの署名を確かめる鍵：この版にはまだ入っていません（更新ファイルは読み込めません。判定はアプリに入っている基準額で行います）',
  importButton: '更新ファイルを読み込む',
  revertButton: 'アプリに入っている値に戻す',
  revertMessage: '読み込んだ更新ファイルを使うのをやめ、アプリに入っている基準額で判定します。よろしいですか？（同じファイルは後から読み込み直せます）',
  revertConfirm: '戻す',
  reverted: 'アプリに入っている基準額に戻しました',
  enterButton: '基準額を入力',
  fileNote: '更新ファイル（拡張子 .cvlaw）は当社の鍵で署名されています。署名が合わないもの・今より古いものは読み込みません。',
  historyLabel: '改正前の額（履歴）を見る',
  historyIntro: '施行日より前の期間に義務があったかは、その時点の額で判断します。',
  formIntro:
    '改正の施行日と、根拠（政令の番号・条文など）は必須です。入れた値で判定していることは、提出依頼の画面の注意にも出ます。 金額は万円で、いまの額の5分の1から5倍までの間で入れてください（けたの打ち間違いを止めるため）。',
  badAmount: '金額は万円の数字で入れてください（例: 5000）',
  added: '基準額を追加しました。判定に反映されます',
  overridesHeading: '利用者が入力した値',
  deleteTitle: '入力した基準額を削除',
  deleteMessage: 'この値を削除し、更新ファイルまたはアプリに入っている基準額で判定します。よろしいですか？',
  deleted: '入力した基準額を削除しました',
} as const;

export function statusLine(state: LawAmountsState): string {
  const t = state.table;
  return `（${formatReiwaMonth(t.issued_on)}版・通し番号 ${t.serial}・条文と照合した日 ${formatReiwaDate(t.checked_on)}）／判定の基準日 ${formatReiwaDate(state.date)}（今日）`;
}

export function keyLine(status: LawKeyStatus | null): string {
  if (status === null) return LAW_PANEL_TEXT.keyChecking;
  if (status.configured) return `更新ファイルの署名を確かめる鍵：入っています（指紋 ${status.fingerprint.slice(0, 16)}…）`;
  return LAW_PANEL_TEXT.keyMissing;
}

export function staleText(state: LawAmountsState): string {
  return `条文と照合してから ${state.daysSinceChecked} 日たっています。法改正がないか確かめてください。改正があれば更新ファイルを読み込むか、下の「基準額を入力」で入れてください。`;
}

/** "従前から" for rows in force since before 2000, else the Reiwa date. */
function fromCell(from: string): string {
  return from < '2000-01-01' ? '従前から' : formatReiwaDate(from);
}

export interface AmountRowText {
  key: string;
  label: string;
  rule: string;
  upcoming: string;
  general: string;
  building: string;
  from: string;
  source: string;
  userSource: boolean;
}

export function amountRows(state: LawAmountsState): AmountRowText[] {
  return LAW_AMOUNT_KEYS.map((def) => {
    const a: LawAmount = amountOf(state, def.key);
    const kindText = def.kind === 'at_least' ? 'この額以上で義務' : 'この額未満であることが要件';
    let upcoming = '';
    if (a.upcoming) {
      const building = def.single ? '' : `／建築一式 ${formatAmountShort(a.upcoming.building)}`;
      upcoming = `${formatReiwaDate(a.upcoming.from)}から ${formatAmountShort(a.upcoming.general)}${building} に変わります`;
    }
    return {
      key: def.key,
      label: def.label,
      rule: `${kindText}｜${a.source === 'user' ? (a.userBasis ?? '') : def.basis}`,
      upcoming,
      general: formatAmountShort(a.general),
      building: def.single ? '（同じ）' : formatAmountShort(a.building),
      from: fromCell(a.from),
      source: LAW_SOURCES[a.source],
      userSource: a.source === 'user',
    };
  });
}

export function historyLines(state: LawAmountsState): { label: string; rows: string; transitions: string[] }[] {
  return LAW_AMOUNT_KEYS.map((def) => {
    const rows = state.table.amounts[def.key];
    const text = rows
      .map((r) => `${fromCell(r.from)} ${formatAmountShort(r.general)}${def.single ? '' : `（建築一式 ${formatAmountShort(r.building)}）`}`)
      .join(' → ');
    const transitions = [...new Set(rows.map((r) => r.transition ?? '').filter((t) => t !== ''))];
    return { label: def.label, rows: text, transitions };
  });
}

function overrideStatusText(o: LawOverride, status: OverrideStatus): string {
  if (status === 'in_use') return '判定に使っています';
  if (status === 'scheduled') return `${formatReiwaDate(o.from)}から使います`;
  return '使っていません（後の施行日の額があります）';
}

export function overrideLine(o: LawOverride, status: OverrideStatus): string {
  const def = lawKeyDef(o.key);
  const parts = [
    `${def?.label ?? o.key}：${formatReiwaDate(o.from)}から ${formatAmountShort(o.general)}（建築一式 ${formatAmountShort(o.building)}）`,
    `根拠 ${o.basis}`,
  ];
  if (o.note) parts.push(o.note);
  parts.push(`入力 ${formatReiwaDate(o.entered_on)}`, overrideStatusText(o, status));
  return parts.join('｜');
}

export function importedToast(serial: number, checkedOn: string): UiText {
  return ui`法令データを読み込みました（通し番号 ${serial}・照合日 ${formatReiwaDate(checkedOn)}）`;
}
