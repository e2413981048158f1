// The step strips drawn only inside the help dialogs.
import {
  Archive,
  BadgeCheck,
  Bell,
  Building2,
  ClipboardCheck,
  ClipboardList,
  Download,
  Eye,
  FileDown,
  FileOutput,
  FileSearch,
  FileSpreadsheet,
  FolderInput,
  FolderOpen,
  Grid2x2,
  ImageIcon,
  ListChecks,
  MessageSquare,
  MousePointerClick,
  Network,
  PenLine,
  Save,
  ScanLine,
  Search,
  Send,
  Settings,
  ShieldCheck,
  Upload,
  UserCheck,
  Users,
} from 'lucide-react';
import type { FlowStep } from './help_types';

export const PROJECT_PAGE_FLOW: readonly FlowStep[] = [
  { icon: FolderOpen, title: '工事一覧で開く', sub: '［工事］→ 工事名を押す' },
  { icon: Network, title: '体制・持ち込みを登録', sub: '会社・作業員・機械など' },
  { icon: ClipboardList, title: '提出・書類・点検表・掲示物', sub: '集める・作る' },
  { icon: Archive, title: '保管・綴り', sub: '完成後にまとめる' },
];

export const DASHBOARD_FLOW: readonly FlowStep[] = [
  { icon: Bell, title: '今日やることを見る', sub: '赤・黄の期限が上に並びます' },
  { icon: MousePointerClick, title: '右のボタンを押す', sub: '確かめる画面が開きます' },
  { icon: PenLine, title: '期限や書類を直す', sub: '資格・許可・提出など' },
  { icon: BadgeCheck, title: '一覧から消える', sub: '直すと次に開いたとき外れます' },
];

export const INSURANCE_CHECK_FLOW: readonly FlowStep[] = [
  { icon: ShieldCheck, title: '「社保の確認」が付く', sub: '保険の種類や理由が未記入' },
  { icon: PenLine, title: '［編集］で保険情報を見る', sub: '健康保険・年金・雇用保険' },
  { icon: ClipboardCheck, title: '種類か理由を入れる', sub: '加入していれば種類、しなくてよい人は理由' },
  { icon: BadgeCheck, title: '保存すると消える', sub: '名簿の保険欄にも反映' },
];

export const ROSTER_DATA_FLOW: readonly FlowStep[] = [
  { icon: Network, title: '体制に作業員を入れる', sub: '工事 → 体制' },
  { icon: ListChecks, title: '出す一覧と形式を選ぶ', sub: '作業員・会社・資格／CSV・Excel' },
  { icon: Download, title: '［名簿を出力］', sub: '保存先を選ぶ' },
  { icon: Send, title: '元請などへ渡す', sub: 'メールなどで送る' },
];

export const PICTURE_PICK_FLOW: readonly FlowStep[] = [
  { icon: Grid2x2, title: '見本の絵から選ぶ', sub: '［掲示物・看板］か［点検表］' },
  { icon: Search, title: '名前で絞り込む', sub: '「この一覧から探す」' },
  { icon: PenLine, title: '右の見本を見ながら直す', sub: '文字や項目を入れる' },
  { icon: Save, title: 'PDFで保存', sub: '印刷して掲示・記入' },
];

export const DOCUMENT_STEPS: readonly FlowStep[] = [
  { icon: Network, title: '体制・持ち込みを入れる', sub: '会社・作業員・機械など' },
  { icon: ClipboardCheck, title: '状態を見る', sub: '「入力不足」なら先に補う' },
  { icon: Eye, title: '［見る］で確かめる', sub: '保存前に中身を表示' },
  { icon: FileDown, title: '［保存］でPDFにする', sub: '出力履歴に残ります' },
];

export const SITE_SIGN_FLOW: readonly FlowStep[] = [
  { icon: Building2, title: '元請の会社と体制を入れる', sub: '許可・技術者・工期' },
  { icon: Grid2x2, title: '「法令の掲示物」を選ぶ', sub: '許可票・成立票など' },
  { icon: Eye, title: '刷られる内容を見る', sub: '登録した値から作ります' },
  { icon: FileDown, title: 'A3で保存して掲示', sub: '手書きの欄は記入' },
];

export const INSPECTION_POSTING_FLOW: readonly FlowStep[] = [
  { icon: Grid2x2, title: '点検表・掲示物を選ぶ', sub: '足場・分電盤など' },
  { icon: PenLine, title: '項目を確かめる', sub: '工事名などは自動で入ります' },
  { icon: FileDown, title: 'PDFで保存', sub: '印刷して使う' },
  { icon: ClipboardCheck, title: '現場で記入・掲示', sub: '点検の記録として残す' },
];

export const EXCHANGE_FLOW: readonly FlowStep[] = [
  { icon: FolderInput, title: '届いたものを確認', sub: 'Pellumo の写し・安全写真' },
  { icon: UserCheck, title: '取り込む先を選ぶ', sub: '作業員・会社・工事' },
  { icon: Archive, title: '［まとめて取り込む］', sub: '写しが作業員・会社に付く' },
  { icon: FileOutput, title: '書類に添えて出力', sub: '安全写真は書類の写真頁に' },
];

export const CSV_FLOW: readonly FlowStep[] = [
  { icon: FileSpreadsheet, title: 'Excelで一覧を作る', sub: '1行目を見出しにする' },
  { icon: Save, title: 'CSVで保存', sub: 'Shift_JIS・UTF-8 のどちらでも' },
  { icon: Upload, title: '［会社取込］などを押す', sub: '見出しの読み方を確かめる' },
  { icon: ClipboardCheck, title: '結果を確かめる', sub: '飛ばした行・確認する行' },
];

export const IMAGE_CHECK_FLOW: readonly FlowStep[] = [
  { icon: Settings, title: '使うかを選ぶ', sub: '既定は使わない' },
  { icon: ScanLine, title: 'フォルダを読み取る', sub: '種類の分からない写しに候補' },
  { icon: Eye, title: '原本で確かめる', sub: '候補だけでは決まりません' },
  { icon: BadgeCheck, title: '種類を選んで取り込む', sub: '確定するのは利用者' },
];

export const RECEIPT_FLOW: readonly FlowStep[] = [
  { icon: FolderInput, title: '［受け取った書類を取り込む］', sub: '工事 → 体制・提出の上の欄' },
  { icon: FileSearch, title: '読み取り結果を確かめる', sub: '会社・次数・親会社' },
  { icon: Users, title: '登録する作業員を選ぶ', sub: '同じ人は1人にまとまる' },
  { icon: Archive, title: '［確認した内容で取り込む］', sub: '依頼なしで受領として記録' },
];

export const EXTERNAL_COLLECT_FLOW: readonly FlowStep[] = [
  { icon: FolderInput, title: '［フォルダから取り込む］', sub: '他社様式の Excel・PDF をまとめて' },
  { icon: FileSearch, title: '様式ごとに読み取る', sub: '見出しから記入欄を探す' },
  { icon: ClipboardCheck, title: '要確認を直す', sub: '会社・シートの扱い' },
  { icon: Archive, title: '取り込んで照合', sub: '不足は明細に出ます' },
];

export const PRE_IMPORT_CHECK_FLOW: readonly FlowStep[] = [
  { icon: Users, title: '作業員の一覧を見る', sub: '新しい人・登録済みの人' },
  { icon: UserCheck, title: '要確認の理由を読む', sub: '同姓同名・退職者など' },
  { icon: ImageIcon, title: '写しの種類と値を見る', sub: '原本と読取値を見比べる' },
  { icon: Archive, title: '取り込む', sub: '登録済みの値は上書きしません' },
];

export const COPY_CHECK_FLOW: readonly FlowStep[] = [
  { icon: ImageIcon, title: '原本を表示', sub: '頁と見出しの根拠を見る' },
  { icon: PenLine, title: '期限・番号を直す', sub: '直した値が優先されます' },
  { icon: ClipboardCheck, title: '照合する', sub: '登録済みの資格と見比べる' },
  { icon: BadgeCheck, title: '受領にする', sub: '明細に記録されます' },
];

export const SCAN_KIND_FLOW: readonly FlowStep[] = [
  { icon: ScanLine, title: 'OCRで読み取る', sub: '画像・スキャンの文字' },
  { icon: FileSearch, title: '種類の候補と根拠を見る', sub: '表題・本文・ファイル名' },
  { icon: Eye, title: '原本で確かめる', sub: '確からしさは目安です' },
  { icon: ListChecks, title: '書類の種類を選ぶ', sub: '読み取る項目が決まります' },
];

export const SUB_RETURN_FLOW: readonly FlowStep[] = [
  { icon: FolderInput, title: '元請様式を受け取る', sub: '［元請のExcel様式を追加］' },
  { icon: PenLine, title: '登録データを記入する', sub: '記入した複製を準備・確認' },
  { icon: Users, title: '二次から回収する', sub: '様式か入力用シートを渡す' },
  { icon: Send, title: '元請へ返した記録', sub: '返したら記録する' },
];

export const GAP_TO_CELL_FLOW: readonly FlowStep[] = [
  { icon: ListChecks, title: '不足の一覧を見る', sub: '書類・誰の・何が' },
  { icon: FileSearch, title: '元のセルを確かめる', sub: 'どの様式のどの欄か' },
  { icon: PenLine, title: '登録データを直す', sub: '会社・作業員・体制' },
  { icon: ClipboardCheck, title: '確認し直す', sub: '［直した内容で確認し直す］' },
];

export const DETERMINATION_ORDER_FLOW: readonly FlowStep[] = [
  { icon: ClipboardList, title: '3つの質問に答える', sub: '公共工事・建築一式・重要施設' },
  { icon: Network, title: '体制の金額を入れる', sub: '1次の請負金額' },
  { icon: FileSearch, title: '判定の理由を読む', sub: '「根拠：」の欄' },
  { icon: MessageSquare, title: '確かめてください を見る', sub: '足りない入力を補う' },
];
