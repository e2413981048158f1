import { PDFDocument, type PDFFont } from 'pdf-lib';
import fontkit from '@pdf-lib/fontkit';
import { beforeAll, describe, expect, it } from 'vitest';
import { FORM_REGISTER } from './form_register';
import { DEFAULT_ENTRANT_EDUCATION_ITEMS, DEFAULT_SAFETY_PLAN_ITEMS, type FormStandardId } from './form_options';
import { FORM_STANDARDS, formLabel, verificationAge } from './form_standards';
import { defaultNoticePair, foreignWorkPresence, noticeAddressee, type PairCandidate } from './notice';
import { PHRASE_TABLE } from './phrase_table';
import { rosterMarker } from './roster';
import { EMBED_OPTIONS } from './pdf_base';
import { nodeFontSource } from './testing/node_fonts';
import { ELLIPSIS } from './text_fit';
import { lookupTranslation, wrapWords } from './translations';

const standard = (id: FormStandardId) => FORM_STANDARDS.find((s) => s.id === id)!;

describe('formLabel', () => {
  it.each<[FormStandardId, string, string]>([
    ['zenken', '作業員名簿', '全建統一様式 第5号'],
    ['zenken', '工事・通勤用車両届', '全建統一様式 参考様式第7号 相当'],
    ['zenken', '安全衛生計画書', '労務安全書類（独自様式）'],
    ['zenken', '施工体制台帳', '全建統一様式 第3号'],
    ['zenken', '枠組足場 点検表', '労務安全書類（独自様式）'],
    ['mlit', '施工体制台帳', '国土交通省 様式例 準拠'],
    ['mlit', '作業員名簿', '国土交通省 様式例 準拠'],
    ['mlit', '火気使用願', '労務安全書類（独自様式）'],
    ['original', '施工体制台帳', '建設業法施行規則 第14条の2 準拠（独自様式）'],
    ['original', '作業員名簿', '労務安全書類（独自様式）'],
  ])('%s: %s → %s', (id, title, label) => {
    expect(formLabel(title, standard(id))).toBe(label);
  });

  it('lists 18 fixed forms, the nine checklists with their legal basis, then the three postings', () => {
    expect(FORM_REGISTER).toHaveLength(30);
    expect(FORM_REGISTER[18]).toEqual({
      no: '-',
      name: '枠組足場 点検表',
      basis: 'original',
      legalBasis: '労働安全衛生規則 第567条第1項・第2項・第3項・第655条',
    });
    expect(FORM_REGISTER[21].legalBasis).toBe('労働安全衛生規則 第567条第1項・第2項・第3項・第568条・第655条');
    expect(FORM_REGISTER[29]).toEqual({ no: '-', name: '緊急連絡先', basis: 'original', legalBasis: '現場の安全管理（記入式・実務様式）' });
  });
});

describe('verificationAge', () => {
  it.each<[string, string, number, string]>([
    ['2026-06-21', 'ok', 0, '検証済み（最新確認）'],
    ['2026-12-01', 'ok', 6, '検証済み（最新確認）'],
    ['2027-01-31', 'warn', 7, '再確認を推奨'],
    ['2027-06-01', 'warn', 12, '再確認を推奨'],
    ['2027-07-01', 'stale', 13, '要再確認（公式改訂の可能性）'],
  ])('%s', (today, level, months, label) => {
    expect(verificationAge(standard('original'), today)).toEqual({ level, months, label });
  });
});

describe('rosterMarker', () => {
  const today = '2026-06-01';
  it.each<[string, Record<string, string>, number, string]>([
    ['five marks in order', { retired_at: '2026-05-01', role_in_project: '現場代理人', gender: '女', residence_status: '技能実習2号' }, 17, '退現女未習'],
    ['every role', { role_in_project: '職長・安全衛生責任者・作業主任者・主任技術者・現場代理人' }, 40, '現作主職安'],
    ['planned leave is not retired', { retired_at: '2026-12-31' }, 40, ''],
    ['特定技能1号', { residence_status: '特定技能1号' }, 30, '1特'],
    ['bare 特定技能', { residence_status: '特定技能' }, 30, '1特'],
    ['特定技能2号', { residence_status: '特定技能2号' }, 30, ''],
    ['特定技能２号 (full width)', { residence_status: '特定技能２号' }, 30, ''],
    ['特定技能二号', { residence_status: '特定技能二号' }, 30, ''],
    ['建設就労', { residence_status: '特定活動（建設就労）' }, 30, '就'],
    ['age 0 is no minor', { gender: '男' }, 0, ''],
    ['age 18 is no minor', {}, 18, ''],
  ])('%s', (_label, worker, age, marks) => {
    expect(rosterMarker(worker, age, today)).toBe(marks);
  });

  it('the notice counts the same statuses as foreign work', () => {
    expect(foreignWorkPresence(['特定技能２号', '特定技能二号', null])).toBe('無');
    expect(foreignWorkPresence(['特定技能２号', '特定技能'])).toBe('有');
    expect(foreignWorkPresence(['技能実習1号'])).toBe('有');
  });
});

describe('defaultNoticePair', () => {
  const c = (id: number, parentId: number | null, role: string): PairCandidate => ({ id, parentId, role, name: `会社${id}` });
  it.each<[string, PairCandidate[], ReturnType<typeof defaultNoticePair>]>([
    ['none', [], null],
    ['one', [c(1, null, '元請')], { notifierId: 1, resubId: null }],
    ['two without parents', [c(1, null, '元請'), c(2, null, '1次')], { notifierId: 1, resubId: 2 }],
    ['only pair under the prime', [c(1, null, '元請'), c(2, 1, '1次')], { notifierId: 1, resubId: 2 }],
    ['a pair below a sub-contractor wins', [c(1, null, '元請'), c(2, 1, '1次'), c(3, 2, '2次')], { notifierId: 2, resubId: 3 }],
    ['parent outside the list is ignored', [c(1, null, '元請'), c(2, 99, '1次')], { notifierId: 1, resubId: 2 }],
    ['a parent cycle still ends', [c(1, 2, '1次'), c(2, 1, '2次')], { notifierId: 2, resubId: 1 }],
    ['own parent is no parent', [c(1, 1, '1次'), c(2, null, '2次')], { notifierId: 1, resubId: 2 }],
  ])('%s', (_label, list, expected) => {
    expect(defaultNoticePair(list)).toEqual(expected);
  });

  it('addresses the first named prime, else the project text', () => {
    expect(
      noticeAddressee(
        [
          { role: '1次', name: 'A' },
          { role: '元請', name: ' ' },
          { role: '元請', name: ' 元請建設 ' },
        ],
        '工事の元請',
      ),
    ).toBe('元請建設');
    expect(noticeAddressee([{ role: '1次', name: 'A' }], '工事の元請')).toBe('工事の元請');
  });
});

describe('phrase dictionary', () => {
  let latin: PDFFont;
  beforeAll(async () => {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkit);
    latin = await doc.embedFont(await nodeFontSource('latin'), EMBED_OPTIONS);
  });

  const defaults = [...DEFAULT_SAFETY_PLAN_ITEMS.flatMap((r) => [r.category, r.content, r.responsible, r.schedule]), ...DEFAULT_ENTRANT_EDUCATION_ITEMS];

  it('translates every default phrase into both languages, in NFC, without Japanese', () => {
    for (const ja of defaults) {
      for (const lang of ['en', 'vi']) {
        const t = lookupTranslation(ja, lang);
        expect(t, `${ja} ${lang}`).toBeTruthy();
        expect(t!.normalize('NFC')).toBe(t);
        expect(t).not.toMatch(/[\u3040-\u30ff\u3400-\u9fff\uff00-\uffef]/);
      }
    }
    for (const p of PHRASE_TABLE) {
      expect(p.vi.normalize('NFC')).toBe(p.vi);
      expect(p.en + p.vi).not.toMatch(/[\u3040-\u30ff\u3400-\u9fff\uff00-\uffef]/);
    }
  });

  it('translates only exact stock phrases', () => {
    expect(lookupTranslation('朝礼時の安全確認・KY活動の実施', 'en')).toBe('Safety check at the morning meeting and hazard prediction (KY) activities');
    expect(lookupTranslation('朝礼時の安全確認・KY活動の実施', 'vi')).toBe(
      'Kiểm tra an toàn trong buổi họp sáng và thực hiện hoạt động dự đoán nguy hiểm (KY)',
    );
    expect(lookupTranslation('朝礼時の安全確認', 'en')).toBeUndefined();
    expect(lookupTranslation('朝礼', 'fr')).toBeUndefined();
  });

  it('each translation fits its cell in two lines without "…" (plan content 194 pt at 6.5 pt, education items 499.28 pt at 8 pt)', () => {
    for (const p of PHRASE_TABLE) {
      for (const text of [p.en, p.vi]) {
        const lines = wrapWords(text, latin, 6.5, 194, 2);
        expect(lines.length, text).toBeLessThanOrEqual(2);
        expect(lines.join(' '), text).toBe(text);
        expect(lines.some((l) => l.includes(ELLIPSIS))).toBe(false);
        for (const l of lines) expect(latin.widthOfTextAtSize(l, 6.5)).toBeLessThanOrEqual(194);
      }
    }
  });

  it('wrapWords breaks a word too long for a line and cuts beyond the maximum', () => {
    const mono = { widthOfTextAtSize: (t: string, s: number) => [...t].length * s };
    expect(wrapWords('aa bb cc', mono, 1, 5)).toEqual(['aa bb', 'cc']);
    expect(wrapWords('abcdefghij k', mono, 1, 4, 9)).toEqual(['abcd', 'efgh', 'ij k']);
    expect(wrapWords('aa bb cc dd ee', mono, 1, 5, 2)).toEqual(['aa bb', 'cc d…']);
  });
});
