// Help texts of the exchange page, the data page, the request workflow and the submission file.
import {
  Archive,
  ClipboardCheck,
  ClipboardList,
  FileJson,
  FileSearch,
  FileSpreadsheet,
  FlaskConical,
  FolderInput,
  HardDrive,
  Inbox,
  MessageSquare,
  PenLine,
  RotateCcw,
  Scale,
  Send,
  UserCheck,
  Users,
} from 'lucide-react';
import {
  BackupVsPackageTable,
  ExchangeFlowDiagram,
  LedgerThresholdExample,
  PrimeRoleLane,
  RequestStatusChain,
  RoleStepLanes,
  SubRoleLane,
} from './HelpDiagrams';
import {
  COPY_CHECK_FLOW,
  CSV_FLOW,
  DETERMINATION_ORDER_FLOW,
  EXCHANGE_FLOW,
  EXTERNAL_COLLECT_FLOW,
  GAP_TO_CELL_FLOW,
  IMAGE_CHECK_FLOW,
  PRE_IMPORT_CHECK_FLOW,
  RECEIPT_FLOW,
  SCAN_KIND_FLOW,
  SUB_RETURN_FLOW,
} from './help_flows';
import type { HelpTopic } from './help_types';
import { MergeExampleTable } from './MergeExampleTable';
import { RequestKitFilesDiagram } from './RequestKitFilesDiagram';
import { StepFlow } from './StepFlow';

export const EXCHANGE_TOPIC: HelpTopic = {
  title: '書類のやりとりの使い方',
  subtitle: 'Pellumo から届いた写し・安全写真の確認と、元請・下請の提出ファイルの受け渡しをここで行います。',
  diagrams: [{ caption: '届いた書類から出力へ', render: () => <StepFlow steps={EXCHANGE_FLOW} /> }],
  steps: [
    {
      icon: FolderInput,
      title: 'Pellumoから受け取る',
      body: '［届いたものを確認］を押すと、届いた書類の写しと安全写真が並びます。取り込む先を確かめて［まとめて取り込む］を押します。',
    },
    { icon: FileJson, title: '提出ファイルを受け渡す', body: '「提出ファイル」で自分の立場（下請として・元請として）を選び、上から順に進めます。' },
  ],
  faq: [
    { q: '写しを取り込むと、資格の登録が変わりますか？', a: '変わりません。書類の写しは資格の登録内容を変えず、作業員や会社に写しとして付きます。' },
    {
      q: '「受け渡しを確認できません」と出ます。',
      a: '中身を読めない受け渡しは取り込めません。Pellumo で同じものをもう一度送ってください。送り直したものは別の受け渡しとして届きます。',
    },
  ],
};

export const DATA_TOOLS_TOPIC: HelpTopic = {
  title: '設定とデータの使い方',
  subtitle: '自社情報、控えの保存、データの入出力、法令の基準額、画像判定、見本データなどをまとめています。区分名を押すと開きます。',
  diagrams: [
    { caption: 'CSVを受け渡す流れ', render: () => <StepFlow steps={CSV_FLOW} /> },
    { caption: '画像判定の使い方', render: () => <StepFlow steps={IMAGE_CHECK_FLOW} tone="indigo" /> },
    { caption: '提出ファイルの使い方（役割で分かれます）', render: () => <RoleStepLanes /> },
    { caption: 'バックアップと提出ファイルの違い', render: () => <BackupVsPackageTable /> },
  ],
  steps: [
    {
      icon: HardDrive,
      title: 'バックアップを取る',
      body: '［バックアップと復元］の［バックアップ保存］で、全部のデータを1つのファイルに保存します。USB メモリなど、別の場所にも保存しておきます。',
    },
    {
      icon: RotateCcw,
      title: '前の状態に戻す',
      body: '「自動バックアップ」の一覧で、戻したい時点の［この状態に戻す］を押します。戻す直前の状態も残るので、戻し間違えてもやり直せます。',
    },
    {
      icon: FileSpreadsheet,
      title: '一覧を出力する・取り込む',
      body: '［データの入出力（CSV、Excel）］で形式を選んでから、会社・作業員・資格一覧を［出力］します。CSVは［会社取込］［作業員取込］［資格一覧取込］でまとめて取り込めます。',
    },
    {
      icon: Scale,
      title: '法令の基準額を確かめる',
      body: '［法令の基準額］で、判定に使う金額と更新ファイルを確かめます。法令が変わったときは、更新ファイルを読み込みます。',
    },
    { icon: FlaskConical, title: '見本で試す', body: '［見本データ］で架空の会社・作業員・工事を入れて、操作を試せます。' },
  ],
  faq: [
    {
      q: 'バックアップに、受け取ったPDFや写真は入りますか？',
      a: '入りません。作った書類のファイルも入りません。PCを買い替えるときは、保存先のフォルダごと移してください。',
    },
    {
      q: 'CSVの見出しが違うと言われます。',
      a: '1行目を見出しとして読みます。「CSV形式ガイド」に、必須の見出しと書き方があります。列の順番は変えて構いません。',
    },
    {
      q: '自動のバックアップはいつ取られますか？',
      a: 'その日に初めて起動したときと、削除・取込・上書きの直前、復元の直前に、全部のデータを自動で残します。このパソコンの中だけに保存され、外部へは送りません。',
    },
  ],
};

export const REQUEST_TOPIC: HelpTopic = {
  title: '提出依頼・元請様式の使い方',
  subtitle:
    '元請として、下請に必要な書類を自動で判定して依頼し、返ってきたものを取り込んで不足を確かめます。下請として、元請の様式へ記入して返すこともできます。',
  diagrams: [
    { caption: '依頼なしで受け取った書類を登録する', render: () => <StepFlow steps={RECEIPT_FLOW} /> },
    { caption: '元請と下請のやりとり', render: () => <ExchangeFlowDiagram /> },
    { caption: '会社ごとに作るファイル', render: () => <RequestKitFilesDiagram /> },
    { caption: '施工体制台帳が必要になる条件', render: () => <LedgerThresholdExample /> },
    { caption: '取り込むと、空欄だけが埋まります', render: () => <MergeExampleTable /> },
    { caption: '外部様式の一括回収', render: () => <StepFlow steps={EXTERNAL_COLLECT_FLOW} /> },
    { caption: '取り込む前の確認（作業員・写し）', render: () => <StepFlow steps={PRE_IMPORT_CHECK_FLOW} tone="amber" /> },
    { caption: '写しの期限・番号の確認', render: () => <StepFlow steps={COPY_CHECK_FLOW} tone="amber" /> },
    { caption: '画像・スキャンの種類確認', render: () => <StepFlow steps={SCAN_KIND_FLOW} tone="amber" /> },
    { caption: '下請として元請へ返す流れ', render: () => <StepFlow steps={SUB_RETURN_FLOW} tone="indigo" /> },
    { caption: '不足から元のセルへ', render: () => <StepFlow steps={GAP_TO_CELL_FLOW} /> },
    { caption: '判定の根拠と確認の順序', render: () => <StepFlow steps={DETERMINATION_ORDER_FLOW} /> },
    { caption: '会社ごとの状態', render: () => <RequestStatusChain /> },
  ],
  steps: [
    {
      icon: ClipboardList,
      title: '工事の条件に答える',
      body: '工事の［提出］タブの「1. 工事の条件に答える」で、3つの質問に答えます。選ぶとすぐ保存され、下の判定が変わります。',
    },
    { icon: FileSearch, title: '判定結果を読む', body: '「2. 判定結果（元請がすること）」で、施工体制台帳が必要かと、元請がすることを確かめます。' },
    { icon: PenLine, title: '依頼書に載せる内容を入れる', body: '「3. 依頼書に載せる内容」に、提出先・担当者・提出期限・電話・メールを入れます。' },
    {
      icon: Send,
      title: '依頼書一式を作る',
      body: '「4.」で会社に印を付け、［印を付けた会社の依頼書一式を作る］を押して保存先のフォルダを選びます。会社ごとに依頼書・提出書類チェックリスト・入力用シート・Calverond用ファイルができます。',
    },
    {
      icon: FolderInput,
      title: '返ってきたファイルを取り込む',
      body: '「5. 返ってきたファイルを取り込む」で［返ってきたファイルを選ぶ（.xlsx／.json）］を押し、内容を確かめて［この会社へ取り込んで照合する］を押します。',
    },
    { icon: Inbox, title: '書類・写しを受け取る', body: '紙やPDFで届いた書類・写しは、各社の「提出物の明細」で1件ずつ受け取りを記録します。' },
    {
      icon: MessageSquare,
      title: '不足を催促する',
      body: '足りないものがあれば、各社の［いまの不足で催促を準備する］で再提出のお願い（PDF）と連絡文を作って送ります。送ったら［催促したことを記録］を押します。',
    },
    { icon: Archive, title: 'そろったら保管する', body: 'すべての会社の書類がそろったら、工事の［保管］で綴って保管します。' },
  ],
  faq: [
    {
      q: '依頼書を作ったあとで、提出期限を変えたい。',
      a: '「3.」で提出期限を直し、その会社の［この会社の依頼書一式を作り直す］を押します。依頼番号は変わらず、依頼の内容と期限が置き換わります。',
    },
    { q: '「依頼書を作る会社に印を付けてください」と出ます。', a: '「4.」で、依頼書を作る会社に印を付けてから押してください。' },
    {
      q: '2次の会社にも依頼書を出したい。',
      a: '依頼書は1次の会社にだけ作ります。2次以降の書類は、1次の会社が自分の下請から集めて、1次の会社の依頼にまとめて返してもらいます。',
    },
    {
      q: '提出先を入れるように言われます。',
      a: '施工体制台帳を作る工事では、再下請負通知書の提出場所を下請へ知らせることが決まっています。「3.」の提出先を入れてください。',
    },
    { q: '提出期限が過ぎた日になっていると言われます。', a: '提出期限を今日以降の日に直してから、もう一度作ってください。' },
    {
      q: '依頼書をメールで送ってよいですか？',
      a: '施工体制台帳を作る工事では、メールなどで送るには相手の承諾が要ります。承諾がないときは、依頼書（PDF）を印刷して手渡し・郵送してください。',
    },
    {
      q: '施工体制台帳が必要か「未確定」と出ます。',
      a: '「2. 判定結果」に書いてある理由を見て、足りない入力（3つの質問や、体制の請負金額など）を補ってください。',
    },
    {
      q: '施工体制台帳の判定には、どの金額を使いますか？',
      a: '元請が直接結んだ下請契約（上位会社が元請の会社）の請負金額の合計です。体制の「請負金額」を使い、2次以下の金額は合計に入りません。',
    },
    { q: '公共工事のときは？', a: '公共工事なら、下請契約を1件でも結ぶと、金額にかかわらず施工体制台帳が必要です。' },
    {
      q: '返ってきたファイルを取り込むと、登録済みの値は変わりますか？',
      a: '変わりません。空欄だけを埋めます。会社情報を書き換えたいときだけ、上書きの印を付けて取り込みます。上書きの前に自動で控えを取ります。',
    },
    {
      q: '別の工事の依頼への返送を選んでしまいました。',
      a: '依頼番号で会社を見つけるため、別の工事への返送は取り込めず、その理由が表示されます。その工事の［提出］タブで取り込んでください。',
    },
    { q: '不足の連絡は、どうやって送りますか？', a: '［不足の連絡文をコピー］を押し、メールなどに貼り付けて送ります。' },
    { q: '体制や作業員を直したのに、不足が消えません。', a: '［直した内容で確認し直す］を押すと、いまのデータで確認し直します。' },
    {
      q: '紙で届いた書類は、どう記録しますか？',
      a: '各社の「提出物の明細」で、その書類を受領・不備・対象外のどれかに記録します。ファイルを選ぶと、工事フォルダへ整理して受領にします。',
    },
    {
      q: '依頼を出していない会社から書類が届きました。',
      a: '工事の［体制］か［提出］の上の欄で［受け取った書類を取り込む］を押します。「依頼なしで受領」として記録します。',
    },
    {
      q: '他社の様式の Excel をまとめて読み込みたい。',
      a: 'その会社の「提出物の明細」で［フォルダから取り込む］を押し、届いたファイルの入ったフォルダを選びます。読み取った結果を確かめてから取り込みます。',
    },
    { q: '読み取った会社や次数が違います。', a: '確認画面の「会社」「次数（例：2次）」「直上の親会社」を直してから取り込みます。' },
    {
      q: '同じ会社が、違う書き方で出ています。',
      a: '同じ会社とみなしたものは「同じ会社としてまとめた表記」に並びます。別の会社なら［表記ごとに別会社として分ける］に印を付けます。',
    },
    { q: '同姓同名の作業員がいます。', a: '本人を決められない人は登録されません。取り込んだあと、［作業員］で確かめて登録してください。' },
    {
      q: 'スキャンした写しが、違う種類として読まれました。',
      a: '「書類の種類（読み取る項目）」で正しい種類を選びます。確からしさは目安なので、原本で確かめて選んでください。',
    },
    {
      q: '写しの期限が読めていません。',
      a: '原本を見て期限を入れます。直した値が優先されます。期限の記載がない資格証は「期限なし」と入れます。',
    },
    {
      q: '画像判定とは何ですか？',
      a: '種類の分からない写しに、このPCの Ollama で候補を足す機能です。既定では使いません。［設定とデータ］→［画像判定］で選べます。候補だけでは確定しません。',
    },
    {
      q: '下請として、元請の様式に記入して返したい。',
      a: '［提出］タブの「この書類のやりとりでの立場」で「下請：元請の様式へ記入し、配下の分もまとめて返す」を選び、［元請のExcel様式を追加］から元請の様式を登録します。',
    },
  ],
};

export const PACKAGE_TOPIC: HelpTopic = {
  title: '提出ファイルの使い方',
  subtitle:
    '会社情報・作業員・資格と、この工事での体制を1つのファイル（.json）で受け渡します。取り込みは追加と空欄の補完だけで、登録済みのデータを消しません。',
  diagrams: [
    { caption: '下請として：元請へ提出する流れ', render: () => <SubRoleLane /> },
    { caption: '元請として：下請から受け取る流れ', render: () => <PrimeRoleLane /> },
    { caption: '取り込むと、空欄だけが埋まります', render: () => <MergeExampleTable /> },
  ],
  steps: [
    {
      icon: UserCheck,
      title: '立場を選ぶ',
      body: '「あなたの立場を選んでください」で「下請として：元請へ提出する」か「元請として：下請から受け取る」を選びます。',
    },
    {
      icon: FileJson,
      title: '依頼ファイルを読み込む（下請）',
      body: '元請から .json が届いていれば［依頼ファイルを読み込む（.json）］を押します。届いていなければ「2.」へ進みます。',
    },
    { icon: Users, title: '会社と作業員を選ぶ（下請）', body: '提出する会社と、含める作業員を選びます。工事を選ぶと、その現場に入る人だけに絞れます。' },
    {
      icon: ClipboardCheck,
      title: '記入漏れを確かめて送る（下請）',
      body: '「4. 記入漏れを確認する」で足りない項目を確かめ、［提出ファイルを作る］で保存して、メールなどで元請へ送ります。',
    },
    {
      icon: FolderInput,
      title: '受け取ったファイルを取り込む（元請）',
      body: '［ファイルを選ぶ（.json／.xlsx）］で受け取ったファイルを選び、内容を確かめて［この内容で取り込む］を押します。',
    },
  ],
  faq: [
    {
      q: '提出ファイルには何が入りますか？',
      a: '選んだ会社の会社情報と作業員（氏名・生年月日・住所・緊急連絡先・資格を含みます）、入れていればこの工事での体制などです。提出先の元請以外へは渡さないでください。',
    },
    { q: '入力の途中で画面を離れました。', a: '入力した内容は、画面を離れても残ります。アプリを閉じると消えます。' },
    {
      q: '提出依頼への返送が届きました。',
      a: '依頼を出した会社の返送は、その工事の［提出］タブで取り込みます。足りない項目の照合と連絡文づくりまで自動で行います。',
    },
    {
      q: 'Calverond を使っていない会社には、どう頼みますか？',
      a: '「元請として」の［入力用 Excel シートを作る］で入力用シートを作って渡し、記入して返してもらいます。返ってきた Excel も同じように取り込めます。',
    },
  ],
};
