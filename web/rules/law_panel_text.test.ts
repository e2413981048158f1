import { describe, expect, test } from 'vitest';
import { computeLawState, type LawOverride } from './law_amounts';
import { amountRows, historyLines, keyLine, overrideLine, statusLine } from './law_panel_text';

const user: LawOverride = {
  key: 'ledger_total',
  from: '2026-04-01',
  general: 60_000_000,
  building: 90_000_000,
  basis: '令和8年政令第1号',
  note: '',
  id: 'ov-1',
  entered_on: '2026-03-01',
};

describe('law panel lines', () => {
  test('status and key lines', () => {
    const s = computeLawState(null, [], '2026-10-05');
    expect(statusLine(s)).toBe('（令和8年9月版・通し番号 1・条文と照合した日 令和8年9月11日）／判定の基準日 令和8年10月5日（今日）');
    expect(keyLine(null)).toBe('更新ファイルの署名を確かめる鍵を確認中…');
    expect(keyLine({ configured: true, fingerprint: '0123456789abcdef0123' })).toBe('更新ファイルの署名を確かめる鍵：入っています（指紋 0123456789abcdef…）');
  });

  test('rows: user basis, coming change, the single amount and the old minor-work date', () => {
    const rows = amountRows(computeLawState(null, [{ ...user, from: '2027-01-01' }], '2026-10-05'));
    expect(rows[0]).toMatchObject({
      rule: 'この額以上で義務｜建設業法第24条の8第1項・同法施行令第7条の4',
      upcoming: '令和9年1月1日から 6,000万円／建築一式 9,000万円 に変わります',
      general: '5,000万円',
      from: '令和7年2月1日',
      source: 'アプリに入っている値',
    });
    expect(rows[4]).toMatchObject({ building: '（同じ）', rule: 'この額未満であることが要件｜建設業法第26条の3第2項・同法施行令第31条' });
    expect(rows[5].from).toBe('従前から');
  });

  test('history and override lines', () => {
    const s = computeLawState(null, [user], '2026-10-05');
    expect(historyLines(s)[0].rows).toBe('令和5年1月1日 4,500万円（建築一式 7,000万円） → 令和7年2月1日 5,000万円（建築一式 8,000万円）');
    expect(historyLines(s)[4].rows).toBe('令和5年1月1日 4,000万円 → 令和7年2月1日 4,500万円');
    expect(historyLines(s)[0].transitions).toHaveLength(1);
    expect(overrideLine(user, 'in_use')).toBe(
      '施工体制台帳・施工体系図が必要になる下請契約の総額（民間工事）：令和8年4月1日から 6,000万円（建築一式 9,000万円）｜根拠 令和8年政令第1号｜入力 令和8年3月1日｜判定に使っています',
    );
    expect(overrideLine({ ...user, note: 'e-Gov' }, 'superseded')).toContain('｜e-Gov｜入力 令和8年3月1日｜使っていません（後の施行日の額があります）');
  });
});
