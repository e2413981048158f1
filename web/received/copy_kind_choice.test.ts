import { describe, expect, it } from 'vitest';
import { chooseCopyKind, fieldEvidenceText, fieldFlag, NO_FIELD_EVIDENCE } from './copy_kind_choice';
import type { CopyFieldSet } from './copy_fields';

const readLicense: CopyFieldSet = {
  kind: 'construction_license',
  fields: { licenseNumber: { value: '第12345号', evidence: [{ page: 1, line: 3, term: '許可番号', source: 'ocr' }] } },
  reviewed: true,
};

describe('chooseCopyKind', () => {
  it('takes the set read for that kind, unreviewed and detached from the candidate', () => {
    const chosen = chooseCopyKind('construction_license', [readLicense]);
    expect(chosen?.reviewed).toBe(false);
    expect(chosen?.fields.licenseNumber?.value).toBe('第12345号');
    chosen!.fields.licenseNumber!.evidence.push({ page: 2, line: 1, term: '許可番号', source: 'pdf' });
    expect(readLicense.fields.licenseNumber!.evidence).toHaveLength(1);
  });

  it('gives an empty set for a kind nothing was read for, and none for an unknown kind', () => {
    const chosen = chooseCopyKind('driving_license', [readLicense]);
    expect(chosen?.kind).toBe('driving_license');
    expect(Object.values(chosen!.fields).every((f) => f.value === '' && f.evidence.length === 0)).toBe(true);
    expect(chooseCopyKind('', [readLicense])).toBeNull();
    expect(chooseCopyKind('passport', [readLicense])).toBeNull();
  });
});

describe('field notes', () => {
  it.each([
    [undefined, NO_FIELD_EVIDENCE],
    [{ value: 'x', evidence: [] }, NO_FIELD_EVIDENCE],
    [
      {
        value: 'x',
        evidence: [
          { page: 1, line: 3, term: '許可番号', source: 'ocr' as const },
          { page: 2, line: 10, term: '自', source: 'pdf' as const },
        ],
      },
      'OCR 1頁・3行「許可番号」付近 ／ PDF文字層 2頁・10行「自」付近',
    ],
  ])('evidence %#', (value, text) => expect(fieldEvidenceText(value)).toBe(text));

  it('flags corrected before ambiguous', () => {
    expect(fieldFlag({ value: '', evidence: [], ambiguous: true, corrected: true })).toBe('（修正済み）');
    expect(fieldFlag({ value: '', evidence: [], ambiguous: true })).toBe('（複数候補・要確認）');
    expect(fieldFlag({ value: '', evidence: [] })).toBe('');
  });
});
