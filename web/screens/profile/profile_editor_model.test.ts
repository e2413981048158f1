import { describe, expect, it } from 'vitest';
import { describeImportValues, fieldId, issueSection, issueText, savedMessage, setAt } from './profile_editor_model';
import { imageKind } from './ProfileSections';
import { emptyCompanyProfile, emptyProfileDocument, type Obj } from '../../profile/profile_store';

describe('editor model', () => {
  it('sets a value at a path, creating what is missing, without touching the original', () => {
    const doc = { profiles: [{ id: 'p1' }] };
    const next = setAt(doc, ['profiles', 0, 'offices', 1, 'name'], '支店');
    expect(next).toEqual({ profiles: [{ id: 'p1', offices: [undefined, { name: '支店' }] }] });
    expect(doc).toEqual({ profiles: [{ id: 'p1' }] });
    expect(fieldId(['offices', 1, 'name'])).toBe('op-offices-1-name');
  });

  it.each([
    ['profiles[0].basic.name', '基本情報'],
    ['profiles[0].construction.permits[0].number', '建設業許可'],
    ['profiles[0].construction.ccusBusinessId', 'CCUS・経審'],
    ['profiles[0].insurance.optional[1].expiresOn', '任意保険'],
    ['profiles[0].insurance.health', '労働保険・社会保険'],
    ['profiles', '全体'],
  ])('section of %s', (path, section) => {
    expect(issueSection(path)).toBe(section);
  });

  it('issue texts: errors stop saving, warnings carry their expiry', () => {
    expect(issueText({ code: 'E_NAME_REQUIRED', severity: 'error', path: 'profiles[0].basic.name', message: '商号は必須です。' })).toBe(
      '【基本情報】商号は必須です。（保存できません）',
    );
    expect(
      issueText({ code: 'W_X', severity: 'warning', path: 'profiles[0].otherLicenses[0].expiresOn', message: '期限が近い', expiresOn: '2026-06-01' }),
    ).toBe('【その他の許可・登録】期限が近い（期限 2026-06-01）');
  });

  it('the saved message tells the revision, the row and the history', () => {
    expect(savedMessage(1, null, null)).toBe('保存しました（第1版）。会社の画面の自社にも反映しました。');
    expect(savedMessage(3, 'x', 'y')).toBe(
      '保存しました（第3版）。会社への反映に失敗しました（x）。再度保存して反映してください。変更履歴は書けませんでした（y）。',
    );
  });

  it('import values are labelled by their parents and shown as text', () => {
    const before = { ...emptyProfileDocument(), defaultProfileId: 'p1', profiles: [emptyCompanyProfile('p1')] };
    const after = structuredClone(before) as Obj;
    const p = (after.profiles as Obj[])[0];
    (p.basic as Obj).name = '甲';
    p.staff = [{ id: 's1', name: '乙', roles: [] }];
    const rows = describeImportValues(before, {
      document: after,
      changes: [
        { path: 'profiles[p1].basic.name', op: 'changed' },
        { path: 'profiles[p1].staff[s1]', op: 'added' },
      ],
    });
    expect(rows).toEqual([
      { path: 'profiles[p1].basic.name', label: '会社 / 甲 / 基本情報 / 名称', before: '（なし）', after: '甲' },
      { path: 'profiles[p1].staff[s1]', label: '会社 / 甲 / 担当者 / 乙', before: '（なし）', after: '識別番号: s1\n名称: 乙\n役割: （なし）' },
    ]);
  });

  it('tells PNG and JPEG by their first bytes', () => {
    expect(imageKind(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))).toBe('png');
    expect(imageKind(new Uint8Array([0xff, 0xd8, 0xff, 0xe0]))).toBe('jpg');
    expect(imageKind(new TextEncoder().encode('GIF89a'))).toBeNull();
  });
});
