import { describe, expect, test } from 'vitest';
import { FEATURE_INDEX, searchFeatures } from './feature_index';

// id | label | description | aliases (", ") | page[, tab or section]
const TABLE = `
home | ホーム | 期限のお知らせ・社会保険の確認・週次レポート | ダッシュボード, 通知, 週次, レポート, 社会保険, ほーむ | dashboard
project | 工事の登録・編集 | 工事／概要 | 工事, こうじ, 発注者, 複製, 削除, 工期 | projects, overview
companies | 会社の追加・編集 | 会社・許可・保険・写し | 業者, かいしゃ, 会社マスタ | companies
workers | 作業員の追加・編集 | 作業員・資格・健康診断・写し | さぎょういん, 作業員マスタ, 資格, 退職, 健康診断, CCUS | workers
structure | 会社・作業員の割り当て | 工事／体制 | アサイン, 体制, 上位会社, 技術者, 請負金額, 役割 | projects, structure
bring-ins | 持ち込みの登録 | 工事／持ち込み | 機械の追加, 車両の追加, 有機溶剤の登録, 火気の登録, 持ち込み | projects, bring-ins
received | 受け取った書類を取り込む | 工事／提出／他社の様式から会社・作業員を登録 | 他社様式, たしゃようしき, 外部様式, がいぶようしき, 受け取った書類, うけとったしょるい, 取り込み, とりこみ, 取込, フォルダ, OCR, スキャン | projects, requests
requests | 提出依頼・返送の照合 | 工事／提出 | 必要書類, 判定, 依頼書, 提出, 回収, 返送, 受領, 不足, 催促, 差し戻し, 外部様式, 元請様式, チェックリスト, 原本, 記入根拠 | projects, requests
roster | 作業員名簿 | 工事／書類 | 名簿, めいぼ | projects, documents
subcontract | 再下請負通知書 | 工事／書類 | 再下請, さいしたうけ | projects, documents
ledger | 施工体制台帳 | 工事／書類 | 台帳, だいちょう | projects, documents
diagram | 施工体系図 | 工事／書類 | 体系図, たいけいず, 編成表, 下請業者編成表 | projects, documents
machines | 持込機械等使用届 | 工事／書類 | 持込機械, もちこみきかい, 重機, 移動式クレーン, 車両系建設機械 | projects, documents
vehicle | 工事・通勤用車両届 | 工事／書類 | 車両届, 通勤, 運転免許 | projects, documents
chemical | 有機溶剤等持込使用届 | 工事／書類 | 有機溶剤, 特定化学物質, 塗料 | projects, documents
fire | 火気使用願 | 工事／書類 | 火気, かき, 溶接 | projects, documents
education | 安全衛生計画書・新規入場者教育記録 | 工事／書類 | 安全衛生, 教育, 対訳, 定型項目, 計画書 | projects, documents
foreign | 一号特定技能外国人入場届 | 工事／書類 | 外国人, 特定技能 | projects, documents
age | 高年齢者・年少者就労報告書 | 工事／書類 | 高年齢, 年少, 年齢 | projects, documents
history | 書類の一括出力・出力履歴 | 工事／書類 | 一括PDF, 履歴, 提出結果, Excel差込, テンプレート, 現場写真 | projects, documents
inspections | 点検表 | 工事／点検表 | 点検, てんけん, 足場, あしば, 分電盤, ぶんでんばん, 発電機, はつでんき, 溶接機 | projects, inspections
signs | 掲示物・看板 | 工事／掲示物・看板 | 看板, かんばん, 工事看板, こうじかんばん, 標識, ひょうしき, ステッカー, 掲示, 建設業許可票, 労災保険関係成立票, 作業主任者, 緊急連絡, 責任者, マイ表示物 | projects, signs
keeping | 台帳の綴り・保管 | 工事／保管 | 綴り, つづり, 保管, ほかん, 工事フォルダ, 保存期限, 引渡し | projects, keeping
backup | バックアップ・復元 | 設定とデータ／バックアップ・復元 | バックアップ, ばっくあっぷ, 復元, ふくげん, 控え | data-tools, backup
auto-backup | 自動バックアップ | 設定とデータ／自動バックアップ | 自動バックアップ, 世代, 直前の控え | data-tools, auto-backup
csv | CSVの取り込み | 設定とデータ／CSVの取り込み | CSV, インポート, 取込, 取り込み | data-tools, csv
export | データ出力 | 設定とデータ／データ出力 | CSV出力, Excel出力, PDF出力, エクスポート, 資格一覧 | data-tools, export
law | 法令の基準額 | 設定とデータ／法令の基準額 | 法令, ほうれい, 基準額, きじゅんがく, 法律, 更新ファイル | data-tools, law
pellumo | Pellumoから受け取る | 書類のやりとり／Pellumoから受け取る | Pellumo, ペルモ, 写し, 安全写真 | exchange, pellumo
sample | 見本データ | 設定とデータ／見本データ | 見本, みほん, サンプル, お試し | data-tools, sample
submission | 提出ファイル | 書類のやりとり／提出ファイル | 提出パッケージ, パッケージ, 依頼ファイル, 入力用シート, 受け渡し, 労災保険 | exchange, submission
ocr | OCR・読み取りの設定 | 設定とデータ／OCR・読み取りの設定 | OCR, VLM, 読取, 読み取り, 画像認識 | data-tools, ocr
feedback | フィードバック | 設定とデータ／フィードバック | フィードバック, テスター, 不具合報告 | data-tools, feedback
calendar | 期限カレンダー | ホーム／期限カレンダー | カレンダー, かれんだー, 期限, きげん | calendar
own-profile | 自社情報 | 設定とデータ／自社情報 | 自社, じしゃ, 許可, きょか, 会社情報, かいしゃじょうほう, 口座, 印影, ロゴ, 担当者, 共通情報 | own-profile
`
  .trim()
  .split('\n')
  .map((line) => {
    const [id, label, description, aliases, dest] = line.split(' | ');
    const [page, where] = dest.split(', ');
    const destination = where === undefined ? { page } : page === 'projects' ? { page, tab: where } : { page, section: where };
    return { id, label, description, aliases: aliases.split(', '), destination };
  });

describe('FEATURE_INDEX', () => {
  test('has the 35 entries in order', () => {
    expect(FEATURE_INDEX.map((e) => e.id)).toEqual(TABLE.map((r) => r.id));
  });

  test.each(TABLE.map((row, i) => [i + 1, row.id, row] as const))('row %i (%s)', (i, _id, row) => {
    const entry = FEATURE_INDEX[i - 1];
    expect({ ...entry, aliases: [...entry.aliases] }).toEqual(row);
  });
});

const ids = (query: string) => searchFeatures(query).map((e) => e.id);

describe('searchFeatures', () => {
  test('an empty or blank query lists the whole index in order', () => {
    expect(ids('')).toEqual(TABLE.map((r) => r.id));
    expect(ids(' 　\t')).toEqual(TABLE.map((r) => r.id));
  });

  test.each([
    ['看板', 'signs'],
    ['かんばん', 'signs'],
    ['カンバン', 'signs'],
    ['コウジ', 'project'],
    ['ｃｃｕｓ', 'workers'],
    ['ocr', 'received'],
    ['  バック アップ ', 'backup'],
    ['めいぼ', 'roster'],
  ])('%s puts %s first', (query, id) => {
    expect(ids(query)[0]).toBe(id);
  });

  test('exact word (0) before contained (1) before description only (2), index order within a score', () => {
    // 書類: no exact word; label or alias contains it for received (受け取った書類…),
    // requests (必要書類) and history (書類の一括出力…); the other documents-tab
    // entries and the exchange entries match only by their description.
    const found = ids('書類');
    expect(found.slice(0, 3)).toEqual(['received', 'requests', 'history']);
    expect(found.slice(3)).toEqual([
      'roster',
      'subcontract',
      'ledger',
      'diagram',
      'machines',
      'vehicle',
      'chemical',
      'fire',
      'education',
      'foreign',
      'age',
      'pellumo',
      'submission',
    ]);
  });

  test('exact alias beats a contained label earlier in the index', () => {
    // 提出 is an alias of "requests" (exact) and part of "received"'s description only.
    expect(ids('提出')[0]).toBe('requests');
    // 取込 is an exact alias of both received (7) and csv (26): index order decides.
    expect(ids('取込').slice(0, 2)).toEqual(['received', 'csv']);
  });

  test('extra words find signs and inspections without being shown', () => {
    expect(ids('火元責任者')).toEqual(['signs']);
    expect(ids('緊急連絡先')[0]).toBe('signs');
    expect(ids('くさび緊結式足場 点検表')).toEqual(['inspections']);
    expect(ids('ローリングタワー')).toEqual(['inspections']);
  });

  test.each([['x'.repeat(10_000)], ['!!!@@@###'], ['<script>']])('no match gives an empty list (%#)', (query) => {
    expect(searchFeatures(query)).toEqual([]);
  });
});
