import { describe, expect, it } from 'vitest';
import { applyTerminology, joinUi, replaceTerms, TERMINOLOGY_REPLACEMENTS, ui, wording } from './terminology';

describe('replaceTerms', () => {
  it.each([
    ['アサインしました', '現場に登録しました'],
    ['一括PDF出力中', 'まとめてPDFを作成中'],
    ['一括PDF出力', 'まとめてPDFにする'],
    ['書類生成', '書類'],
    ['生成', '作成'],
    ['未アサインの作業員', '現場に未登録の作業員'],
    ['自社情報（Obrivan 製品共通）を読めませんでした', '自社情報を読めませんでした'],
    ['会社アサインと作業員アサイン', '現場に入る会社と現場に入る作業員'],
    ['生成して生成する', '作成して作成する'],
    ['ダッシュボードへ', 'ホームへ'],
    ['関係のない文', '関係のない文'],
  ])('%s → %s', (from, to) => {
    expect(replaceTerms(from)).toBe(to);
  });

  it('every pair maps its old term, and folding twice changes nothing more', () => {
    for (const [from, to] of TERMINOLOGY_REPLACEMENTS) {
      expect(replaceTerms(from)).toBe(to);
      expect(replaceTerms(replaceTerms(from))).toBe(replaceTerms(from));
    }
    expect(TERMINOLOGY_REPLACEMENTS).toHaveLength(33);
  });

  it('an old term never follows a shorter one that it contains', () => {
    TERMINOLOGY_REPLACEMENTS.forEach(([earlier], i) => {
      TERMINOLOGY_REPLACEMENTS.slice(i + 1).forEach(([following]) => {
        expect(following.includes(earlier)).toBe(false);
      });
    });
  });
});

/** A value holding every old term of the table. */
export const EVERY_OLD_TERM = TERMINOLOGY_REPLACEMENTS.map(([from]) => from).join('');

describe('ui', () => {
  it('folds the wording and keeps every value exactly as given', () => {
    const name = '市民病院工事管理棟改修工事';
    expect(ui`工事管理の「${name}」を削除します。書類生成の控えも消えます。`).toBe('工事の「市民病院工事管理棟改修工事」を削除します。書類の控えも消えます。');
    expect(ui`会社マスタ「${EVERY_OLD_TERM}」`).toBe(`会社「${EVERY_OLD_TERM}」`);
  });

  it('a finished text put into another keeps its values', () => {
    const inner = ui`会社マスタ「${'アサイン建設'}」`;
    expect(ui`${inner}を生成元の${'生成工業'}に移します`).toBe('会社「アサイン建設」を作成元の生成工業に移します');
    expect(joinUi([inner, ui`${'生成太郎'}`], '\n書類生成\n')).toBe('会社「アサイン建設」\n書類\n生成太郎');
  });

  it.each([
    [7, '7'],
    [null, ''],
    [undefined, ''],
  ])('shows %s as %s', (v, shown) => {
    expect(ui`[${v}]`).toBe(`[${shown}]`);
  });

  it('wording folds a whole text of the system', () => {
    expect(wording('作業員マスタの入力が保存されていません。書類生成へ移りますか？')).toBe('作業員の入力が保存されていません。書類へ移りますか？');
  });
});

describe('applyTerminology', () => {
  it.each([[7], [null], [undefined], [true]])('returns %s unchanged', (v) => {
    expect(applyTerminology(v)).toBe(v);
  });
});
