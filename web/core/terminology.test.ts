import { beforeEach, describe, expect, it } from 'vitest';
import { applyTerminology, composeText, joinTexts, replaceTerms, resetComposedTexts, TERMINOLOGY_REPLACEMENTS } from './terminology';

beforeEach(() => resetComposedTexts());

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

describe('applyTerminology', () => {
  it.each([[7], [null], [undefined], [true]])('returns %s unchanged', (v) => {
    expect(applyTerminology(v)).toBe(v);
  });

  it('keeps the values of a composed message and folds only its wording', () => {
    const name = '市民病院工事管理棟';
    const message = composeText`工事管理の「${name}」を削除します。書類生成の控えも消えます。`;
    expect(message).toBe('工事管理の「市民病院工事管理棟」を削除します。書類生成の控えも消えます。');
    const shown = applyTerminology(message);
    expect(shown).toBe('工事の「市民病院工事管理棟」を削除します。書類の控えも消えます。');
    // Screens apply the table more than once; the value must survive that too.
    expect(applyTerminology(applyTerminology(shown))).toBe(shown);
  });

  it('keeps values of a composed text interpolated into another one', () => {
    const inner = composeText`会社マスタ「${'アサイン建設'}」`;
    const outer = composeText`${inner}を生成元の${'生成工業'}に移します`;
    expect(applyTerminology(outer)).toBe('会社「アサイン建設」を作成元の生成工業に移します');
  });

  it('joining texts keeps the values of each and folds plain wording', () => {
    const registered = composeText`作業員マスタ「${'生成太郎'}」の入力が保存されていません。`;
    const shown = applyTerminology(joinTexts(registered, '\n\n書類生成の画面へ移りますか？'));
    expect(shown).toBe('作業員「生成太郎」の入力が保存されていません。\n\n書類の画面へ移りますか？');
  });

  it('folds plain text as the system wording it is', () => {
    expect(applyTerminology('工事管理「市民病院工事管理棟」')).toBe('工事「市民病院工事棟」');
  });
});
