import { describe, expect, it } from 'vitest';
import { DOCUMENT_TYPES, GENERATED_DOCUMENT_TYPES, outputTitle, submissionStatusLabel } from './document_types';
import { sanitizeFileName } from '../core/file_names';
import { INSPECTION_CHECKLIST_TITLES, POSTING_KIND_LABELS } from './checklist_titles';

describe('document types', () => {
  it('has 22 distinct types, the generated documents first', () => {
    expect(new Set(DOCUMENT_TYPES.map((t) => t.key)).size).toBe(22);
    expect(GENERATED_DOCUMENT_TYPES).toHaveLength(18);
    expect(GENERATED_DOCUMENT_TYPES.at(-1)).toBe('work_chief_sign');
    expect(DOCUMENT_TYPES.slice(18).map((t) => t.key)).toEqual(['inspection_sheet', 'posting_form', 'site_sign', 'excel_template']);
  });

  it.each([
    ['draft', '未提出'],
    ['final', '未提出'],
    ['submitted', '提出済み'],
    ['accepted', '受理'],
    ['rejected', '差戻し'],
    ['archived', 'archived'],
    ['toString', 'toString'],
  ])('status %s reads %s', (status, label) => {
    expect(submissionStatusLabel(status)).toBe(label);
  });
});

describe('outputTitle', () => {
  it.each([
    ['site_sign', 'C:\\工事\\A_表示物_立入禁止_2025-04-01_2.pdf', '立入禁止'],
    ['site_sign', '/home/u/A_表示物_安全第一_2025-04-01.PDF', '安全第一'],
    ['site_sign', '/home/u/看板.pdf', '現場の表示物'],
    ['inspection_sheet', '/x/駅前工事_つり足場 点検表_2026-05.pdf', 'つり足場 点検表'],
    ['inspection_sheet', '/x/点検.pdf', '月間点検表'],
    ['posting_form', 'D:\\out\\駅前工事_火元責任者_2026-05-01.pdf', '火元責任者'],
    ['posting_form', '/x/掲示.pdf', '記入式の掲示物'],
    ['worker_roster', '/x/whatever.pdf', '作業員名簿'],
    ['legacy_kind', '/x/whatever.pdf', 'legacy_kind'],
  ])('%s %s → %s', (type, path, title) => {
    expect(outputTitle(type, path)).toBe(title);
  });

  it('recognises every inspection title and posting label it may have written', () => {
    for (const title of Object.values(INSPECTION_CHECKLIST_TITLES)) {
      expect(outputTitle('inspection_sheet', `/p/工事_${title}_2026-04.pdf`)).toBe(title);
    }
    for (const label of Object.values(POSTING_KIND_LABELS)) {
      expect(outputTitle('posting_form', `/p/工事_${label}_2026-04-01.pdf`)).toBe(label);
    }
  });

  it('recognises the names as the save dialog offers them (spaces and hyphens as underscores)', () => {
    for (const title of Object.values(INSPECTION_CHECKLIST_TITLES)) {
      expect(outputTitle('inspection_sheet', `/p/${sanitizeFileName(`駅前工事_${title}_2026-04.pdf`)}`)).toBe(title);
    }
    for (const label of Object.values(POSTING_KIND_LABELS)) {
      expect(outputTitle('posting_form', `/p/${sanitizeFileName(`駅前工事_${label}_2026-04-01.pdf`)}`)).toBe(label);
    }
    const sign = sanitizeFileName(`駅前工事_表示物_${sanitizeFileName('立入禁止')}_2025-04-01.pdf`);
    expect(sign).toBe('駅前工事_表示物_立入禁止_2025_04_01.pdf');
    expect(outputTitle('site_sign', `C:\\out\\${sign}`)).toBe('立入禁止');
    expect(outputTitle('site_sign', '/p/A_表示物_立入禁止_2025_04_01_2.pdf')).toBe('立入禁止');
  });
});
