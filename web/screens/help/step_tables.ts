// The role step strips: the prime contractor's and the subcontractor's way
// through the application, on the home guide and the submission page.
import { Building2, ClipboardCheck, FileJson, FileOutput, FolderInput, MessageSquare, Network, Send, Users } from 'lucide-react';
import type { FlowStep } from './help_types';

export const PRIME_START_STEPS: readonly FlowStep[] = [
  { icon: Building2, title: '会社と作業員を登録', sub: '自社と下請の会社', where: '会社・作業員', page: 'companies' },
  { icon: Network, title: '工事に体制を組む', sub: '上位会社と請負金額を入れる', where: '工事 → 体制', page: 'projects' },
  { icon: Send, title: '提出依頼を送る', sub: '必要な書類を自動で判定', where: '工事 → 提出', page: 'projects' },
  { icon: FolderInput, title: '返送を取り込む', sub: '書類は明細で受領・不足は催促', where: '工事 → 提出', page: 'projects' },
  { icon: FileOutput, title: '台帳・体系図を出力', sub: 'PDFで保存・掲示', where: '工事 → 書類', page: 'projects' },
];

export const SUB_START_STEPS: readonly FlowStep[] = [
  { icon: Users, title: '自社と作業員を登録', sub: '資格・保険も入れる', where: '会社・作業員', page: 'workers' },
  { icon: FileJson, title: '依頼を読み込む', sub: '元請から届いた .json', where: '書類のやりとり → 提出ファイル', page: 'exchange' },
  { icon: ClipboardCheck, title: '記入漏れを確認', sub: '足りない項目を一覧で表示', where: '書類のやりとり → 提出ファイル', page: 'exchange' },
  { icon: Send, title: '提出ファイルを返送', sub: '作ったファイルを元請へ', where: '書類のやりとり → 提出ファイル', page: 'exchange' },
];

export const SUB_ROLE_STEPS: readonly FlowStep[] = [
  { icon: FileJson, title: '依頼を読み込む', sub: '元請から .json が届いた場合' },
  { icon: Users, title: '会社と作業員を選ぶ', sub: '工事で人を絞り込める' },
  { icon: Network, title: 'この工事での体制', sub: '工期・主任技術者など' },
  { icon: ClipboardCheck, title: '記入漏れを確認', sub: '足りない項目を一覧に' },
  { icon: Send, title: '作って元請へ送る', sub: '提出ファイル（.json）' },
];

export const PRIME_ROLE_STEPS: readonly FlowStep[] = [
  { icon: Send, title: '提出依頼を出す', sub: '工事 → 提出' },
  { icon: FolderInput, title: '返送を取り込む', sub: '依頼への返送は提出依頼の画面で' },
  { icon: MessageSquare, title: '足りなければ連絡', sub: '連絡文をコピーして送る' },
];
