import { describe, expect, it } from 'vitest';
import type { CopyEvidence } from './copy_kinds';
import {
  approximateTitleEvidence,
  mergeOcrEvidence,
  nearMatch,
  normalizeAmounts,
  ocrPageEvidence,
  pageLayoutOf,
  titleLinesOf,
  wordScoreEvidence,
} from './copy_page_evidence';

const brief = (evidence: CopyEvidence[]) => evidence.map((e) => [e.basis, e.key, e.kind, e.approximate ?? false]);

describe('normalizeAmounts', () => {
  it.each([
    ['\\\\ 1.234.567', '¥1,234,567'],
    ['¥ 12,345円', '¥12,345円'],
    ['1、234、567', '1,234,567'],
    ['¥1,2O0', '¥1,200'],
    ['1.5', '1.5'],
    ['ＡＢＣ', 'ABC'],
  ])('%s', (input, want) => expect(normalizeAmounts(input)).toBe(want));
});

describe('nearMatch', () => {
  it.each([
    ['保期間自2024', '保険期間', true], // deletion
    ['自動車損害賠价责任', '自動車損害賠償', true], // substitution
    ['技能講習X修了', '技能講習修了', true], // insertion
    ['保険期', '保険期間', true],
    ['まったく違う', '保険期間', false],
    ['保険', '保険', false], // two characters: exact only
  ])('%s ~ %s', (text, word, want) => expect(nearMatch(text, word)).toBe(want));

  it('stays fast on a huge page', () => {
    const t0 = Date.now();
    expect(nearMatch('保'.repeat(1_000_000), '保険期間')).toBe(false);
    expect(Date.now() - t0).toBeLessThan(5000);
  });
});

describe('approximate titles', () => {
  it.each([
    ['技能講習修了證', 'skill_training', 1 - 1 / 7],
    ['監理技術者資格老証', 'supervising_engineer_card', 1 - 1 / 9],
    // Five-character titles need the same last two characters.
    ['車検証明書', undefined, 0],
    ['健康保検証', undefined, 0],
    ['健庚保険証', 'health_insurance_card', 0.8],
  ])('%s', (line, kind, score) => {
    const ev = approximateTitleEvidence([line]);
    if (!kind) expect(ev).toEqual([]);
    else {
      expect(ev[0]).toMatchObject({ kind, approximate: true, basis: 'title' });
      expect(ev[0].score).toBeCloseTo(score, 5);
    }
  });
});

describe('word scores', () => {
  it('fires the compulsory profile through near matches as Chinese glyphs come out', () => {
    const page = ['自動車損害賠价责任保证明書', '证明書番号123456789', '保期間自2024年4月1日至2025年4月1日', '車台番号 ABC-1234567'].join('\n');
    const ev = wordScoreEvidence(page);
    expect(ev).toEqual([
      {
        source: 'ocr',
        basis: 'score',
        key: 'vehicles',
        kind: 'compulsory_auto_insurance',
        term: '自動車損害賠償＋証明書番号＋保険期間＋車台番号',
        score: 4,
        approximate: true,
      },
    ]);
    expect(brief(ocrPageEvidence(page))).toEqual([['score', 'vehicles', 'compulsory_auto_insurance', true]]);
  });

  it('keeps the best per kind and those within 1 of the top', () => {
    const page = '建設業 許可 知事 業種 有効期間 許可番号 大臣\n技術者 資格 主任';
    expect(wordScoreEvidence(page).map((e) => [e.kind, e.score])).toEqual([['construction_license', 7]]);
    const two = '建設業 許可 知事\n技術者 資格 主任 在籍';
    expect(wordScoreEvidence(two).map((e) => [e.kind, e.score])).toEqual([
      ['employment_certificate', 4],
      ['construction_license', 3],
    ]);
  });

  it('needs 自動車 for the car-insurance profile, and gives no kind for age reports', () => {
    expect(wordScoreEvidence('保険 証券 対人 対物')).toEqual([]);
    expect(wordScoreEvidence('年少者 就労 報告')[0]).toMatchObject({ key: 'age_report', score: 3 });
    expect(wordScoreEvidence('年少者 就労 報告')[0].kind).toBeUndefined();
  });
});

describe('ocrPageEvidence', () => {
  it.each([
    [
      '技能講習修了證\n氏名 山田太郎\n\n',
      [
        ['title', 'worker_qual_copies', 'skill_training', true],
        ['score', 'worker_qual_copies', 'skill_training', false],
      ],
    ],
    ['建設業許可通知書\n許可番号\n\n', [['title', 'license_copy', 'construction_license', false]]],
    [
      'ご案内\n技能講習\n修了証',
      [
        ['body', 'worker_qual_copies', 'skill_training', false],
        ['score', 'worker_qual_copies', 'skill_training', false],
      ],
    ],
    ['\u0000\u0001', []],
  ])('%j', (page, want) => {
    expect(brief(ocrPageEvidence(page))).toEqual(want);
  });

  it('marks car-insurance policies', () => {
    expect(ocrPageEvidence('自動車保険証券\n\n\n')[0]).toMatchObject({ vehicleInsurance: true, kind: 'auto_insurance_policy' });
  });

  it('takes title lines from the upper third or tall lines', () => {
    const lines = [
      { text: '上の行', top: 10, height: 20 },
      { text: '大きな表題', top: 500, height: 40 },
      { text: '本文の行', top: 600, height: 20 },
      { text: 'x', top: 5, height: 20 },
    ];
    expect(titleLinesOf('', { lines, imageHeight: 900 })).toEqual(['上の行', '大きな表題']);
  });

  it('reads titles from recognised boxes: a tall line low on the page counts, a small one does not', () => {
    const box = (top: number, h: number) =>
      [
        [0, top],
        [300, top],
        [300, top + h],
        [0, top + h],
      ] as [number, number][];
    const recognised = [
      { text: '御中', box: box(20, 20) },
      { text: '本文の行', box: box(400, 20) },
      { text: '技能講習修了證', box: box(500, 40) },
      { text: '建設業許可通知書', box: box(800, 20) },
      { text: '氏名 山田太郎', box: box(850, 20) },
    ];
    const layout = pageLayoutOf(recognised, 900);
    expect(titleLinesOf('', layout)).toEqual(['御中', '技能講習修了證']);
    const page = recognised.map((l) => l.text).join('\n');
    expect(brief(ocrPageEvidence(page, layout))[0]).toEqual(['title', 'worker_qual_copies', 'skill_training', true]);
  });

  it('finishes on a page of a million characters and a 50,000-character line', () => {
    expect(() => ocrPageEvidence('あ'.repeat(50_000) + '\n' + 'い'.repeat(1_000_000))).not.toThrow();
  });
});

describe('mergeOcrEvidence', () => {
  const summary = { pages: 2, milliseconds: 900, confidence: 0.9 };
  const lic: CopyEvidence = { source: 'ocr', basis: 'title', key: 'license_copy', term: '建設業許可通知書' };
  const card: CopyEvidence = { source: 'ocr', basis: 'title', key: 'social_insurance_proof', term: '健康保険証' };
  const score: CopyEvidence = {
    source: 'ocr',
    basis: 'score',
    key: 'social_insurance_proof',
    kind: 'health_insurance_card',
    term: '健康保険＋被保険者＋保険者',
    score: 3,
  };
  const cert: CopyEvidence = { source: 'ocr', basis: 'score', key: 'vehicles', kind: 'vehicle_inspection', term: '車台番号＋型式＋車両', score: 3 };

  it.each([
    // name, pages, item, docKey, conflict
    ['scan.pdf', [[lic], [lic]], null, 'license_copy', false],
    ['scan.pdf', [[lic], [card]], null, '', true], // pages disagree
    ['許可.pdf', [[card]], null, '', true], // plain title not accepted for N (G)
    ['技術者.pdf', [[score], [cert]], null, '', true], // pages share nothing (M)
    ['技術者.pdf', [[score]], null, 'chief_engineer_proof', false], // F with score evidence
    ['scan.pdf', [[cert]], '任意保険の写し', '', true], // N from the item name does not take an inspection
    ['scan.pdf', [[cert]], '車両の書類', 'vehicles', false],
    ['scan.pdf', [[]], null, '', false],
  ] as const)('%s %#', (name, pages, item, docKey, conflict) => {
    const c = mergeOcrEvidence(name, pages, 'image', summary, item);
    expect([c.docKey, c.conflict]).toEqual([docKey, conflict]);
  });

  it('writes the messages', () => {
    expect(mergeOcrEvidence('技術者.pdf', [[score]], 'image', summary, null).message).toBe(
      '名前＋OCR（採点）が一致しました。語のまとまりの採点で種類を推定しました。種類と受領する明細を確認してください。 健康保険証として読み取り → 主任技術者の資格・雇用の証明として受付。',
    );
    expect(mergeOcrEvidence('scan.pdf', [[lic], [card]], 'image', summary, null).message).toBe(
      '名前と OCR の推定、または複数の候補が一致しません（表題の語）。候補の根拠を並べています。書類を確認して種類を選んでください。',
    );
    expect(mergeOcrEvidence('scan.pdf', [[{ ...lic, approximate: true }]], 'image', { ...summary, partial: true }, null).message).toBe(
      'OCR の表題の語（近似）から候補を選択済みにしました。種類と受領する明細を確認してください。 先頭2頁だけで判定しました。残りの頁は原本で確認してください。',
    );
    expect(mergeOcrEvidence('scan.pdf', [], 'image', summary, null).message).toBe(
      'OCR で種類を特定できません。書類を確認し、名前の推定を確認するか種類を選んでください。',
    );
  });
});
