import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { computeLawState } from '../../rules/law_amounts';
import { HELP_TOPICS } from './help_topics';
import { HELP_TOPIC_IDS } from './help_types';
import { ledgerExample } from './ledger_example';
import { MergeExampleTable } from './MergeExampleTable';
import { RequestKitFilesDiagram } from './RequestKitFilesDiagram';
import { RoleStartGuide } from './RoleStartGuide';
import { StepFlow } from './StepFlow';
import { PRIME_START_STEPS } from './step_tables';
import { StructureExampleDiagram } from './StructureExampleDiagram';

const TABLE = [
  ['project-page', '工事ページと「探す」の使い方', 1, 3, 3],
  ['own-profile', '自社情報の使い方', 2, 5, 8],
  ['dashboard', 'ホームの使い方', 3, 5, 4],
  ['calendar', '期限カレンダーの使い方', 1, 3, 2],
  ['companies', '会社の使い方', 1, 3, 4],
  ['workers', '作業員の使い方', 2, 4, 3],
  ['projects', '工事の使い方', 2, 4, 4],
  ['documents', '書類の使い方', 5, 8, 9],
  ['exchange', '書類のやりとりの使い方', 1, 2, 2],
  ['data-tools', '設定とデータの使い方', 4, 5, 3],
  ['request', '提出依頼・元請様式の使い方', 13, 8, 23],
  ['package', '提出ファイルの使い方', 3, 5, 4],
] as const;

const CAPTIONS: Record<string, string[]> = {
  'project-page': ['工事を開いて仕事を選ぶ'],
  'own-profile': ['自社情報が使われるところ', '別のPCへ自社情報を渡す'],
  dashboard: ['今日やることから確認へ', 'Calverond の使い方（元請として／下請として）', '期限の色の意味'],
  calendar: ['色の意味'],
  companies: ['会社の情報が載る書類'],
  workers: ['作業員の情報が載る書類', '社会保険の確認が出たとき'],
  projects: ['元請としての流れ（この画面で行うのは 2〜4）', '工事を開いて使うタブ'],
  documents: ['工事の名簿をデータで渡す', '掲示物・点検表を絵で選ぶ', '書類を作る流れ', '現場の表示物を作る流れ', '点検表・掲示物を作る流れ'],
  exchange: ['届いた書類から出力へ'],
  'data-tools': ['CSVを受け渡す流れ', '画像判定の使い方', '提出ファイルの使い方（役割で分かれます）', 'バックアップと提出ファイルの違い'],
  request: [
    '依頼なしで受け取った書類を登録する',
    '元請と下請のやりとり',
    '会社ごとに作るファイル',
    '施工体制台帳が必要になる条件',
    '取り込むと、空欄だけが埋まります',
    '外部様式の一括回収',
    '取り込む前の確認（作業員・写し）',
    '写しの期限・番号の確認',
    '画像・スキャンの種類確認',
    '下請として元請へ返す流れ',
    '不足から元のセルへ',
    '判定の根拠と確認の順序',
    '会社ごとの状態',
  ],
  package: ['下請として：元請へ提出する流れ', '元請として：下請から受け取る流れ', '取り込むと、空欄だけが埋まります'],
};

const topics = HELP_TOPIC_IDS.map((id) => [id, HELP_TOPICS[id]] as const);

describe('help topics', () => {
  it('lists the twelve topics in order', () => {
    expect(Object.keys(HELP_TOPICS)).toEqual(TABLE.map((r) => r[0]));
  });

  it.each(TABLE)('%s: title and counts', (id, title, diagrams, steps, faq) => {
    const t = HELP_TOPICS[id];
    expect(t.title).toBe(title);
    expect(t.subtitle.trim()).not.toBe('');
    expect([t.diagrams.length, t.steps.length, t.faq.length]).toEqual([diagrams, steps, faq]);
    expect(t.diagrams.map((d) => d.caption)).toEqual(CAPTIONS[id]);
  });

  it('every step and question has its text, with no repeats inside a topic', () => {
    for (const [id, t] of topics) {
      for (const s of t.steps) expect(s.title && s.body, `${id}: ${s.title}`).toBeTruthy();
      for (const f of t.faq) expect(f.q && f.a, `${id}: ${f.q}`).toBeTruthy();
      expect(new Set(t.steps.map((s) => s.title)).size, id).toBe(t.steps.length);
      expect(new Set(t.faq.map((f) => f.q)).size, id).toBe(t.faq.length);
    }
  });

  it('every diagram renders', () => {
    for (const [id, t] of topics) {
      for (const d of t.diagrams) {
        const html = renderToStaticMarkup(<>{d.render()}</>);
        expect(html.length, `${id}: ${d.caption}`).toBeGreaterThan(50);
      }
    }
  });
});

// A yen amount written in digits (5,000万円, 4500万, 1億円) would go stale with the next law change.
const DIGIT_AMOUNT = /[0-9０-９][0-9０-９,，.．]*\s*(億|万|円)/;

describe('no amounts in digits', () => {
  it('in any help text', () => {
    const texts = topics.flatMap(([, t]) => [
      t.title,
      t.subtitle,
      ...t.diagrams.map((d) => d.caption),
      ...t.steps.flatMap((s) => [s.title, s.body]),
      ...t.faq.flatMap((f) => [f.q, f.a]),
    ]);
    for (const text of texts) expect(text).not.toMatch(DIGIT_AMOUNT);
  });

  it('in any literal of the help modules', () => {
    const dir = __dirname;
    for (const name of readdirSync(dir).filter((n) => /\.tsx?$/.test(n) && !n.includes('.test.'))) {
      const source = readFileSync(join(dir, name), 'utf8');
      const literals = source.match(/'[^'\n]*'|`[^`]*`|>[^<>{}\n]+</g) ?? [];
      for (const lit of literals) expect(lit, name).not.toMatch(DIGIT_AMOUNT);
    }
  });
});

describe('shared diagrams', () => {
  it.each([
    ['RoleStartGuide', <RoleStartGuide key="r" />, ['元請として使う', '下請として使う', '元請から Excel の入力用シートが届いた場合は']],
    ['RequestKitFilesDiagram', <RequestKitFilesDiagram key="k" />, ['依頼書（PDF）', '返送：提出ファイル（.json）', 'Calverond を使っていない会社へ']],
    ['MergeExampleTable', <MergeExampleTable key="m" />, ['登録済みの値', '（空欄）', 'そのまま', '空欄が埋まる']],
    [
      'StructureExampleDiagram',
      <StructureExampleDiagram key="s" />,
      ['自社（元請）', 'B社（A社の下請）', '元請の合計には入りません（再下請負通知書の金額に使います）'],
    ],
  ])('%s renders its texts', (_name, element, texts) => {
    const html = renderToStaticMarkup(element);
    for (const t of texts) expect(html).toContain(t);
  });

  it('a step strip makes buttons only when it can navigate, and highlights the current steps', () => {
    const plain = renderToStaticMarkup(<StepFlow steps={PRIME_START_STEPS} current={[2]} />);
    expect(plain).not.toContain('<button');
    expect(plain.match(/data-current="true"/g)).toHaveLength(1);
    expect(plain).toMatch(/data-step="2" data-current="true"/);
    const live = renderToStaticMarkup(<StepFlow steps={PRIME_START_STEPS} onNavigate={() => {}} />);
    expect(live.match(/<button/g)).toHaveLength(PRIME_START_STEPS.length);
  });
});

describe('ledger example', () => {
  it.each([
    ['2025-01-31', ['2,700万円', '2,250万円', '720万円'], '4,950万円', '4,500万円', '7,000万円'],
    ['2025-02-01', ['3,000万円', '2,500万円', '800万円'], '5,500万円', '5,000万円', '8,000万円'],
  ])('follows the threshold in force on %s', (date, amounts, total, threshold, building) => {
    const ex = ledgerExample(computeLawState(null, [], date));
    expect(ex.rows.map((r) => r.amount)).toEqual(amounts);
    expect(ex.rows.map((r) => r.counted)).toEqual([true, true, false]);
    expect([ex.total, ex.threshold, ex.building, ex.required]).toEqual([total, threshold, building, true]);
  });
});
