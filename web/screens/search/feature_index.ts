// The features the search field finds: a fixed index with the words people
// use for them (hiragana readings and older terms included), and its ranking.
import { INSPECTION_CHECKLIST_TITLES, POSTING_KIND_LABELS } from '../../rules/checklist_titles';
import { searchKey } from '../../rules/search_key';
import type { Destination } from '../app/navigation';
import { STICKER_TITLES } from '../app/slots/sticker_titles';
import { PROJECT_TABS, type ProjectTabId } from '../project/project_tabs';

export interface FeatureEntry {
  id: string;
  label: string;
  description: string;
  aliases: readonly string[];
  destination: Destination;
}

const DATA_TOOLS = '設定とデータ／';
const EXCHANGE = '書類のやりとり／';

function tabEntry(id: string, label: string, tab: ProjectTabId, aliases: readonly string[]): FeatureEntry {
  const title = PROJECT_TABS.find((t) => t.id === tab)!.label;
  return { id, label, description: `工事／${title}`, aliases, destination: { page: 'projects', tab } };
}

function dataToolsEntry(id: string, label: string, aliases: readonly string[]): FeatureEntry {
  return { id, label, description: `${DATA_TOOLS}${label}`, aliases, destination: { page: 'data-tools', section: id } };
}

function exchangeEntry(id: string, label: string, aliases: readonly string[]): FeatureEntry {
  return { id, label, description: `${EXCHANGE}${label}`, aliases, destination: { page: 'exchange', section: id } };
}

export const FEATURE_INDEX: readonly FeatureEntry[] = [
  {
    id: 'home',
    label: 'ホーム',
    description: '期限のお知らせ・社会保険の確認・週次レポート',
    aliases: ['ダッシュボード', '通知', '週次', 'レポート', '社会保険', 'ほーむ'],
    destination: { page: 'dashboard' },
  },
  tabEntry('project', '工事の登録・編集', 'overview', ['工事', 'こうじ', '発注者', '複製', '削除', '工期']),
  {
    id: 'companies',
    label: '会社の追加・編集',
    description: '会社・許可・保険・写し',
    aliases: ['業者', 'かいしゃ', '会社マスタ'],
    destination: { page: 'companies' },
  },
  {
    id: 'workers',
    label: '作業員の追加・編集',
    description: '作業員・資格・健康診断・写し',
    aliases: ['さぎょういん', '作業員マスタ', '資格', '退職', '健康診断', 'CCUS'],
    destination: { page: 'workers' },
  },
  tabEntry('structure', '会社・作業員の割り当て', 'structure', ['アサイン', '体制', '上位会社', '技術者', '請負金額', '役割']),
  tabEntry('bring-ins', '持ち込みの登録', 'bring-ins', ['機械の追加', '車両の追加', '有機溶剤の登録', '火気の登録', '持ち込み']),
  {
    id: 'received',
    label: '受け取った書類を取り込む',
    description: '工事／提出／他社の様式から会社・作業員を登録',
    aliases: [
      '他社様式',
      'たしゃようしき',
      '外部様式',
      'がいぶようしき',
      '受け取った書類',
      'うけとったしょるい',
      '取り込み',
      'とりこみ',
      '取込',
      'フォルダ',
      'OCR',
      'スキャン',
    ],
    destination: { page: 'projects', tab: 'requests' },
  },
  tabEntry('requests', '提出依頼・返送の照合', 'requests', [
    '必要書類',
    '判定',
    '依頼書',
    '提出',
    '回収',
    '返送',
    '受領',
    '不足',
    '催促',
    '差し戻し',
    '外部様式',
    '元請様式',
    'チェックリスト',
    '原本',
    '記入根拠',
  ]),
  tabEntry('roster', '作業員名簿', 'documents', ['名簿', 'めいぼ']),
  tabEntry('subcontract', '再下請負通知書', 'documents', ['再下請', 'さいしたうけ']),
  tabEntry('ledger', '施工体制台帳', 'documents', ['台帳', 'だいちょう']),
  tabEntry('diagram', '施工体系図', 'documents', ['体系図', 'たいけいず', '編成表', '下請業者編成表']),
  tabEntry('machines', '持込機械等使用届', 'documents', ['持込機械', 'もちこみきかい', '重機', '移動式クレーン', '車両系建設機械']),
  tabEntry('vehicle', '工事・通勤用車両届', 'documents', ['車両届', '通勤', '運転免許']),
  tabEntry('chemical', '有機溶剤等持込使用届', 'documents', ['有機溶剤', '特定化学物質', '塗料']),
  tabEntry('fire', '火気使用願', 'documents', ['火気', 'かき', '溶接']),
  tabEntry('education', '安全衛生計画書・新規入場者教育記録', 'documents', ['安全衛生', '教育', '対訳', '定型項目', '計画書']),
  tabEntry('foreign', '一号特定技能外国人入場届', 'documents', ['外国人', '特定技能']),
  tabEntry('age', '高年齢者・年少者就労報告書', 'documents', ['高年齢', '年少', '年齢']),
  tabEntry('history', '書類の一括出力・出力履歴', 'documents', ['一括PDF', '履歴', '提出結果', 'Excel差込', 'テンプレート', '現場写真']),
  tabEntry('inspections', '点検表', 'inspections', ['点検', 'てんけん', '足場', 'あしば', '分電盤', 'ぶんでんばん', '発電機', 'はつでんき', '溶接機']),
  tabEntry('signs', '掲示物・看板', 'signs', [
    '看板',
    'かんばん',
    '工事看板',
    'こうじかんばん',
    '標識',
    'ひょうしき',
    'ステッカー',
    '掲示',
    '建設業許可票',
    '労災保険関係成立票',
    '作業主任者',
    '緊急連絡',
    '責任者',
    'マイ表示物',
  ]),
  tabEntry('keeping', '台帳の綴り・保管', 'keeping', ['綴り', 'つづり', '保管', 'ほかん', '工事フォルダ', '保存期限', '引渡し']),
  dataToolsEntry('backup', 'バックアップ・復元', ['バックアップ', 'ばっくあっぷ', '復元', 'ふくげん', '控え']),
  dataToolsEntry('auto-backup', '自動バックアップ', ['自動バックアップ', '世代', '直前の控え']),
  dataToolsEntry('csv', 'CSVの取り込み', ['CSV', 'インポート', '取込', '取り込み']),
  dataToolsEntry('export', 'データ出力', ['CSV出力', 'Excel出力', 'PDF出力', 'エクスポート', '資格一覧']),
  dataToolsEntry('law', '法令の基準額', ['法令', 'ほうれい', '基準額', 'きじゅんがく', '法律', '更新ファイル']),
  exchangeEntry('pellumo', 'Pellumoから受け取る', ['Pellumo', 'ペルモ', '写し', '安全写真']),
  dataToolsEntry('sample', '見本データ', ['見本', 'みほん', 'サンプル', 'お試し']),
  exchangeEntry('submission', '提出ファイル', ['提出パッケージ', 'パッケージ', '依頼ファイル', '入力用シート', '受け渡し', '労災保険']),
  dataToolsEntry('ocr', 'OCR・読み取りの設定', ['OCR', 'VLM', '読取', '読み取り', '画像認識']),
  dataToolsEntry('feedback', 'フィードバック', ['フィードバック', 'テスター', '不具合報告']),
  {
    id: 'calendar',
    label: '期限カレンダー',
    description: 'ホーム／期限カレンダー',
    aliases: ['カレンダー', 'かれんだー', '期限', 'きげん'],
    destination: { page: 'calendar' },
  },
  {
    id: 'own-profile',
    label: '自社情報',
    description: `${DATA_TOOLS}自社情報`,
    aliases: ['自社', 'じしゃ', '許可', 'きょか', '会社情報', 'かいしゃじょうほう', '口座', '印影', 'ロゴ', '担当者', '共通情報'],
    destination: { page: 'own-profile' },
  },
];

/** Words an entry is also found by, without showing them. */
function extraWords(id: string): readonly string[] {
  if (id === 'signs') return [...STICKER_TITLES, ...Object.values(POSTING_KIND_LABELS)];
  if (id === 'inspections') return Object.values(INSPECTION_CHECKLIST_TITLES);
  return [];
}

interface FoldedEntry {
  entry: FeatureEntry;
  words: readonly string[];
  description: string;
}

let folded: readonly FoldedEntry[] | null = null;

function foldedIndex(): readonly FoldedEntry[] {
  folded ??= FEATURE_INDEX.map((entry) => ({
    entry,
    words: [entry.label, ...entry.aliases, ...extraWords(entry.id)].map(searchKey).filter((w) => w !== ''),
    description: searchKey(entry.description),
  }));
  return folded;
}

/** 0: a word equals the key; 1: a word contains it; 2: only the description does; null: no match. */
function score(item: FoldedEntry, key: string): number | null {
  if (item.words.includes(key)) return 0;
  if (item.words.some((w) => w.includes(key))) return 1;
  if (item.description.includes(key)) return 2;
  return null;
}

/** Entries matching the query, best first and otherwise in index order; an empty query lists the whole index. */
export function searchFeatures(query: string): FeatureEntry[] {
  const key = searchKey(query);
  if (key === '') return [...FEATURE_INDEX];
  const hits: { entry: FeatureEntry; score: number; index: number }[] = [];
  foldedIndex().forEach((item, index) => {
    const s = score(item, key);
    if (s !== null) hits.push({ entry: item.entry, score: s, index });
  });
  hits.sort((a, b) => a.score - b.score || a.index - b.index);
  return hits.map((h) => h.entry);
}
