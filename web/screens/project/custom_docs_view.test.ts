import { expect, test } from 'vitest';
import type { CustomDocSummary } from '../../data/records';
import { draftInput, draftOf, entryLines, newDraft, withoutTemplate, withTemplate } from './custom_docs_view';

const stored: CustomDocSummary = {
  id: 4,
  title: '安全衛生誓約書',
  what: '記名押印',
  target: 'worker',
  default_on: 0,
  template_name: '誓約書.docx',
  has_template: 1,
};

test.each([
  // An untouched template sends no bytes, so the stored one stays.
  ['untouched', draftOf(stored), undefined],
  ['replaced', withTemplate(draftOf(stored), '新.pdf', 'QUJD'), 'QUJD'],
  ['removed', withoutTemplate(draftOf(stored)), ''],
  ['new without a file', { ...newDraft(), title: 'アンケート' }, ''],
] as const)('template bytes when %s', (_, draft, data) => {
  const out = draftInput(draft);
  expect(out.ok).toBe(true);
  if (out.ok) expect(out.input.templateData).toBe(data);
});

test('title and what are stored trimmed; a blank title is refused', () => {
  const out = draftInput({ ...draftOf(stored), title: '  誓約書 ', what: ' 押印 ' });
  expect(out).toEqual({ ok: true, input: { title: '誓約書', what: '押印', target: 'worker', defaultOn: false, templateName: '誓約書.docx' } });
  expect(draftInput({ ...newDraft(), title: '　 ' })).toEqual({ ok: false, error: '書類の名前を入力してください' });
});

test('entry lines', () => {
  expect(entryLines(stored)).toEqual(['作業員ごと', '様式：誓約書.docx', '選んだ会社だけ']);
  expect(entryLines({ ...stored, target: 'company', default_on: 1, has_template: 0 })).toEqual(['会社ごと', '最初から求める']);
});
