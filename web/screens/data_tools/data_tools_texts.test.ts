import { describe, expect, it } from 'vitest';
import { backupSizeText, csvGuideParagraphs, importResultMessage } from './data_tools_texts';
import { ui } from '../../core/terminology';

describe('importResultMessage', () => {
  it('adds, skips and notes: a warning with its detail', () => {
    expect(importResultMessage('会社', { success: 3, skipped: 2, errors: [], notes: [ui`行4: 確認`] })).toEqual({
      text: '会社インポート完了: 3件追加、2件スキップ（重複等）、1件は確認してください',
      type: 'warning',
      details: ['行4: 確認'],
    });
  });

  it('a clean import is a success without details', () => {
    expect(importResultMessage('作業員', { success: 5, skipped: 0, errors: [], notes: [] })).toEqual({
      text: '作業員インポート完了: 5件追加',
      type: 'success',
      details: [],
    });
  });

  it('errors come before notes', () => {
    const m = importResultMessage('資格', { success: 0, skipped: 0, errors: [ui`行2: e`], notes: [ui`行3: n`] });
    expect(m.text).toBe('資格インポート完了: 0件追加、1件は取り込めませんでした、1件は確認してください');
    expect(m.details).toEqual(['行2: e', '行3: n']);
  });

  it('a refused file is an error, never a completed import', () => {
    expect(importResultMessage('会社', { success: 0, skipped: 0, errors: [ui`データ行がありません`], notes: [], refused: true })).toEqual({
      text: 'CSVインポートエラー: データ行がありません',
      type: 'error',
      details: [],
    });
  });
});

describe('backupSizeText', () => {
  it.each([
    [0, '1 KB'],
    [1536, '2 KB'],
    [1024 * 1024 - 1, '1024 KB'],
    [1024 * 1024, '1.0 MB'],
    [5.25 * 1024 * 1024, '5.3 MB'],
  ])('%d → %s', (bytes, text) => {
    expect(backupSizeText(bytes)).toBe(text);
  });
});

it('the guide names the required headers from the column lists and the worker options', () => {
  const text = csvGuideParagraphs().join('\n');
  expect(text).toContain(
    '会社が「会社名・代表者」、作業員が「姓・名・姓（カナ）・名（カナ）・所属会社・生年月日」、資格が「作業員姓・作業員名・資格名」です。',
  );
  expect(text).toContain('血液型: A／B／O／AB');
});
